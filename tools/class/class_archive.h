// qeb-class archive: a new term. The saved tests of a data directory go
// into an archive, a data directory of its own with the class's exports
// beside its files; only once the archive is whole on the disk are the
// saved tests taken out of the live directory (all of them, or all but each
// student's last few of each section).
//
// How a stop at any moment stays safe:
//  1. The live directory is claimed as qeb-make claims it: refused while a
//     program uses it, then kept to this tool alone under its exclusive lock
//     (which first repairs whatever a stopped program or tool left).
//  2. The archive is written in a working directory beside its final name
//     (named after this tool, hidden), every file and the directory's
//     entries synced, then renamed to its final name and the parent synced:
//     a directory of that name is always a whole archive.
//  3. The new student, response and details files are written in a working
//     directory inside the live one, synced, and put in place together by a
//     rename manifest (storage/rename_manifest.h): the live directory holds
//     the old tests or the new term, never a mix.
#pragma once

#include <ostream>
#include <string>

#include "platform/file_system.h"

namespace qeb::class_tool {

// The exports written beside the archive's data files.
inline constexpr const char* kArchiveCsvName = "results.csv";
inline constexpr const char* kArchiveJsonName = "results.json";
inline constexpr const char* kArchiveReportName = "class-report.html";

struct ArchiveRequest {
  std::string dataDir;
  std::string archiveDir;  // must not exist yet
  int keepLast = 0;        // each student's last tests of each section kept
};

// Archives through disk (its current directory is where relative paths
// start); what was done goes to out, refusals and problems to err. Returns
// the tool's exit code.
int ArchiveClass(platform::FileSystem& disk, const ArchiveRequest& request, std::ostream& out,
                 std::ostream& err);

}  // namespace qeb::class_tool
