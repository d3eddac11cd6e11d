/*
 * Makes a data directory whole for qeb-class complete. It first checks that the directory is a
 * data directory, then makes the first-use files that are missing, then gives the files to the
 * directory's group, and finally warns when accounts other than the owner may change names in it.
 * A missing directory or a file that could not be made stops at once with the data-error code. A
 * file that could not be shared, or a directory open to renaming, only lowers the result to the
 * problems code, and the later steps still run.
 */
#include "class_complete.h"

#include "platform/io_error.h"
#include "shared/data_dir.h"
#include "shared/directory_completion.h"
#include "shared/tool_exit_codes.h"

namespace qeb::class_tool {

namespace {

constexpr const char* kTool = "qeb-class";

// Joins the names with a comma and a blank: {"a", "b"} gives "a, b", and an empty list gives an
// empty string.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

int CompleteClass(platform::FileSystem& disk, const std::string& dataDir, std::ostream& out,
                  std::ostream& err) {
  const std::string shown = course::ShownName(dataDir);
  platform::FileSystem dir(course::HostPath(disk, dataDir), disk);
  if (const auto problem = course::DataDirProblem(dir, dataDir)) {
    err << kTool << ": " << shown << ": " << *problem << '\n';
    return course::kExitDataError;
  }
  std::vector<std::string> made;
  std::string failed;
  // A nonzero error stops before any sharing is done; failed then names the file that could not be
  // made.
  if (const int e = course::MakeFirstUseFiles(dir, dir, made, failed)) {
    err << kTool << ": " << platform::IoError(e, failed, "creating").Report() << " in " << shown << '\n';
    return course::kExitDataError;
  }
  out << kTool << ": " << shown << ": "
      << (made.empty() ? std::string("no file was missing") : "made " + Joined(made)) << '\n';
  int exitCode = course::kExitOk;
  std::vector<std::string> shared;
  // Each file that could not be given to the class is told but does not stop the loop; the exit
  // code becomes kExitProblems.
  for (const course::UnsharedFile& file : course::ShareFilesWithClass(dir, shared)) {
    err << kTool << ": " << file.name << " in " << shown
        << " is left as it was: " << platform::IoError(file.error, file.name, "giving to the class").Report()
        << " (run qeb-class complete as root, or as the file's owner)\n";
    exitCode = course::kExitProblems;
  }
  if (!shared.empty())
    out << kTool << ": " << shared.size()
        << " files read and written by their owner and the directory's group alone\n";
  if (course::OthersMayChangeNames(dir)) {
    err << kTool << ": accounts other than its owner may rename and remove the files of " << shown
        << ", and replace its QEB link; for a class: chmod 2755 " << shown << " (man qeb-class)\n";
    exitCode = course::kExitProblems;
  }
  return exitCode;
}

}  // namespace qeb::class_tool
