#include "class_status.h"

#include <limits>
#include <optional>

#include "platform/record_file.h"
#include "results_export/local_time.h"
#include "results_export/results_reader.h"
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

SavedSpan ReadSavedSpan(course::DataDir& data) {
  SavedSpan span;
  students::DetailsFile details;
  details.Read(data.fs);
  platform::RecordFile responses;
  responses.Assign(data.fs, students::kResponseFileName, students::kResponseRecordSize);
  if (details.Entries() == 0 || responses.TryOpenReadOnly() != 0) return span;
  const std::int32_t count = std::min(responses.Size(), details.Entries());
  for (std::int32_t r = 0; r < count; ++r) {
    students::ResponseBytes bytes{};
    responses.Read(bytes.data());
    const students::ResponseRecord record = students::UnpackResponse(bytes);
    if (record.QuestionBase != 0) continue;  // a test counts once, by its first record
    const std::optional<students::TestDetails> known = details.For(r, record);
    if (!known) continue;
    ++span.known;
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
std::string ProgramsUsing(const std::string& dataDir) {
  platform::FileSystem probe(dataDir);
  std::string host;
  if (probe.Resolve(storage::kLockFileName, true, host) != 0) return "none";  // never used yet
  int handle = -1;
  if (probe.Open(storage::kLockFileName, platform::OpenMode::kReadWrite, handle) != 0)
    return "unknown (the lock file may not be written by this account)";
  probe.Close(handle);
  storage::DirectoryLock lock(probe);
  if (!lock.OthersPresent()) return "none";
  const long pid = lock.PresentProcess();
  return pid > 0 ? "process " + std::to_string(pid) + ", and maybe others"
                 : std::string("at least one (the system cannot name it)");
}

}  // namespace

int ShowStatus(const std::string& dataDir, std::ostream& out, std::ostream& err) {
  int exitCode = course::kExitOk;
  course::DataDir data(dataDir);
  if (!course::OpenDataDirOrSay(data, kTool, exitCode)) return exitCode;
  const results_export::ClassResults results = results_export::ReadClassResults(data);
  std::size_t tests = 0;
  for (const results_export::StudentResults& student : results.students) tests += student.tests.size();
  out << "students: " << Thousands(results.students.size()) << '\n';
  out << "saved tests: " << Thousands(tests) << '\n';
  for (const course::FileFill& fill : results.fill) out << course::FillLine(fill) << '\n';
  const SavedSpan span = ReadSavedSpan(data);
  if (span.known == 0) {
    out << "saved between: unknown (no saved test has its date in " << students::kDetailsFileName << ")\n";
  } else {
    out << "oldest saved test: " << results_export::LocalMinute(*span.oldest) << '\n';
    out << "newest saved test: " << results_export::LocalMinute(*span.newest) << '\n';
    if (static_cast<std::size_t>(span.known) < tests)
      out << "  (dates known for " << Thousands(static_cast<std::size_t>(span.known)) << " of "
          << Thousands(tests) << " tests)\n";
  }
  out << "programs using it: " << ProgramsUsing(dataDir) << '\n';
  out << "left behind: " << LeftBehind(data.fs) << '\n';
  out.flush();
  course::WarnOfFill(err, kTool, results.fill);
  for (const std::string& problem : results.problems) err << kTool << ": " << problem << '\n';
  return results.problems.empty() ? course::kExitOk : course::kExitProblems;
}

}  // namespace qeb::class_tool
