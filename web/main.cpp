// qeb-web: the program served to a browser tab. Each tab that opens the
// page gets the real program on the data directory, on a terminal of its
// own, drawn in the page by xterm.js.
#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>

#include "connection_limits.h"
#include "data_dir_checks.h"
#include "platform/io_error.h"
#include "platform/path_status.h"
#include "program_guard.h"
#include "program_setup.h"
#include "shared/tool_command_line.h"
#include "shared/tool_exit_codes.h"
#include "web_assets.h"
#include "web_server.h"

namespace {

// /proc/self/exe names the running binary even when it was started through a link; where it cannot
// be read, argv0 made absolute against the working directory is used.
std::string SelfPath(const char* argv0) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::absolute(argv0).string() : self.string();
}

// Rejects any value that Boost cannot read as an IPv4 or IPv6 address; an empty return means
// accepted, as CLI11 validators expect.
CLI::Validator IpAddress() {
  return CLI::Validator(
      [](std::string& text) {
        boost::system::error_code error;
        boost::asio::ip::make_address(text, error);
        return error ? "not an IP address: " + text : std::string();
      },
      "ADDR");
}

// The program to run: the one named, or the one beside qeb-web; absolute
// and without links, so that what runs is decided here, once.
std::string ResolveProgram(const std::string& given, const char* argv0) {
  // An empty result, whether from FindProgram or from canonical, makes Serve report that the
  // program cannot be found.
  const std::string found = given.empty() ? qeb::web::FindProgram(SelfPath(argv0)) : given;
  if (found.empty()) return {};
  std::error_code error;
  // canonical fails on a name that does not exist, so a dangling link also counts as not found.
  const std::filesystem::path resolved = std::filesystem::canonical(found, error);
  return error ? std::string() : resolved.string();
}

int Serve(qeb::web::ServerSettings settings, const std::string& givenProgram, bool allowRoot,
          const char* argv0) {
  using namespace qeb::web;
  // Root is refused first, before anything in the data directory is looked at or linked.
  if (qeb::platform::EffectiveUser() == 0 && !allowRoot) {
    std::cerr
        << "qeb-web: will not run as root: the program would write the class's files as root. Run it as "
           "the account that owns the data directory, or give --allow-root.\n";
    return qeb::course::kExitUsage;
  }
  std::error_code error;
  // The data directory is made absolute and normalized once, so every message and link below uses
  // one spelling.
  settings.dataDir = std::filesystem::absolute(settings.dataDir, error).lexically_normal().string();
  // lexically_normal keeps a trailing slash, so /srv/class/ becomes /srv/class here, while / stays
  // /.
  if (settings.dataDir.size() > 1 && settings.dataDir.back() == '/') settings.dataDir.pop_back();
  if (const auto lines = NoCourseLines(settings.dataDir)) {
    for (const std::string& line : *lines) std::cerr << line << "\n";
    return qeb::course::kExitDataError;
  }
  // The program is resolved before the data checks, since DataDirWarnings and LinkProgram both
  // need its final path.
  settings.program = ResolveProgram(givenProgram, argv0);
  if (settings.program.empty()) {
    std::cerr << (givenProgram.empty() ? "qeb-web: cannot find the program qeb beside qeb-web; name it with "
                                         "--program.\n"
                                       : "qeb-web: cannot find the program " + givenProgram + ".\n");
    return qeb::course::kExitUsage;
  }
  if (const auto replaceable = ProgramReplaceable(settings.program, qeb::platform::EffectiveUser())) {
    std::cerr << *replaceable << "\n";
    return qeb::course::kExitUsage;
  }
  // A missing course, a refusal or an incomplete directory each exit with kExitDataError; the link
  // and the warnings come only after all of these pass.
  if (const auto refusal = DataDirRefusal(settings.dataDir)) {
    std::cerr << *refusal << "\n";
    return qeb::course::kExitDataError;
  }
  if (const auto lines = IncompleteDirectoryLines(settings.dataDir)) {
    for (const std::string& line : *lines) std::cerr << line << "\n";
    return qeb::course::kExitDataError;
  }
  // For the students who start the program on a console; the tabs do not need it.
  qeb::platform::FileSystem dataDir(settings.dataDir);
  // LinkProgram returns a nonzero error number on failure, which IoErrorName turns into its name;
  // serving goes on either way.
  if (int failed = LinkProgram(dataDir, settings.program))
    std::cerr << "qeb-web: warning: cannot make the link " << settings.dataDir << "/" << kProgramLink
              << " to " << settings.program << " (" << qeb::platform::IoErrorName(failed) << ").\n";
  for (const std::string& warning : DataDirWarnings(settings.dataDir, settings.program))
    std::cerr << warning << "\n";
  settings.programName = settings.dataDir + "/" + kProgramLink;
  const std::string home = qeb::platform::HomeOfEffectiveUser();
  // std::getenv gives a null pointer when QEB_PRINTER is unset, and that null is what
  // ProgramEnvironment then receives.
  settings.programEnvironment = ProgramEnvironment(std::getenv("QEB_PRINTER"), home.c_str());
  // The raised limit sets the caps. For 1024 descriptors and 64 sessions, spare is 1024 - 64 - 128
  // = 832, the total is 416, and the per-address cap is min(416, clamp(104, 16, 32)) = 32.
  const long descriptors = RaiseDescriptorLimit();
  settings.connections = CapsFor(descriptors, settings.maxSessions);
  // For the default 64 sessions, this warning appears below 256 descriptors.
  if (descriptors < 2L * settings.maxSessions + 128)
    std::cerr
        << "qeb-web: warning: " << descriptors << " descriptors are few for " << settings.maxSessions
        << " sessions; raise the limit (LimitNOFILE= in the unit, ulimit -n) or lower --max-sessions.\n";

  // A write to a socket the browser has closed would otherwise end the process with SIGPIPE; with
  // the signal ignored, the write fails with an error code instead.
  std::signal(SIGPIPE, SIG_IGN);
  // The loop ends only when no session is left, so what it still holds
  // when it is destroyed after the server are idle HTTP connections.
  boost::asio::io_context io;
  std::optional<WebServer> server;
  server.emplace(io, settings, MakePage(CourseTitle(settings.dataDir), settings.idleMinutes));
  try {
    server->Start();
  } catch (const boost::system::system_error& e) {
    std::cerr << "qeb-web: cannot listen on " << settings.listen << " port " << settings.port << ": "
              << e.code().message() << "\n";
    return qeb::course::kExitProblems;
  }
  boost::asio::signal_set stop(io, SIGTERM, SIGINT);
  // On SIGTERM or SIGINT the server stops; a failed wait, such as a cancelled one, does nothing.
  // server is captured by reference and lives until io.run returns.
  stop.async_wait([&](const boost::system::error_code& failed, int) {
    if (!failed) server->Stop();
  });
  // Port() is printed rather than settings.port, so --port 0 shows the port actually chosen;
  // std::endl flushes the line before io.run blocks.
  std::cout << "qeb-web: serving " << settings.dataDir << " at http://" << settings.listen << ":"
            << server->Port() << "/" << std::endl;
  // run returns once the loop has no work left; Serve then returns kExitOk.
  io.run();
  return qeb::course::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Serves the Velmor QEB program to browsers: each tab runs the program on DATADIR."};
  app.set_version_flag("--version", std::string("qeb-web ") + QEB_VERSION);
  app.footer(
      "Listens on 127.0.0.1:8080 unless told otherwise; --listen 0.0.0.0 opens it to the room.\n"
      "Behind a proxy: --allow-host NAME for the school's name, --trust-proxy for the proxy's address.\n"
      "Exit codes: 0 stopped by SIGTERM or SIGINT, 1 cannot listen, 2 usage error, root without\n"
      "--allow-root, or a program that another account could replace, 3 DATADIR holds no course or\n"
      "the program cannot run on it.");
  qeb::web::ServerSettings settings;
  std::string program;
  std::vector<std::string> trustedProxies;
  bool allowRoot = false;
  app.add_option("DATADIR", settings.dataDir, "data directory that qeb-make wrote")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("--listen", settings.listen, "address to listen on (default 127.0.0.1)")
      ->capture_default_str();
  app.add_option("--port", settings.port, "port to listen on (default 8080; 0 picks a free one)")
      ->capture_default_str();
  app.add_option("--max-sessions", settings.maxSessions, "programs running at once (default 64)")
      ->check(CLI::Range(1, 10000));
  app.add_option("--per-address", settings.perAddress, "programs for one address at once (default 8)")
      ->check(CLI::Range(1, 10000));
  app.add_option("--idle-minutes", settings.idleMinutes,
                 "a session where no key is pressed for this many minutes ends (default 30)")
      ->check(CLI::Range(0.01, 24.0 * 60));
  app.add_option("--program", program, "the program to run (default: the qeb beside qeb-web)")
      ->check(CLI::ExistingFile);
  app.add_option(
         "--allow-origin", settings.allowedOrigins,
         "a page origin besides this server's own that may open sessions, e.g. https://qeb.school.example "
         "(may be given again)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--allow-host", settings.allowedHosts,
                 "a name this server answers to besides IP addresses, localhost and --listen, e.g. "
                 "qeb.school.example (may be given again)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // Proxies are read as text so that IpAddress can reject a bad one with a message; the callback
  // later converts only values that have already passed that check.
  app.add_option("--trust-proxy", trustedProxies,
                 "the address of a proxy whose X-Forwarded-For and X-Forwarded-Proto are believed, e.g. "
                 "127.0.0.1 (may be given again)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(IpAddress());
  app.add_flag("--allow-root", allowRoot, "run even as root (the class's files would then belong to root)");
  int exitCode = 0;
  // The callback runs after every option has been parsed and validated, and Serve's result leaves
  // through exitCode.
  app.callback([&] {
    for (const std::string& proxy : trustedProxies)
      settings.trustedProxies.push_back(boost::asio::ip::make_address(proxy));
    exitCode = Serve(settings, program, allowRoot, argc > 0 ? argv[0] : "qeb-web");
  });
  return qeb::course::RunCommandLine(app, argc, argv, "qeb-web", exitCode);
}
