// What qeb-web was told, and what it found at startup.
#pragma once

#include <string>
#include <vector>

namespace qeb::web {

struct ServerSettings {
  std::string dataDir;      // absolute
  std::string programLink;  // the data directory's link to the program, absolute
  std::string listen = "127.0.0.1";
  unsigned short port = 8080;
  int maxSessions = 64;
  int perAddress = 8;
  double idleMinutes = 30;  // fractions too
  std::vector<std::string> allowedOrigins;
  // The program's whole environment, "NAME=value" each.
  std::vector<std::string> programEnvironment;
};

}  // namespace qeb::web
