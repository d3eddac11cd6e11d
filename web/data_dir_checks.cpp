/*
 * Checks the data directory before serving. DataDirRefusal lists the directory and returns the
 * first entry that would stop the program. DataDirWarnings returns each mode or link problem it
 * finds as its own line. Each message spells out the command that fixes it, and neither function
 * changes anything on disk.
 */
#include "data_dir_checks.h"

#include <filesystem>

#include "platform/file_system.h"
#include "platform/letter_case.h"
#include "platform/path_status.h"
#include "program_setup.h"

namespace qeb::web {

namespace {

// Gives four octal digits, high to low, for shifts 9, 6, 3 and 0. Mode 0755 gives "0755" and mode
// 01777 gives "1777"; the file-type bits above 07777 are dropped.
std::string Octal(unsigned mode) {
  std::string text;
  for (int shift = 9; shift >= 0; shift -= 3) text += static_cast<char>('0' + ((mode >> shift) & 7));
  return text;
}

}  // namespace

std::optional<std::string> DataDirRefusal(const std::string& dataDir) {
  platform::FileSystem files(dataDir);
  std::vector<std::string> names;
  if (files.ListDirectory(".", names) != 0) return "qeb-web: cannot list " + dataDir + ".";
  const std::string link = dataDir + "/" + kProgramLink;
  for (const std::string& name : names) {
    const std::string path = dataDir + "/" + name;
    if (name == kProgramLink && files.IsDirectory(name))
      return "qeb-web: " + path + " is a directory; the program's link QEB goes there. Move it away: mv " +
             path + " " + path + ".old";
    // An exact QEB is left for the link; only another spelling of it, such as qeb, counts as
    // standing in its place.
    if (name != kProgramLink && platform::EqualIgnoringCase(name, kProgramLink))
      return "qeb-web: " + path + " stands where the program's link " + link +
             " goes (names are found without regard to case). Rename it: mv " + path + " " + path + ".old";
    // Only plain files are checked for write access; directories and other entries pass.
    if (files.IsPlainFile(name) && !platform::WritableByThisAccount(path))
      return "qeb-web: this account cannot write " + path +
             ", and the program opens every data file for writing. Put qeb-web's account in the "
             "files' group and give the group write: chmod g+rw " +
             dataDir + "/* (see the README's classroom directory)";
  }
  return std::nullopt;
}

std::vector<std::string> DataDirWarnings(const std::string& dataDir, const std::string& program) {
  std::vector<std::string> warnings;
  // The directory itself, also when dataDir names it by a link.
  const platform::PathStatus dir{.mode = platform::FileSystem(dataDir).DirectoryMode()};
  // A sticky directory gets no warning, since the sticky bit keeps other accounts from replacing
  // entries they do not own.
  if (dir.WritableByOthers() && !dir.Sticky())
    warnings.push_back("qeb-web: warning: accounts besides its owner can write " + dataDir + " (mode " +
                       Octal(dir.mode) +
                       "), so they can replace the link QEB that console students start. Fix: "
                       "chmod go-w " +
                       dataDir);
  const std::string link = dataDir + "/" + kProgramLink;
  platform::PathStatus linkStatus, target;
  // When there is no status for it or it is not a link, the checks end; only a link named QEB is
  // followed further.
  if (platform::ReadPathStatus(link, linkStatus) != 0 || !linkStatus.isLink) return warnings;
  std::error_code error;
  const std::filesystem::path leadsTo = std::filesystem::canonical(link, error);
  if (error) {
    warnings.push_back("qeb-web: warning: " + link +
                       " leads nowhere, so console students cannot start the program by it (the tabs run " +
                       program + "). Fix: ln -sfn " + program + " " + link);
  } else if (platform::ReadPathStatus(leadsTo.string(), target) == 0 && target.WritableByOthers()) {
    warnings.push_back("qeb-web: warning: other accounts can write " + leadsTo.string() + ", which " + link +
                       " leads to. Fix: chmod go-w " + leadsTo.string());
  }
  return warnings;
}

}  // namespace qeb::web
