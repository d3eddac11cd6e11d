// One student terminal for the soak test: runs the whole program headless
// on a data directory and answers its screens as a student would, signing
// on random students out of 500 names and taking random tests of the
// sample course, until it has taken the number of tests asked for. It
// prints how many tests it saw saved and its resident memory at the start
// and at the end.
//
//   soak_driver DATADIR SEED TESTS
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "program/main_program.h"

namespace {

using qeb::platform::ScreenRow;

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Name i of 500 as two capitals after a fixed letter: FAB LAB, ...
std::string NamePart(char first, int i) {
  return std::string(1, first) + static_cast<char>('A' + i / 26) + static_cast<char>('A' + i % 26);
}

class Student : public qeb::platform::Keyboard {
 public:
  Student(qeb::platform::Console& console, unsigned seed, int tests)
      : console_(console), random_(seed), target_(tests) {}

  bool KeyPressed() override { return !pending_.empty(); }
  std::uint8_t ReadKey() override {
    if (pending_.empty()) Decide();
    const std::uint8_t key = pending_.front();
    pending_.pop_front();
    return key;
  }

  int saved = 0;
  long residentAfterFirstTest = 0;

 private:
  bool Shows(int row, std::string_view text) const {
    return ScreenRow(console_.Image(), row).find(text) != std::string::npos;
  }
  void Type(std::string_view keys) { pending_.insert(pending_.end(), keys.begin(), keys.end()); }
  void Arrow(std::uint8_t code) { pending_.insert(pending_.end(), {0, code}); }
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  void Decide() {
    if (Shows(23, "Enter your FIRST name:")) {
      if (saved >= target_) return Type("\x1b");  // nobody else: the run ends
      name_ = Pick(500);
      testsThisVisit_ = 1 + Pick(5);
      return Type(NamePart('F', name_) + "\r");
    }
    if (Shows(23, "Enter your LAST name:")) return Type(NamePart('L', name_) + "\r");
    if (Shows(23, "Do you wish to add")) return Type("y\r");
    if (Shows(23, "Are you sure you want to cancel")) return Type("\r");  // no
    if (Shows(23, "Choose an answer")) {
      for (int k = 1 + Pick(4); k > 0; --k) Arrow(qeb::platform::ext::kDown);
      return Type("\r");
    }
    if (Shows(4, "Test Results for:") && Shows(21, " Section Menu ")) {
      ++saved;
      if (saved == 1) residentAfterFirstTest = ResidentKiB();
      afterTest_ = true;
      --testsThisVisit_;
      return Type("\r");
    }
    if (Shows(23, "Select the section for which you want to take a test.")) {
      if (afterTest_) return Type("o\r");
      int sections = 0;
      for (int row = 7; row <= 16; ++row)
        if (ScreenRow(console_.Image(), row)
                .find(std::string(" ") + static_cast<char>('A' + sections) + " - ") != std::string::npos)
          ++sections;
      return Type(std::string(1, static_cast<char>('a' + Pick(sections > 0 ? sections : 1))) + "\r");
    }
    if (Shows(23, "Please make a selection and press RETURN.")) {
      if (Shows(10, " Take a Test ")) {  // the options of a test
        if (afterTest_) {
          afterTest_ = false;
          return Type("\x1b\r");  // back to the test list
        }
        return Type("\r");
      }
      if (Shows(6, "Test List")) {                                            // a course menu
        if (testsThisVisit_ <= 0 || saved >= target_) return Type("\x1b\r");  // sign-on
        return Type(std::string(1, static_cast<char>('a' + Pick(3))) + "\r");
      }
    }
    if (Shows(23, "Press any key to continue")) return Type("x");
    if (++unknown_ > 20) {
      std::fprintf(stderr, "soak_driver: a screen no student knows:\n%s\n",
                   qeb::platform::ScreenChars(console_.Image()).c_str());
      std::exit(2);
    }
    Type("\x1b");
  }

  qeb::platform::Console& console_;
  std::mt19937 random_;
  int target_;
  std::deque<std::uint8_t> pending_;
  int name_ = 0;
  int testsThisVisit_ = 0;
  bool afterTest_ = false;
  int unknown_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: soak_driver DATADIR SEED TESTS\n");
    return 2;
  }
  const std::string dir = argv[1];
  qeb::platform::SystemClock clock;
  qeb::platform::StandardRandom random;
  qeb::platform::ScriptedKeyboard unused;
  // No display: the student reads the console itself, and a display that
  // kept every announcement would grow with the run whose memory is measured.
  qeb::platform::Machine machine(dir, unused, nullptr, clock, random);
  Student student(machine.console, static_cast<unsigned>(std::stoul(argv[2])), std::stoi(argv[3]));
  machine.keyboard = &student;
  machine.programPath = dir + "/QEB";
  const long atStart = ResidentKiB();
  const qeb::RunOutcome outcome = qeb::RunProgram(machine);
  std::printf("saved %d tests; resident KiB: start %ld, after the first test %ld, end %ld; exit %d %s\n",
              student.saved, atStart, student.residentAfterFirstTest, ResidentKiB(), outcome.exitCode,
              outcome.report.c_str());
  return outcome.exitCode == 0 ? 0 : 1;
}
