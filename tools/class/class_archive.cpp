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

constexpr const char* kTool = "qeb-class";

fs::path Absolute(const platform::FileSystem& disk, const std::string& path) {
  const fs::path given(path);
  fs::path full =
      (given.is_absolute() ? given : fs::path(disk.CurrentDirectory()) / given).lexically_normal();
  if (!full.has_filename()) full = full.parent_path();
  return full;
}

// Whether a file of the live directory belongs in the archive: every plain
// file but the engine's own (the lock file, and a journal or manifest a
// repair has already dealt with).
bool Archived(const platform::FileSystem& live, const std::string& name) {
  const std::string upper = platform::UpperLetters(name);
  for (const char* own :
       {storage::kLockFileName, storage::kJournalName, storage::kManifestName, storage::kManifestDraftName})
    if (upper == own) return false;
  return live.IsPlainFile(name);
}

void Check(int e, const std::string& where, const char* operation) {
  if (e != 0) platform::RaiseIoError(e, where, operation);
}

// The class's exports, made from the archive's own copy of the files: the
// CSV and JSON rows and the class report.
void WriteExports(platform::FileSystem& archive, const std::string& dataDir, std::ostream& err) {
  course::DataDir data(archive.CurrentDirectory());
  if (course::OpenDataDir(data)) platform::RaiseIoError(platform::kDiskReadError, dataDir, "archiving");
  results_export::ClassResults results = results_export::ReadClassResults(data);
  std::ostringstream csv, json;
  results_export::WriteCsv(csv, results);
  results_export::WriteJson(json, results);
  const std::string report = results_export::ClassReportPage(data, results, dataDir);
  Check(course::WriteWholeFile(archive, kArchiveCsvName, csv.str()), kArchiveCsvName, "writing");
  Check(course::WriteWholeFile(archive, kArchiveJsonName, json.str()), kArchiveJsonName, "writing");
  Check(course::WriteWholeFile(archive, kArchiveReportName, report), kArchiveReportName, "writing");
  for (const std::string& problem : results.problems) err << kTool << ": " << problem << '\n';
}

// Copies the live directory's files into the working directory of the
// archive, writes the exports there, and makes it all durable.
void WriteArchive(platform::FileSystem& live, platform::FileSystem& archive, const std::string& dataDir,
                  std::ostream& err) {
  std::vector<std::string> names;
  Check(live.ListDirectory("", names), dataDir, "listing");
  for (const std::string& name : names) {
    if (!Archived(live, name)) continue;
    std::string bytes;
    Check(course::ReadWholeFile(live, name, bytes), name, "reading");
    Check(course::WriteWholeFile(archive, name, bytes), name, "writing");
  }
  WriteExports(archive, dataDir, err);
  Check(course::SyncEveryFile(archive), archive.CurrentDirectory(), "flushing");
  Check(archive.SyncDirectory(), archive.CurrentDirectory(), "flushing");
}

std::vector<students::StudentRecord> ReadStudents(platform::FileSystem& live) {
  std::vector<students::StudentRecord> records;
  platform::RecordFile file;
  file.Assign(live, students::kStudentFileName, students::kStudentRecordSize);
  const int e = file.TryOpenReadOnly();
  if (e == platform::kFileNotFound) return records;
  Check(e, students::kStudentFileName, "opening");
  const std::int32_t count = file.Size();
  for (std::int32_t n = 0; n < count; ++n) {
    students::StudentBytes bytes{};
    file.Read(bytes.data());
    records.push_back(students::UnpackStudent(bytes));
  }
  file.Close();
  return records;
}

// The new term's students' files, written into the working directory work:
// the student file and the response file, and the details file when the
// live directory has one (each kept record takes the entry of its old
// number, where there was one).
void WriteNewTerm(platform::FileSystem& live, platform::FileSystem& work, int keepLast,
                  const std::vector<students::StudentRecord>& studentRecords, std::ostream& err,
                  std::int32_t& kept) {
  platform::RecordFile responses;
  responses.Assign(live, students::kResponseFileName, students::kResponseRecordSize);
  const int opened = responses.TryOpenReadOnly();
  if (opened != platform::kFileNotFound) Check(opened, students::kResponseFileName, "opening");
  const NewTerm term = KeepLastTests(studentRecords, responses, keepLast);
  if (responses.IsOpen()) responses.Close();
  for (const std::string& problem : term.problems) err << kTool << ": " << problem << '\n';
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
  if (live.Resolve(students::kDetailsFileName, true, host) != 0)
    return;  // none: the tests' details stay unknown
  students::DetailsFile details;
  details.Read(live);
  std::string detailBytes;
  std::size_t known = 0;  // the entries up to the last one known; the rest stay unknown
  for (std::size_t n = 0; n < term.oldRecord.size(); ++n) {
    const std::int32_t old = term.oldRecord[n];
    const students::DetailsBytes entry = old < details.Entries() ? details.At(old) : students::DetailsBytes{};
    detailBytes.append(entry.begin(), entry.end());
    if (old < details.Entries()) known = detailBytes.size();
  }
  detailBytes.resize(known);
  Check(course::WriteWholeFile(work, students::kDetailsFileName, detailBytes), students::kDetailsFileName,
        "writing");
}

}  // namespace

int ArchiveClass(platform::FileSystem& disk, const ArchiveRequest& request, std::ostream& out,
                 std::ostream& err) {
  const fs::path dataDir = Absolute(disk, request.dataDir);
  const fs::path archiveDir = Absolute(disk, request.archiveDir);
  const fs::path parent = archiveDir.parent_path();
  std::string host;
  if (disk.Resolve(archiveDir.string(), true, host) == 0) {
    err << kTool << ": " << request.archiveDir
        << " exists; an archive is never written over (nothing was changed)\n";
    return course::kExitUsage;
  }
  if (!disk.IsDirectory(parent.string())) {
    err << kTool << ": " << parent.string()
        << " is no directory to put the archive in (nothing was changed)\n";
    return course::kExitUsage;
  }
  std::error_code same;
  if (fs::equivalent(parent, dataDir, same)) {
    err << kTool << ": " << request.archiveDir
        << ": the archive cannot go inside the data directory it archives (nothing was changed)\n";
    return course::kExitUsage;
  }
  {
    platform::FileSystem look(dataDir.string(), disk);
    if (const auto problem = course::DataDirProblem(look)) {
      err << kTool << ": " << request.dataDir << ": " << *problem << '\n';
      return course::kExitDataError;
    }
  }

  course::Diagnostics diag;
  course::CourseSwap swap(dataDir.string(), disk);
  if (!swap.Claim(request.dataDir, diag, kTool)) {
    err << kTool << ": " << diag.errors.front().message << '\n';
    return course::kExitProblems;
  }
  std::string archiveWork;
  std::string termWork;
  try {
    course::RemoveLeftWorkDirectories(disk, dataDir.string());
    platform::FileSystem& live = swap.Files();

    archiveWork = course::MakeWorkDirectory(
        disk, (parent / ("." + archiveDir.filename().string() + course::kClassWorkStem)).string());
    if (archiveWork.empty())
      platform::RaiseIoError(platform::kAccessDenied, parent.string(), "creating the archive in");
    {
      platform::FileSystem archive(archiveWork, disk);
      WriteArchive(live, archive, dataDir.string(), err);
    }
    // Never over an archive that appeared meanwhile.
    if (disk.Resolve(archiveDir.string(), true, host) == 0) {
      course::RemoveWorkDirectory(disk, archiveWork);
      err << kTool << ": " << request.archiveDir
          << " appeared while the archive was written; nothing was changed\n";
      return course::kExitUsage;
    }
    Check(disk.Rename(archiveWork, archiveDir.string()), archiveDir.string(), "creating");
    archiveWork.clear();
    {
      platform::FileSystem parentDir(parent.string(), disk);
      Check(parentDir.SyncDirectory(), parent.string(), "flushing");
    }

    // Only now that the archive is whole on the disk: the new term.
    const std::vector<students::StudentRecord> studentRecords = ReadStudents(live);
    termWork = course::MakeWorkDirectory(disk, (dataDir / course::kClassWorkStem).string());
    if (termWork.empty()) platform::RaiseIoError(platform::kAccessDenied, dataDir.string(), "creating in");
    std::int32_t kept = 0;
    {
      platform::FileSystem work(termWork, disk);
      WriteNewTerm(live, work, request.keepLast, studentRecords, err, kept);
      Check(course::SyncEveryFile(work), termWork, "flushing");
      Check(work.SyncDirectory(), termWork, "flushing");
    }
    Check(swap.Replace(termWork, {}), dataDir.string(), "putting the new term in");
    course::RemoveWorkDirectory(disk, termWork);
    out << kTool << ": archived " << request.dataDir << " in " << request.archiveDir << "; "
        << (kept == 0 ? std::string("no saved test kept")
                      : std::to_string(kept) + " response records of each student's last " +
                            std::to_string(request.keepLast) + " tests of each section kept")
        << '\n';
  } catch (const platform::IoError& e) {
    course::RemoveWorkDirectory(disk, archiveWork);
    course::RemoveWorkDirectory(disk, termWork);
    err << kTool << ": " << e.Report()
        << " (the data directory holds its saved tests as before, or the new term)\n";
    return course::kExitDataError;
  }
  return course::kExitOk;
}

}  // namespace qeb::class_tool
