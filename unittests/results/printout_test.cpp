#include "results/printout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "platform/io_error.h"
#include "platform/printer.h"
#include "screen/screen_primitives.h"
#include "support/scratch_dir.h"

namespace qeb::results {
namespace {

// A printer that is a FIFO in the scratch directory, read (or not) by the
// test itself.
struct FifoPrinter {
  FifoPrinter() {
    screen::SetNormalColours(s);
    EXPECT_EQ(::mkfifo(dir.PathOf(platform::kPrinterName).c_str(), 0600), 0);
    pc.machine.files.SetDeviceWriteTimeout(150);
  }
  ~FifoPrinter() {
    if (reader >= 0) ::close(reader);
  }
  void OpenReader() { reader = ::open(dir.PathOf(platform::kPrinterName).c_str(), O_RDONLY | O_NONBLOCK); }
  std::string Status(const std::string& snap) const {
    return platform::ScreenRow(pc.keys.snapshots.at(snap), screen::kStatusRow);
  }

  support::ScratchDir dir;
  platform::HeadlessMachine pc{dir.path()};
  screen::Screen s{pc.machine.console, pc.keys};
  int reader = -1;
};

TEST(Printout, AFifoThatNobodyReadsIsNotReadyAtOnce) {
  FifoPrinter fifo;
  fifo.pc.keys.Type("<SNAP:not_ready>x");
  Printout out;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(OpenPrintout(fifo.s, fifo.pc.machine.files, out, "Test Results: ANN LEE"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the open does not wait";
  EXPECT_EQ(fifo.Status("not_ready").substr(2, 52), "Printer is not ready.  Press any key to continue ...");
  EXPECT_EQ(fifo.s.LastKey, 'x');
  EXPECT_FALSE(out.printer.IsOpen());
}

TEST(Printout, AReaderThatGoesAwayFailsThePrintoutOnceWithoutEndingTheRun) {
  FifoPrinter fifo;
  fifo.OpenReader();
  Printout out;
  ASSERT_TRUE(OpenPrintout(fifo.s, fifo.pc.machine.files, out, "Test Results: ANN LEE"));
  PrintLine(out, "first");
  char got[16] = {};
  EXPECT_EQ(::read(fifo.reader, got, sizeof got), 7);
  EXPECT_EQ(std::string(got, 7), "first\r\n");
  ::close(fifo.reader);
  fifo.reader = -1;
  PrintLine(out, "second");  // the pipe is broken: no signal, a failed write
  PrintLine(out, "third");
  EXPECT_TRUE(out.failed);
  fifo.s.LastKey = 'K';
  fifo.pc.keys.Type("<SNAP:failed>x");
  ClosePrintout(fifo.s, out);
  EXPECT_EQ(fifo.Status("failed").substr(2, 68),
            std::string(kPrinterFailed) + "Press any key to continue ...");
  EXPECT_EQ(fifo.s.LastKey, 'K') << "the key read is not kept";
  EXPECT_TRUE(fifo.pc.keys.Finished()) << "one message only";
  EXPECT_FALSE(out.printer.IsOpen());
}

TEST(Printout, APrinterThatTakesNoDataFailsAfterTheTimeLimit) {
  FifoPrinter fifo;
  fifo.OpenReader();
  // Fill the pipe so that the printer takes nothing more.
  const int filler = ::open(fifo.dir.PathOf(platform::kPrinterName).c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'f');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  Printout out;
  ASSERT_TRUE(OpenPrintout(fifo.s, fifo.pc.machine.files, out, "Test Results: ANN LEE"));
  const auto start = std::chrono::steady_clock::now();
  PrintLine(out, "stuck");
  EXPECT_TRUE(out.failed);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  PrintLine(out, "not even tried");
  fifo.pc.keys.Type("<SNAP:failed> ");
  ClosePrintout(fifo.s, out);
  EXPECT_EQ(fifo.Status("failed").substr(2, 39), std::string(kPrinterFailed));
  ::close(filler);
}

TEST(Printout, APrinterFileCollectsLinesAndTheFormFeed) {
  support::ScratchDir dir;
  dir.WriteFile("lpt1", "before\f");
  platform::HeadlessMachine pc{dir.path()};
  screen::Screen s{pc.machine.console, pc.keys};
  Printout out;
  ASSERT_TRUE(OpenPrintout(s, pc.machine.files, out, "Test Results: ANN LEE"));
  PrintLine(out, "one");
  PrintLine(out);
  ClosePrintout(s, out);
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(dir.ReadFile("lpt1"), "before\fone\r\n\r\n\f") << "found without regard to case, appended to";
  EXPECT_EQ(pc.keys.KeysRead(), 0u);
}

// The print command of QEB_PRINTER, played by stand-ins run by the shell.
struct CommandPrinter {
  explicit CommandPrinter(const std::string& command) {
    screen::SetNormalColours(s);
    pc.machine.files.SetPrintCommand(command);
    pc.machine.files.SetDeviceWriteTimeout(300);
  }
  std::string Status(const std::string& snap) const {
    return platform::ScreenRow(pc.keys.snapshots.at(snap), screen::kStatusRow);
  }
  // One printout of lines, with the message it ends with (if any) snapped.
  void Print(const std::vector<std::string>& lines, bool pauseAfterFirst = false) {
    Printout out;
    ASSERT_TRUE(OpenPrintout(s, pc.machine.files, out, "Test Results: ANN LEE"));
    for (const std::string& line : lines) {
      PrintLine(out, line);
      // Time for a command that leaves at once to be gone.
      if (pauseAfterFirst && &line == &lines.front())
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ClosePrintout(s, out);
    EXPECT_FALSE(out.printer.IsOpen());
  }
  // No process of this program is left: every command was collected.
  static bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

  support::ScratchDir dir;
  platform::HeadlessMachine pc{dir.path()};
  screen::Screen s{pc.machine.console, pc.keys};
};

// Each printout is one job of the command, from its first line to its form
// feed, in UTF-8; nothing is said to the student.
TEST(Printout, EachPrintoutIsOneJobOfThePrintCommand) {
  support::ScratchDir jobs;
  CommandPrinter printer("{ cat; echo '<end of job>'; } >> '" + jobs.PathOf("jobs.txt") + "'");
  printer.Print({"\xC9\xCD\xCD\xBB Result", "caf\x82"});
  printer.Print({"second"});
  EXPECT_EQ(jobs.ReadFile("jobs.txt"),
            "\u2554\u2550\u2550\u2557 Result\r\ncaf\u00e9\r\n\f<end of job>\n"
            "second\r\n\f<end of job>\n");
  EXPECT_EQ(printer.pc.keys.KeysRead(), 0u);
  EXPECT_TRUE(CommandPrinter::NoChildLeft());
}

// What the student is told when the command cannot run, fails, leaves
// without reading (no signal ends the program) or never ends (it is
// stopped): one message, and no process left behind.
TEST(Printout, APrintCommandThatFailsIsToldOnceAndLeavesNoProcess) {
  struct Case {
    const char* name;
    std::string command;
    bool pause;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"fails", "cat > /dev/null; exit 3", false, kPrinterFailed},
      {"cannot be found", "qeb-no-such-print-command -d room12", false, kPrinterNotReady},
      {"leaves without reading", "exit 0", true, kPrinterFailed},
      {"never ends", "exec sleep 30", false, kPrinterFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandPrinter printer(c.command);
    printer.pc.keys.Type("<SNAP:told>x");
    printer.s.LastKey = 'K';
    const auto start = std::chrono::steady_clock::now();
    printer.Print({"first", std::string(70, 'x'), "last"}, c.pause);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
        << "the program does not hang";
    EXPECT_EQ(printer.Status("told").substr(2, c.message.size() + 29),
              std::string(c.message) + "Press any key to continue ...");
    EXPECT_TRUE(printer.pc.keys.Finished());
    EXPECT_EQ(printer.s.LastKey, 'K');
    EXPECT_TRUE(CommandPrinter::NoChildLeft());
  }
}

// A command that cannot be started at all (here the fault hook stands in
// for a system out of processes) is not ready at once: nothing is printed.
TEST(Printout, APrintCommandThatCannotStartIsNotReady) {
  CommandPrinter printer("cat > /dev/null");
  printer.pc.machine.files.FailOperation(1, platform::kTooManyOpenFiles);
  printer.pc.keys.Type("<SNAP:not_ready>x");
  Printout out;
  EXPECT_FALSE(OpenPrintout(printer.s, printer.pc.machine.files, out, "Test Results: ANN LEE"));
  EXPECT_EQ(printer.Status("not_ready").substr(2, 52),
            "Printer is not ready.  Press any key to continue ...");
  EXPECT_EQ(printer.s.LastKey, 'x');
  EXPECT_TRUE(CommandPrinter::NoChildLeft());
}

}  // namespace
}  // namespace qeb::results
