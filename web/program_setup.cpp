/*
 * Startup helpers for qeb-web. They find the program next to qeb-web's own file and ask the
 * program's own outcome code whether the data directory lacks a course or a needed file, turning
 * that outcome into the lines the program would print. They also link the directory's QEB to the
 * program, build the page title from the course's tests, and put together the child's fixed
 * environment.
 */
#include "program_setup.h"

#include <unistd.h>

#include <filesystem>

#include "platform/io_error.h"
#include "program/main_program.h"
#include "shared/data_dir_reader.h"

namespace qeb::web {

namespace {

constexpr const char* kProgramName = "qeb";
constexpr const char* kProgramTitle = "Velmor QEB Assessment Test";

bool Executable(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing; the path must be a
  // regular file and pass access's X_OK test.
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(const std::string& selfPath) {
  const std::filesystem::path folder = std::filesystem::path(selfPath).parent_path();
  // The same folder is tried before its parent, and the first hit wins: for "/b/web/qeb-web" it
  // tries "/b/web/qeb", then "/b/qeb".
  for (const std::filesystem::path& candidate : {folder / kProgramName, folder.parent_path() / kProgramName})
    if (Executable(candidate)) return candidate.lexically_normal().string();
  return {};
}

std::optional<std::vector<std::string>> NoCourseLines(const std::string& dataDir) {
  const platform::FileSystem files(dataDir);
  const std::string link = (std::filesystem::path(dataDir) / kProgramLink).string();
  std::optional<RunOutcome> none = NoCourseOutcome(files, link, {});
  if (!none) return std::nullopt;
  // Where it looked; how to link the program is qeb-web's own business.
  none->hints.clear();
  return ReportLines(*none);
}

std::optional<std::vector<std::string>> IncompleteDirectoryLines(const std::string& dataDir) {
  const platform::FileSystem files(dataDir);
  const std::string link = (std::filesystem::path(dataDir) / kProgramLink).string();
  const std::optional<RunOutcome> missing = IncompleteDirectoryOutcome(files, link, {});
  if (!missing) return std::nullopt;
  return ReportLines(*missing);
}

int LinkProgram(platform::FileSystem& dataDir, const std::string& program) {
  const int error = dataDir.MakeLink(program, kProgramLink);
  // A directory this account may not change is left without a link and counts as success; any
  // other error number is returned as it is.
  return error == platform::kAccessDenied ? 0 : error;
}

std::string CourseTitle(const std::string& dataDir) {
  course::Diagnostics diag;
  const course::Course course = course::ReadDataDirectory(dataDir, diag);
  std::string title = kProgramTitle;
  // The first test follows ": " and the rest follow ", ", so a course without tests yields the
  // bare program title.
  for (std::size_t i = 0; i < course.tests.size(); ++i)
    title += (i == 0 ? ": " : ", ") + course.tests[i].title;
  return title;
}

std::vector<std::string> ProgramEnvironment(const char* printCommand, const char* home) {
  // QEB_ANNOUNCE: the page reads what each screen means for a screen reader.
  std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8",
                                          "PATH=/usr/local/bin:/usr/bin:/bin", "QEB_ANNOUNCE=1"};
  // The print command may name files in it (QEB_PRINTER='lp -d room >>$HOME/printed').
  if (home != nullptr && *home != '\0') environment.push_back(std::string("HOME=") + home);
  // Only a null printCommand leaves QEB_PRINTER out; an empty one still sets it. HOME, by
  // contrast, is left out when home is null or empty.
  if (printCommand != nullptr) environment.push_back(std::string("QEB_PRINTER=") + printCommand);
  return environment;
}

}  // namespace qeb::web
