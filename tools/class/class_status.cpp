/*
 * Gathers what a teacher sees before a new term and prints it. ReadClassStatus opens the directory
 * through DataDir. Read then combines the class results (students with saved tests, file fill,
 * problems), the likely name slips among the tested students, the span of saving times taken from
 * the details and response files, a probe of the presence lock, and any leftover journal or
 * manifest files. ShowStatus prints that on out, then the fill warnings and problems on err, and
 * returns kExitProblems when reading found damage. An IoError during reading becomes a report on
 * err and a data error instead of a status.
 */
#include "class_status.h"

#include <limits>
#include <optional>

#include "name_slips.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "results_export/local_time.h"
#include "results_export/results_reader.h"
#include "shared/course_swap.h"
#include "shared/data_dir.h"
#include "shared/file_fill.h"
#include "shared/tool_exit_codes.h"
#include "storage/directory_lock.h"
#include "storage/rename_manifest.h"
#include "storage/rollback_journal.h"
#include "students/student_state.h"
#include "students/test_details.h"

namespace qeb::class_tool {

namespace {

constexpr const char* kTool = "qeb-class";

// The earliest and latest saving time of the tests whose details are known.
struct SavedSpan {
  std::optional<std::int64_t> oldest, newest;
  std::int32_t known = 0;  // tests with a known date
};

// Walks the response file in record order next to the details entries, indexing the details by
// record number r. When the details file has no entries or the response file does not open, the
// span stays empty with known 0.
SavedSpan ReadSavedSpan(course::DataDir& data) {
  SavedSpan span;
  students::DetailsFile details;
  details.Read(data.fs);
  platform::RecordFile responses;
  responses.Assign(data.fs, students::kResponseFileName, students::kResponseRecordSize);
  if (details.Entries() == 0 || responses.TryOpenReadOnly() != 0) return span;
  // Only as far as both files reach: with 500 response records and 300 details entries, only the
  // first 300 records are looked at.
  const std::int32_t count = std::min(responses.Size(), details.Entries());
  for (std::int32_t r = 0; r < count; ++r) {
    students::ResponseBytes bytes{};
    responses.Read(bytes.data());
    const students::ResponseRecord record = students::UnpackResponse(bytes);
    if (record.QuestionBase != 0) continue;  // a test counts once, by its first record
    const std::optional<students::TestDetails> known = details.For(r, record);
    // A test whose details are missing or do not match its record keeps no date and is not counted
    // in known.
    if (!known) continue;
    ++span.known;
    // The first known date sets both bounds; each later one can only widen them.
    if (!span.oldest || known->Saved < *span.oldest) span.oldest = known->Saved;
    if (!span.newest || known->Saved > *span.newest) span.newest = known->Saved;
  }
  responses.Close();
  return span;
}

std::string Thousands(std::size_t n) {
  return course::GroupedNumber(static_cast<std::int64_t>(n));
}

// What the engine left behind, by the files that show it.
std::string LeftBehind(platform::FileSystem& fs) {
  std::string host;
  std::string left;
  // The journal file stays between transactions: only a live one is left work.
  if (storage::InspectJournal(fs) == storage::JournalState::kLive)
    left = std::string("a write that did not finish (") + storage::kJournalName + ")";
  // Resolve returning 0 means the file exists; either the manifest or its draft marks the
  // unfinished replacement, and both together still give one entry.
  if (fs.Resolve(storage::kManifestName, true, host) == 0 ||
      fs.Resolve(storage::kManifestDraftName, true, host) == 0)
    left += (left.empty() ? "" : "; ") +
            std::string("a course replacement or new term that did not finish (") + storage::kManifestName +
            ")";
  return left.empty() ? "nothing"
                      : left + "; the next program or tool to open the directory finishes or undoes it";
}

// Whether programs have the directory open: their presence lock, tried on
// a lock file of its own (the inspection's is opened only for reading).
std::string ProgramsUsing(const platform::FileSystem& disk, const std::string& dataDir) {
  platform::FileSystem probe(dataDir, disk);
  std::string host;
  // Without a lock file no program has ever claimed the directory.
  if (probe.Resolve(storage::kLockFileName, true, host) != 0) return "none";  // never used yet
  int handle = -1;
  // Opening for writing first means an account that cannot write the lock file is reported as
  // unknown rather than as none or as a list; the handle is closed at once, since only whether it
  // opens matters.
  if (probe.Open(storage::kLockFileName, platform::OpenMode::kReadWrite, handle) != 0)
    return "unknown (the lock file may not be written by this account)";
  probe.Close(handle);
  const std::optional<course::DirectoryInUse> inUse = course::DirectoryUsers(dataDir, disk, kTool);
  if (!inUse) return "none";
  if (inUse->named.empty()) return "at least one (the system cannot name it)";
  // The same programs, named the same way, as a refused change names them.
  return std::to_string(inUse->named.size()) + ": " + course::ProgramList(inUse->named);
}

// The status of the opened directory data.
ClassStatus Read(const platform::FileSystem& disk, course::DataDir& data) {
  // tested points into results.students, which lives until the function returns.
  const results_export::ClassResults results = results_export::ReadClassResults(data);
  ClassStatus status;
  std::vector<const results_export::StudentResults*> tested;
  for (const results_export::StudentResults& student : results.students) {
    status.savedTests += student.tests.size();
    // Students without saved tests are left out of the count and of the slip search.
    if (!student.tests.empty()) tested.push_back(&student);
  }
  status.students = tested.size();
  std::vector<std::string> names;
  for (const results_export::StudentResults* student : tested) names.push_back(student->name);
  // LikelySlips returns indices into names, which line up with tested, so tested[a] gives the
  // first name's test count.
  for (const auto& [a, b] : LikelySlips(names))
    status.likelySlips.push_back({names[a], names[b], tested[a]->tests.size(), tested[b]->tests.size()});
  status.fill = results.fill;
  const SavedSpan span = ReadSavedSpan(data);
  status.oldestSaved = span.oldest;
  status.newestSaved = span.newest;
  status.datesKnown = static_cast<std::size_t>(span.known);
  status.programsUsing = ProgramsUsing(disk, data.fs.CurrentDirectory());
  status.leftBehind = LeftBehind(data.fs);
  status.problems = results.problems;
  return status;
}

}  // namespace

std::optional<ClassStatus> ReadClassStatus(platform::FileSystem& disk, const std::string& dataDir,
                                           std::ostream& err, int& exitCode) {
  try {
    course::DataDir data(disk, dataDir);
    // On failure OpenDataDirOrSay has already written the reason and set exitCode.
    if (!course::OpenDataDirOrSay(data, kTool, exitCode, err)) return std::nullopt;
    return Read(disk, data);
  } catch (const platform::IoError& e) {
    err << kTool << ": " << e.Report() << '\n';
    exitCode = course::kExitDataError;
    return std::nullopt;
  }
}

int ShowStatus(platform::FileSystem& disk, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  int exitCode = course::kExitOk;
  const std::optional<ClassStatus> status = ReadClassStatus(disk, dataDir, err, exitCode);
  if (!status) return exitCode;
  out << "students: " << Thousands(status->students) << '\n';
  out << "saved tests: " << Thousands(status->savedTests) << '\n';
  for (const course::FileFill& fill : status->fill) out << course::FillLine(fill) << '\n';
  // With no known date both bounds are empty, so they are only dereferenced in the other branch.
  if (status->datesKnown == 0) {
    out << "saved between: unknown (no saved test has its date in " << students::kDetailsFileName << ")\n";
  } else {
    out << "oldest saved test: " << results_export::LocalMinute(*status->oldestSaved) << '\n';
    out << "newest saved test: " << results_export::LocalMinute(*status->newestSaved) << '\n';
    // For example, 40 dates among 50 tests prints "(dates known for 40 of 50 tests)".
    if (status->datesKnown < status->savedTests)
      out << "  (dates known for " << Thousands(status->datesKnown) << " of " << Thousands(status->savedTests)
          << " tests)\n";
  }
  if (status->likelySlips.empty()) out << "likely slips of the keyboard: none\n";
  for (const LikelySlipPair& slip : status->likelySlips)
    out << "likely slips of the keyboard: " << slip.first << " (" << Thousands(slip.firstTests)
        << (slip.firstTests == 1 ? " test" : " tests") << ") and " << slip.second << " ("
        << Thousands(slip.secondTests) << (slip.secondTests == 1 ? " test" : " tests")
        << "); qeb-class merge joins them\n";
  out << "programs using it: " << status->programsUsing << '\n';
  out << "left behind: " << status->leftBehind << '\n';
  // Out is flushed before anything goes to err, so the status lines come first when both streams
  // share a terminal.
  out.flush();
  course::WarnOfFill(err, kTool, status->fill);
  for (const std::string& problem : status->problems) err << kTool << ": " << problem << '\n';
  return status->problems.empty() ? course::kExitOk : course::kExitProblems;
}

}  // namespace qeb::class_tool
