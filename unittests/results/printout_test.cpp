#include "results/printout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/headless.h"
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
  EXPECT_FALSE(OpenPrintout(fifo.s, fifo.pc.machine.files, out));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the open does not wait";
  EXPECT_EQ(fifo.Status("not_ready").substr(2, 52), "Printer is not ready.  Press any key to continue ...");
  EXPECT_EQ(fifo.s.LastKey, 'x');
  EXPECT_FALSE(out.printer.IsOpen());
}

TEST(Printout, AReaderThatGoesAwayFailsThePrintoutOnceWithoutEndingTheRun) {
  FifoPrinter fifo;
  fifo.OpenReader();
  Printout out;
  ASSERT_TRUE(OpenPrintout(fifo.s, fifo.pc.machine.files, out));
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
  ASSERT_TRUE(OpenPrintout(fifo.s, fifo.pc.machine.files, out));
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
  ASSERT_TRUE(OpenPrintout(s, pc.machine.files, out));
  PrintLine(out, "one");
  PrintLine(out);
  ClosePrintout(s, out);
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(dir.ReadFile("lpt1"), "before\fone\r\n\r\n\f") << "found without regard to case, appended to";
  EXPECT_EQ(pc.keys.KeysRead(), 0u);
}

}  // namespace
}  // namespace qeb::results
