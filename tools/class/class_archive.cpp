/*
 * Archives a class's data directory and starts a new term in it. Refusal first rejects a request
 * whose archive path is taken, whose parent is no directory or is the data directory, or whose
 * data directory is not usable. PreviewArchive only opens and counts what would be archived and
 * kept; ApplyArchive claims the directory through CourseSwap, builds the archive with its exports
 * in a hidden work directory and renames it into place, then writes the trimmed student, response
 * and details files into a second work directory and swaps them in. TellArchive and ExitCode turn
 * the result into messages and an exit code.
 */
#include "class_archive.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "new_term.h"
#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "platform/record_file.h"
#include "results_export/results_commands.h"
#include "results_export/results_export.h"
#include "results_export/results_reader.h"
#include "shared/course_swap.h"
#include "shared/data_dir.h"
#include "shared/directory_completion.h"
#include "shared/tool_exit_codes.h"
#include "shared/whole_file.h"
#include "shared/work_directory.h"
#include "storage/directory_lock.h"
#include "storage/rename_manifest.h"
#include "storage/rollback_journal.h"
#include "students/student_state.h"
#include "students/test_details.h"

namespace qeb::class_tool {

namespace fs = std::filesystem;

namespace {

// Prefix of every message, also passed when claiming the directory or asking who uses it.
constexpr const char* kTool = "qeb-class";

// Whether a file of the live directory belongs in the archive: every plain
// file but the engine's own (the lock file, and a journal or manifest a
// repair has already dealt with).
bool Archived(const platform::FileSystem& live, const std::string& name) {
  // Compared in upper letters against the four engine names; a match is left out even when it is a
  // plain file.
  const std::string upper = platform::UpperLetters(name);
  for (const char* own :
       {storage::kLockFileName, storage::kJournalName, storage::kManifestName, storage::kManifestDraftName})
    if (upper == own) return false;
  // Directories and other entries that are not plain files are left out.
  return live.IsPlainFile(name);
}

// Zero passes; any other code goes to RaiseIoError with the place and operation for the report.
void Check(int e, const std::string& where, const char* operation) {
  if (e != 0) platform::RaiseIoError(e, where, operation);
}

// The class's exports, made from the archive's own copy of the files: the
// CSV and JSON rows and the class report.
void WriteExports(platform::FileSystem& archive, const std::string& dataDir, platform::Clock& clock,
                  std::vector<std::string>& problems) {
  // The exports are read from the archive's copy, at the archive's current directory, so they
  // describe the files that were archived.
  course::DataDir data(archive, archive.CurrentDirectory());
  // A problem from opening the archive's copy is raised as a disk read error against the data
  // directory's name.
  if (course::OpenDataDir(data)) platform::RaiseIoError(platform::kDiskReadError, dataDir, "archiving");
  results_export::ClassResults results = results_export::ReadClassResults(data);
  std::ostringstream csv, json;
  results_export::WriteCsv(csv, results);
  results_export::WriteJson(json, results);
  const std::string report = results_export::ClassReportPage(data, results, dataDir, clock);
  Check(course::WriteWholeFile(archive, kArchiveCsvName, csv.str()), kArchiveCsvName, "writing");
  Check(course::WriteWholeFile(archive, kArchiveJsonName, json.str()), kArchiveJsonName, "writing");
  Check(course::WriteWholeFile(archive, kArchiveReportName, report), kArchiveReportName, "writing");
  // Problems met while reading results are passed back to the caller rather than raised.
  problems.insert(problems.end(), results.problems.begin(), results.problems.end());
}

// Copies the live directory's files into the working directory of the
// archive, writes the exports there, and makes it all durable.
void WriteArchive(platform::FileSystem& live, platform::FileSystem& archive, const std::string& dataDir,
                  platform::Clock& clock, std::vector<std::string>& problems) {
  std::vector<std::string> names;
  // A failure listing, reading or writing any file stops the whole archive with an IoError.
  Check(live.ListDirectory("", names), dataDir, "listing");
  for (const std::string& name : names) {
    if (!Archived(live, name)) continue;
    std::string bytes;
    Check(course::ReadWholeFile(live, name, bytes), name, "reading");
    Check(course::WriteWholeFile(archive, name, bytes), name, "writing");
  }
  WriteExports(archive, dataDir, clock, problems);
  // Every file, then the directory itself, is flushed before the caller renames the work directory
  // into place.
  Check(course::SyncEveryFile(archive), archive.CurrentDirectory(), "flushing");
  Check(archive.SyncDirectory(), archive.CurrentDirectory(), "flushing");
}

std::vector<students::StudentRecord> ReadStudents(platform::FileSystem& live) {
  std::vector<students::StudentRecord> records;
  platform::RecordFile file;
  file.Assign(live, students::kStudentFileName, students::kStudentRecordSize);
  const int e = file.TryOpenReadOnly();
  // A missing student file means no students and yields an empty list; other open failures raise.
  if (e == platform::kFileNotFound) return records;
  Check(e, students::kStudentFileName, "opening");
  // Size counts fixed-size records, each read in turn and unpacked in file order.
  const std::int32_t count = file.Size();
  for (std::int32_t n = 0; n < count; ++n) {
    students::StudentBytes bytes{};
    file.Read(bytes.data());
    records.push_back(students::UnpackStudent(bytes));
  }
  file.Close();
  return records;
}

// The students' files of the new term, read from the live directory's.
NewTerm PlanNewTerm(platform::FileSystem& live, const std::vector<students::StudentRecord>& studentRecords,
                    int keepLast) {
  platform::RecordFile responses;
  responses.Assign(live, students::kResponseFileName, students::kResponseRecordSize);
  const int opened = responses.TryOpenReadOnly();
  // A missing response file is allowed: KeepLastTests then gets an unopened file, and the close
  // below is skipped.
  if (opened != platform::kFileNotFound) Check(opened, students::kResponseFileName, "opening");
  NewTerm term = KeepLastTests(studentRecords, responses, keepLast);
  if (responses.IsOpen()) responses.Close();
  return term;
}

// The new term's students' files, written into the working directory work:
// the student file and the response file, and the details file when the
// live directory has one (each kept record takes the entry of its old
// number, where there was one).
void WriteNewTerm(platform::FileSystem& live, platform::FileSystem& work, int keepLast,
                  const std::vector<students::StudentRecord>& studentRecords,
                  std::vector<std::string>& problems, std::int32_t& kept) {
  const NewTerm term = PlanNewTerm(live, studentRecords, keepLast);
  problems.insert(problems.end(), term.problems.begin(), term.problems.end());
  // The count of response records carried into the new term, returned to the caller.
  kept = static_cast<std::int32_t>(term.responses.size());

  std::string studentBytes;
  for (const students::StudentRecord& record : term.students) {
    const students::StudentBytes bytes = students::PackStudent(record);
    studentBytes.append(bytes.begin(), bytes.end());
  }
  std::string responseBytes;
  for (const students::ResponseRecord& record : term.responses) {
    const students::ResponseBytes bytes = students::PackResponse(record);
    responseBytes.append(bytes.begin(), bytes.end());
  }
  Check(course::WriteWholeFile(work, students::kStudentFileName, studentBytes), students::kStudentFileName,
        "writing");
  Check(course::WriteWholeFile(work, students::kResponseFileName, responseBytes), students::kResponseFileName,
        "writing");

  std::string host;
  // Resolve succeeds only when the live directory has a details file; without one this function
  // writes none.
  if (live.Resolve(students::kDetailsFileName, true, host) != 0)
    return;  // none: the tests' details stay unknown
  students::DetailsFile details;
  details.Read(live);
  std::string detailBytes;
  std::size_t known = 0;  // the entries up to the last one known; the rest stay unknown
  for (std::size_t n = 0; n < term.oldRecord.size(); ++n) {
    const std::int32_t old = term.oldRecord[n];
    // Entry n of the new details comes from old record oldRecord[n]; an old number past the file's
    // entries gives a value-initialised entry.
    const students::DetailsBytes entry = old < details.Entries() ? details.At(old) : students::DetailsBytes{};
    detailBytes.append(entry.begin(), entry.end());
    if (old < details.Entries()) known = detailBytes.size();
  }
  // known ends at the last entry that had an old one, so trailing filler is cut: with 5 entries,
  // old numbers 3, 9, 4 keep three entries, but 3, 9 keep only entry 3.
  detailBytes.resize(known);
  Check(course::WriteWholeFile(work, students::kDetailsFileName, detailBytes), students::kDetailsFileName,
        "writing");
}

// A result with only a status and a message: no problems, preview or counts.
ArchiveResult Refused(ArchiveStatus status, std::string message) {
  ArchiveResult result;
  result.status = status;
  result.message = std::move(message);
  return result;
}

// The refusals that come before the directory is claimed: none when the
// archive may be made.
std::optional<ArchiveResult> Refusal(platform::FileSystem& disk, const ArchiveRequest& request) {
  // Both paths become host paths so the parent and equivalence can be checked on the real file
  // system.
  const fs::path dataDir(course::HostPath(disk, request.dataDir));
  const fs::path archiveDir(course::HostPath(disk, request.archiveDir));
  const fs::path parent = archiveDir.parent_path();
  std::string host;
  // Anything already at the archive path, file or directory, refuses the request.
  if (disk.Resolve(archiveDir.string(), true, host) == 0)
    return Refused(ArchiveStatus::kArchiveExists,
                   request.archiveDir + " exists; an archive is never written over (nothing was changed)");
  if (!disk.IsDirectory(parent.string()))
    return Refused(ArchiveStatus::kNoPlaceForArchive,
                   parent.string() + " is no directory to put the archive in (nothing was changed)");
  std::error_code same;
  // With the error code, equivalent gives false instead of throwing when a path cannot be
  // compared, and the checks go on.
  if (fs::equivalent(parent, dataDir, same))
    return Refused(ArchiveStatus::kArchiveInsideData,
                   request.archiveDir +
                       ": the archive cannot go inside the data directory it archives (nothing was changed)");
  // The data directory is checked through its own view of the disk, before any claim is made.
  platform::FileSystem look(dataDir.string(), disk);
  if (const auto problem = course::DataDirProblem(look))
    return Refused(ArchiveStatus::kNoDataDirectory, request.dataDir + ": " + *problem);
  return std::nullopt;
}

// What archiving the opened directory data does, read under its shared lock.
ArchivePreview Preview(course::DataDir& data, int keepLast, std::vector<std::string>& problems) {
  ArchivePreview preview;
  std::vector<std::string> names;
  Check(data.fs.ListDirectory("", names), data.name, "listing");
  for (const std::string& name : names)
    if (Archived(data.fs, name)) preview.files.push_back(name);
  preview.exports = {kArchiveCsvName, kArchiveJsonName, kArchiveReportName};
  const results_export::ClassResults results = results_export::ReadClassResults(data);
  for (const results_export::StudentResults& student : results.students)
    preview.savedTests += student.tests.size();
  const std::vector<students::StudentRecord> studentRecords = ReadStudents(data.fs);
  // Students are counted only when their record has a name.
  for (const students::StudentRecord& record : studentRecords) preview.students += !record.Name.empty();
  // The new term is planned as ApplyArchive would plan it, but nothing is written.
  const NewTerm term = PlanNewTerm(data.fs, studentRecords, keepLast);
  preview.keptTests = term.keptTests;
  preview.keptRecords = term.responses.size();
  problems.insert(problems.end(), term.problems.begin(), term.problems.end());
  return preview;
}

}  // namespace

int ArchiveResult::ExitCode() const {
  // Previews and archives succeed; refusals of the request's paths, and an archive appearing
  // meanwhile, are usage errors; a directory in use reports problems; missing data or an I/O
  // failure is a data error.
  switch (status) {
    case ArchiveStatus::kPreviewed:
    case ArchiveStatus::kArchived: return course::kExitOk;
    case ArchiveStatus::kArchiveExists:
    case ArchiveStatus::kNoPlaceForArchive:
    case ArchiveStatus::kArchiveInsideData:
    case ArchiveStatus::kArchiveAppeared: return course::kExitUsage;
    case ArchiveStatus::kInUse: return course::kExitProblems;
    case ArchiveStatus::kNoDataDirectory:
    case ArchiveStatus::kIoError: return course::kExitDataError;
  }
  // Reached only by a status outside the enumerators.
  return course::kExitDataError;
}

ArchiveResult PreviewArchive(platform::FileSystem& disk, const ArchiveRequest& request) {
  // Refusals are returned before the data directory is opened.
  if (std::optional<ArchiveResult> refused = Refusal(disk, request)) return *refused;
  ArchiveResult result;
  try {
    course::DataDir data(disk, request.dataDir);
    if (const auto problem = course::OpenDataDir(data))
      return Refused(ArchiveStatus::kNoDataDirectory, *problem);
    result.preview = Preview(data, request.keepLast, result.problems);
    result.status = ArchiveStatus::kPreviewed;
  } catch (const platform::IoError& e) {
    result.status = ArchiveStatus::kIoError;
    result.message = e.Report() + " (nothing was changed)";
    return result;
  }
  // The directory's other users are recorded in the result; they do not change the status.
  result.inUse = course::DirectoryUsers(course::HostPath(disk, request.dataDir), disk, kTool);
  return result;
}

ArchiveResult ApplyArchive(platform::FileSystem& disk, platform::Clock& clock,
                           const ArchiveRequest& request) {
  // The same refusals as the preview, checked again before anything is claimed.
  if (std::optional<ArchiveResult> refused = Refusal(disk, request)) return *refused;
  const fs::path dataDir(course::HostPath(disk, request.dataDir));
  const fs::path archiveDir(course::HostPath(disk, request.archiveDir));
  const fs::path parent = archiveDir.parent_path();
  std::string host;
  ArchiveResult result;
  course::Diagnostics diag;
  course::CourseSwap swap(dataDir.string(), disk);
  // When the claim fails, the first diagnostic's message and the users found are returned and
  // nothing is touched.
  if (!swap.Claim(request.dataDir, diag, kTool)) {
    result = Refused(ArchiveStatus::kInUse, diag.errors.front().message);
    result.inUse = diag.inUse;
    return result;
  }
  std::string archiveWork;
  std::string termWork;
  try {
    // Work directories left in the data directory are cleared before new ones are made.
    course::RemoveLeftWorkDirectories(disk, dataDir.string());
    platform::FileSystem& live = swap.Files();

    // The archive is built in a hidden directory beside it, named by a dot, the archive's name and
    // the class work stem, so no half-written archive sits at the archive's path.
    archiveWork = course::MakeWorkDirectory(
        disk, (parent / ("." + archiveDir.filename().string() + course::kClassWorkStem)).string());
    // An empty name means the work directory could not be made; it is raised as access denied on
    // the parent.
    if (archiveWork.empty())
      platform::RaiseIoError(platform::kAccessDenied, parent.string(), "creating the archive in");
    {
      // The archive's view of the disk is scoped to this block, so it is gone before the rename.
      platform::FileSystem archive(archiveWork, disk);
      WriteArchive(live, archive, dataDir.string(), clock, result.problems);
    }
    // Never over an archive that appeared meanwhile.
    if (disk.Resolve(archiveDir.string(), true, host) == 0) {
      course::RemoveWorkDirectory(disk, archiveWork);
      result.status = ArchiveStatus::kArchiveAppeared;
      result.message = request.archiveDir + " appeared while the archive was written; nothing was changed";
      return result;
    }
    // The rename puts the whole archive in place in one step; clearing archiveWork keeps the error
    // path from removing the finished archive.
    Check(disk.Rename(archiveWork, archiveDir.string()), archiveDir.string(), "creating");
    archiveWork.clear();
    {
      // The parent is flushed so the rename itself reaches the disk.
      platform::FileSystem parentDir(parent.string(), disk);
      Check(parentDir.SyncDirectory(), parent.string(), "flushing");
    }

    // Only now that the archive is whole on the disk: the new term.
    const std::vector<students::StudentRecord> studentRecords = ReadStudents(live);
    // This work directory lies inside the data directory, unlike the archive's.
    termWork = course::MakeWorkDirectory(disk, (dataDir / course::kClassWorkStem).string());
    if (termWork.empty()) platform::RaiseIoError(platform::kAccessDenied, dataDir.string(), "creating in");
    // kept writes straight into the result, so the count stays there if a later step fails.
    std::int32_t& kept = result.keptRecords;
    {
      platform::FileSystem work(termWork, disk);
      WriteNewTerm(live, work, request.keepLast, studentRecords, result.problems, kept);
      // The new term comes in lacking no file a program would make on
      // first use (a directory without a details file gets an empty one).
      std::vector<std::string> made;
      std::string failed;
      // failed names the file that could not be made, for the error report.
      Check(course::MakeFirstUseFiles(work, live, made, failed), failed, "creating");
      Check(course::SyncEveryFile(work), termWork, "flushing");
      Check(work.SyncDirectory(), termWork, "flushing");
    }
    // The swap comes only after every new-term file and its directory are flushed.
    Check(swap.Replace(termWork, {}), dataDir.string(), "putting the new term in");
    course::RemoveWorkDirectory(disk, termWork);
    result.status = ArchiveStatus::kArchived;
  } catch (const platform::IoError& e) {
    // Both work directories are removed; archiveWork is empty once renamed, so the finished
    // archive is not touched.
    course::RemoveWorkDirectory(disk, archiveWork);
    course::RemoveWorkDirectory(disk, termWork);
    result.status = ArchiveStatus::kIoError;
    // The message says the data directory holds either its saved tests as before or the new term,
    // since the failure may come before or after the swap.
    result.message = e.Report() + " (the data directory holds its saved tests as before, or the new term)";
  }
  return result;
}

void TellArchive(const ArchiveResult& result, const ArchiveRequest& request, std::ostream& out,
                 std::ostream& err) {
  // Problems go to err whatever the status, even after a successful archive.
  for (const std::string& problem : result.problems) err << kTool << ": " << problem << '\n';
  if (result.status == ArchiveStatus::kArchived) {
    const std::int32_t kept = result.keptRecords;
    // E.g. 40 records kept with keepLast 2 prints "40 response records of each student's last 2
    // tests of each section kept".
    out << kTool << ": archived " << request.dataDir << " in " << request.archiveDir << "; "
        << (kept == 0 ? std::string("no saved test kept")
                      : std::to_string(kept) + " response records of each student's last " +
                            std::to_string(request.keepLast) + " tests of each section kept")
        << '\n';
  } else if (!result.message.empty()) {
    // Other statuses print their message; a result with an empty message prints nothing more.
    err << kTool << ": " << result.message << '\n';
  }
}

int ArchiveClass(platform::FileSystem& disk, platform::Clock& clock, const ArchiveRequest& request,
                 std::ostream& out, std::ostream& err) {
  // Applies the archive, reports it, and returns the exit code for its status.
  const ArchiveResult result = ApplyArchive(disk, clock, request);
  TellArchive(result, request, out, err);
  return result.ExitCode();
}

int ArchiveClass(platform::FileSystem& disk, const ArchiveRequest& request, std::ostream& out,
                 std::ostream& err) {
  // This overload supplies the system clock for the class report's time.
  platform::SystemClock clock;
  return ArchiveClass(disk, clock, request, out, err);
}

}  // namespace qeb::class_tool
