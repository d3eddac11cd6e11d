// What qeb-web was told, and what it found at startup.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <vector>

#include "connection_limits.h"

namespace qeb::web {

struct ServerSettings {
  std::string dataDir;  // absolute
  // The program's file, found once at start: absolute, without links. It
  // is what every tab runs, whatever the data directory holds later.
  std::string program;
  // The program's argv[0]: the data directory's QEB, by which the program
  // finds its data (it is never executed).
  std::string programName;
  std::string listen = "127.0.0.1";
  unsigned short port = 8080;
  int maxSessions = 64;
  int perAddress = 8;
  double idleMinutes = 30;  // fractions too
  std::vector<std::string> allowedOrigins;
  std::vector<std::string> allowedHosts;  // names besides IP literals and localhost
  // Proxies whose X-Forwarded-For and X-Forwarded-Proto are believed
  // (read once, at start: every connection is compared with them).
  std::vector<boost::asio::ip::address> trustedProxies;
  ConnectionCaps connections;
  // The program's whole environment, "NAME=value" each.
  std::vector<std::string> programEnvironment;
};

}  // namespace qeb::web
