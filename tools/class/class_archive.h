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

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "shared/directory_in_use.h"

namespace qeb::class_tool {

// The exports written beside the archive's data files.
inline constexpr const char* kArchiveCsvName = "results.csv";
inline constexpr const char* kArchiveJsonName = "results.json";
inline constexpr const char* kArchiveReportName = "class-report.html";

struct ArchiveRequest {
  std::string dataDir;     // relative paths start at the disk's current directory
  std::string archiveDir;  // must not exist yet
  int keepLast = 0;        // each student's last tests of each section kept
};

// What a new term moves and what stays, read before anything is written.
struct ArchivePreview {
  std::size_t students = 0;    // they stay, with their keys
  std::size_t savedTests = 0;  // every one goes into the archive
  std::size_t keptTests = 0;   // of those, each student's last keepLast of each section stay
  std::size_t keptRecords = 0;
  std::vector<std::string> files;    // the data directory's files copied into the archive
  std::vector<std::string> exports;  // written beside them
};

enum class ArchiveStatus {
  kPreviewed,  // PreviewArchive: nothing written
  kArchived,
  kArchiveExists,      // the refusals below change nothing; message says why
  kNoPlaceForArchive,  // the archive's parent is no directory
  kArchiveInsideData,
  kArchiveAppeared,  // another made the archive while this one was written
  kNoDataDirectory,
  kInUse,    // programs use the data directory (inUse says which)
  kIoError,  // message holds the report and what the directory holds
};

struct ArchiveResult {
  ArchiveStatus status = ArchiveStatus::kPreviewed;
  ArchivePreview preview;        // PreviewArchive's
  std::int32_t keptRecords = 0;  // ApplyArchive's: response records kept in the data directory
  // Damage met on the way (in the exports, in a student's chain), one line each.
  std::vector<std::string> problems;
  // With kInUse; with kPreviewed, the programs that would make the archive
  // be refused now.
  std::optional<course::DirectoryInUse> inUse;
  std::string message;  // the refusal or the I/O error, as the tool says it
  int ExitCode() const;
};

// What archiving request would do, read under the directory's shared lock;
// writes nothing. Refuses what ApplyArchive refuses before its claim.
ArchiveResult PreviewArchive(platform::FileSystem& disk, const ArchiveRequest& request);
// Archives through disk; the class report of the archive is made at
// clock's time.
ArchiveResult ApplyArchive(platform::FileSystem& disk, platform::Clock& clock, const ArchiveRequest& request);

// What the tool says of result: the outcome on out, refusals and problems
// on err.
void TellArchive(const ArchiveResult& result, const ArchiveRequest& request, std::ostream& out,
                 std::ostream& err);

// ApplyArchive, told; the short form makes the report at the system's
// time. Return the tool's exit code.
int ArchiveClass(platform::FileSystem& disk, platform::Clock& clock, const ArchiveRequest& request,
                 std::ostream& out, std::ostream& err);
int ArchiveClass(platform::FileSystem& disk, const ArchiveRequest& request, std::ostream& out,
                 std::ostream& err);

}  // namespace qeb::class_tool
