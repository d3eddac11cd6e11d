// The PC the program runs on: screen, keyboard, disk, clock, random
// generator, its own path and command line. A real run gets a terminal; a
// test gets a headless machine with a scripted keyboard.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"

namespace qeb::platform {

struct Machine {
  Machine(std::string hostDirectory, Keyboard& keys, Display* display, Clock& clk, Random& rnd)
      : files(std::move(hostDirectory)), console(display), keyboard(&keys), clock(&clk), random(&rnd) {}

  FileSystem files;
  Console console;
  Keyboard* keyboard;
  Clock* clock;
  Random* random;
  // ParamStr(0): the absolute path the program was started by, links kept.
  std::string programPath;
  // ParamStr(1), ParamStr(2), ...
  std::vector<std::string> params;
  // The login account the program runs under (platform/login_account.h);
  // saved with every test.
  std::string account;
};

}  // namespace qeb::platform
