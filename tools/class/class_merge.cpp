/*
 * Moves the saved tests of one student name onto another. Read checks and opens the data
 * directory, and MakePlan finds both students through the key file. MakePlan also notes the
 * directory's change count and walks both response chains into per-test lists of records.
 * MergeNames then claims the directory with that count and refuses when programs use it or it
 * changed. Write turns the plan into changed response records, details entries and both student
 * records through PlanWrites, and writes them in one write transaction. TellMerge turns the result
 * into the tool's lines, and MergeStudents runs both in turn.
 */
#include "class_merge.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

#include "itemdb/key_file.h"
#include "platform/cp437.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "results_export/results_reader.h"
#include "shared/course_swap.h"
#include "shared/data_dir.h"
#include "shared/tool_exit_codes.h"
#include "storage/write_transaction.h"
#include "students/response_walk.h"
#include "students/student_file.h"
#include "students/student_state.h"
#include "students/test_details.h"

namespace qeb::class_tool {

namespace fs = std::filesystem;

namespace {

// The prefix of every line the tool prints.
constexpr const char* kTool = "qeb-class";

// One saved test: its records in chain order, and when it was saved, where
// the details file knows.
struct SavedTest {
  // The record numbers of the test's response records, in the order the chain links them.
  std::vector<std::int16_t> records;
  // The Saved time from the details entry of the test's first record whose entry is sound; empty
  // when none of its records has one.
  std::optional<std::int64_t> saved;
};

struct Student {
  // kNoRecord until FindStudent fills in the record number the key file gave.
  std::int16_t recNo = students::kNoRecord;
  students::StudentRecord record;
  // The student's tests in chain order, filled by ReadTests.
  std::vector<SavedTest> tests;
};

// Both names as read before the claim.
struct Plan {
  // It is handed to the claim, which refuses as kChanged when the directory has changed since, so
  // a test saved during or after reading stops the merge.
  std::uint32_t count = 0;  // the directory's change count when it was read
  Student from, to;
  // Every record of both chains, keyed by record number; PlanWrites copies from these, so each
  // record of the new order must be here.
  std::map<std::int16_t, students::ResponseRecord> responses;  // both chains' records
  // Only entries that DetailsFile::For accepted for their record; a record missing here gets no
  // entry written.
  std::map<std::int16_t, students::TestDetails> details;       // their entries that are sound
};

// A record that ends in a refusal: the status and what to say.
struct Refusal {
  MergeStatus status;
  std::string message;
};

// The student who signs on as typed: the key sign-on finds, whose record
// carries that very name.
std::optional<Student> FindStudent(course::DataDir& data, platform::RecordFile& studentFile,
                                   const std::string& typed) {
  // The typed name is reduced as sign-on reduces it; an empty result, or one longer than a key may
  // be, finds nobody.
  const std::optional<std::string> name = results_export::SignOnName(typed);
  if (!name || name->empty() || name->size() > static_cast<std::size_t>(itemdb::kMaxKeyLength))
    return std::nullopt;
  const itemdb::KeySearchResult found = data.db.keyFile.KeySearch(itemdb::KeySearchMode::kFind, *name);
  // A key that is not found, or whose record number lies outside the student file, finds nobody
  // instead of being read.
  if (found.outcome != itemdb::KeySearchOutcome::kFound || found.record < 0 ||
      found.record >= studentFile.Size())
    return std::nullopt;
  Student student;
  student.recNo = found.record;
  students::StudentBytes bytes{};
  studentFile.Seek(found.record);
  studentFile.Read(bytes.data());
  student.record = students::UnpackStudent(bytes);
  // The key must lead to a record holding exactly that name; a record holding another name counts
  // as not found.
  if (student.record.Name != *name) return std::nullopt;
  return student;
}

// Reads a student's chain into tests (a record of question base 0 starts
// one, as the program saves them); false when the chain is damaged.
bool ReadTests(platform::RecordFile& responses, const students::DetailsFile& details, Student& student,
               Plan& plan) {
  // No first record means no saved tests, which is a sound chain.
  if (student.record.FirstResponse == students::kNoRecord) return true;
  // A student who has a chain while the response file could not be opened cannot be followed, so
  // the chain counts as damaged.
  if (!responses.IsOpen()) return false;
  const students::ChainEnd end =
      students::WalkResponseChain(responses, student.record.FirstResponse,
                                  [&](std::int16_t recNo, const students::ResponseRecord& record) {
                                    // Records before the first record of question base 0 still
                                    // form a test of their own, so every record belongs to some
                                    // test.
                                    if (record.QuestionBase == 0 || student.tests.empty())
                                      student.tests.emplace_back();
                                    SavedTest& test = student.tests.back();
                                    test.records.push_back(recNo);
                                    // Kept for PlanWrites, which rewrites these records in the new
                                    // order.
                                    plan.responses[recNo] = record;
                                    if (const auto known = details.For(recNo, record)) {
                                      plan.details[recNo] = *known;
                                      // The first sound entry of the test dates it; the entries of
                                      // its later records do not change that date.
                                      if (!test.saved) test.saved = known->Saved;
                                    }
                                  });
  // The chain is sound only when the walk ended normally and its last record is the one the
  // student record names as last: a chain that stops at record 12 while LastResponse says 15 is
  // damaged.
  return end == students::ChainEnd::kComplete &&
         (student.tests.empty() || student.tests.back().records.back() == student.record.LastResponse);
}

// The tests of both names in the order they were saved. A test whose date
// is unknown keeps its place behind the test before it in its own chain
// (the first ones of a chain count as older than any dated test); at the
// same time the second name's test comes first.
std::vector<const SavedTest*> Joined(const Student& to, const Student& from) {
  // Each test gets the latest saved time seen so far in its chain. An undated test thus takes the
  // date of the last dated test before it, and a chain's keys never go down, as std::merge needs.
  // Undated tests at a chain's head get the smallest int64.
  auto timed = [](const Student& student) {
    std::vector<std::pair<std::int64_t, const SavedTest*>> tests;
    std::int64_t when = std::numeric_limits<std::int64_t>::min();
    for (const SavedTest& test : student.tests) {
      if (test.saved) when = std::max(when, *test.saved);
      tests.emplace_back(when, &test);
    }
    return tests;
  };
  const auto first = timed(to);
  const auto second = timed(from);
  std::vector<std::pair<std::int64_t, const SavedTest*>> both;
  // On equal keys std::merge takes from the first range, which puts the second name's test first.
  // For example, to saved at 100, undated, 300 and from at 200, 200 give keys 100, 100, 300 and
  // 200, 200, merged as to, to, from, from, to.
  std::merge(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(both),
             [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const SavedTest*> joined;
  for (const auto& [when, test] : both) joined.push_back(test);
  return joined;
}

std::optional<Refusal> MakePlan(course::DataDir& data, const MergeRequest& request, Plan& plan,
                                MergePreview& preview) {
  // Read before any file is opened, so whatever is saved while the rest is read makes the claim's
  // count check fail.
  plan.count = data.directory->Lock().ChangeCount();
  platform::RecordFile studentFile;
  studentFile.Assign(data.fs, students::kStudentFileName, students::kStudentRecordSize);
  // A missing student file is not an error: no name is then found, and the merge is refused as
  // kNoSuchName.
  const int opened = studentFile.TryOpenReadOnly();
  if (opened != platform::kIoOk && opened != platform::kFileNotFound)
    platform::RaiseIoError(opened, students::kStudentFileName, "opening");
  std::optional<Student> from, to;
  if (opened == platform::kIoOk) {
    from = FindStudent(data, studentFile, request.from);
    to = FindStudent(data, studentFile, request.to);
    studentFile.Close();
  }
  // The first name is checked first, so when neither name is found the message names the first.
  if (!from) return Refusal{MergeStatus::kNoSuchName, request.from};
  if (!to) return Refusal{MergeStatus::kNoSuchName, request.to};
  // Two typed names that sign on as one student, such as one name typed in another case, are
  // refused.
  if (from->recNo == to->recNo)
    return Refusal{MergeStatus::kSameName, platform::Cp437ToUtf8(to->record.Name)};
  plan.from = std::move(*from);
  plan.to = std::move(*to);
  preview.from = platform::Cp437ToUtf8(plan.from.record.Name);
  preview.to = platform::Cp437ToUtf8(plan.to.record.Name);

  platform::RecordFile responses;
  responses.Assign(data.fs, students::kResponseFileName, students::kResponseRecordSize);
  // A missing response file is allowed; ReadTests then refuses only a student who has a chain.
  const int e = responses.TryOpenReadOnly();
  if (e != platform::kIoOk && e != platform::kFileNotFound)
    platform::RaiseIoError(e, students::kResponseFileName, "opening");
  students::DetailsFile details;
  details.Read(data.fs);
  // The second name's chain is read first, so when both chains are damaged the refusal names the
  // second.
  for (Student* student : {&plan.to, &plan.from})
    if (!ReadTests(responses, details, *student, plan))
      return Refusal{MergeStatus::kDamagedChain, platform::Cp437ToUtf8(student->record.Name)};
  if (responses.IsOpen()) responses.Close();
  preview.movedTests = plan.from.tests.size();
  for (const SavedTest& test : plan.from.tests) preview.movedRecords += test.records.size();
  preview.keptTests = plan.to.tests.size();
  return std::nullopt;
}

// What the merge writes: records whose bytes change, each with the entry
// it then needs, and both student records.
struct Writes {
  std::vector<std::pair<std::int16_t, students::ResponseRecord>> responses;
  std::vector<std::pair<std::int16_t, students::DetailsBytes>> details;
  std::vector<std::pair<std::int16_t, students::StudentRecord>> students;
};

Writes PlanWrites(const Plan& plan) {
  Writes writes;
  // order holds every record of the joined tests, test after test; a record's position in it
  // decides its new NextRecord.
  std::vector<std::int16_t> order;
  for (const SavedTest* test : Joined(plan.to, plan.from))
    order.insert(order.end(), test->records.begin(), test->records.end());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::int16_t recNo = order[i];
    const students::ResponseRecord& old = plan.responses.at(recNo);
    students::ResponseRecord record = old;
    record.Name = plan.to.record.Name;
    record.NextRecord = i + 1 < order.size() ? order[i + 1] : students::kNoRecord;
    // Records whose bytes stay the same are not rewritten, such as the second name's records whose
    // next link does not change.
    if (students::PackResponse(record) != students::PackResponse(old))
      writes.responses.emplace_back(recNo, record);
    // The entry's record check covers the name: a moved record's entry is
    // written anew, with the test's details as they were.
    const auto known = plan.details.find(recNo);
    // Only moved records whose entry was sound get a new entry packed against the new record; a
    // moved record without a sound entry keeps its old entry bytes.
    if (known != plan.details.end() && record.Name != old.Name)
      writes.details.emplace_back(recNo, students::PackDetails(known->second, record));
  }
  students::StudentRecord to = plan.to.record;
  // The second name's record points at the head and tail of the joined chain; the first name's
  // record stays but holds no chain.
  to.FirstResponse = order.empty() ? students::kNoRecord : order.front();
  to.LastResponse = order.empty() ? students::kNoRecord : order.back();
  students::StudentRecord from = plan.from.record;
  from.FirstResponse = students::kNoRecord;
  from.LastResponse = students::kNoRecord;
  writes.students = {{plan.to.recNo, to}, {plan.from.recNo, from}};
  return writes;
}

// Writes the plan in one transaction.
void Write(course::CourseSwap& swap, const Plan& plan) {
  // Computed from the plan read before the claim, before any file is opened.
  const Writes writes = PlanWrites(plan);
  platform::FileSystem& live = swap.Files();
  storage::WriteTransaction tx(live, &swap.Directory());
  platform::RecordFile studentFile;
  studentFile.Assign(live, students::kStudentFileName, students::kStudentRecordSize);
  studentFile.Open();
  platform::RecordFile responses;
  responses.Assign(live, students::kResponseFileName, students::kResponseRecordSize);
  responses.Open();
  platform::RecordFile details;
  details.Assign(live, students::kDetailsFileName, students::kDetailsEntrySize);
  // The details file is opened only when entries are to be written.
  if (!writes.details.empty()) details.Open();  // the entries were read from it

  // Every record the transaction changes is announced to tx before the first write to any file.
  for (const auto& [recNo, record] : writes.responses) tx.WillWrite(responses, recNo, 1);
  for (const auto& [recNo, entry] : writes.details) tx.WillWrite(details, recNo, 1);
  for (const auto& [recNo, record] : writes.students) tx.WillWrite(studentFile, recNo, 1);
  // Details entries are written first, then the response records, then the two student records.
  for (const auto& [recNo, entry] : writes.details) {
    details.Seek(recNo);
    details.Write(entry.data());
  }
  for (const auto& [recNo, record] : writes.responses)
    students::WriteResponseRecord(responses, recNo, record);
  for (const auto& [recNo, record] : writes.students) {
    const students::StudentBytes bytes = students::PackStudent(record);
    studentFile.Seek(recNo);
    studentFile.Write(bytes.data());
  }
  if (details.IsOpen()) details.Close();
  responses.Close();
  studentFile.Close();
  // All files are closed before the commit.
  tx.Commit();
}

// The plan of request, read; none once result tells why.
std::optional<Plan> Read(platform::FileSystem& disk, const MergeRequest& request, const fs::path& dataDir,
                         MergeResult& result) {
  {
    // A first look through a plain FileSystem rooted at the directory catches a missing or
    // unusable data directory before it is opened as one.
    platform::FileSystem look(dataDir.string(), disk);
    if (const auto problem = course::DataDirProblem(look)) {
      result.status = MergeStatus::kNoDataDirectory;
      result.message = *problem;
      return std::nullopt;
    }
  }
  course::DataDir data(disk, dataDir.string());
  std::ostringstream told;
  // OpenDataDir's lines about writes it left alone go into warnings, whether or not it then
  // reports a problem.
  const auto problem = course::OpenDataDir(data, &told);
  result.warnings = told.str();
  if (problem) {
    result.status = MergeStatus::kNoDataDirectory;
    result.message = *problem;
    return std::nullopt;
  }
  Plan plan;
  if (const std::optional<Refusal> refusal = MakePlan(data, request, plan, result.preview)) {
    result.status = refusal->status;
    result.message = refusal->message;
    return std::nullopt;
  }
  // A first name without tests ends as kNothingToMove, and MergeNames then writes nothing.
  result.status = plan.from.tests.empty() ? MergeStatus::kNothingToMove : MergeStatus::kPreviewed;
  return plan;
}

std::string Tests(std::size_t n) {
  // 1 gives "1 test"; 0 and 2 give "0 tests" and "2 tests".
  return std::to_string(n) + (n == 1 ? " test" : " tests");
}

}  // namespace

int MergeResult::ExitCode() const {
  // The three successes give kExitOk, and a busy or changed directory, a damaged chain or an
  // unknown name give kExitProblems. The same name twice gives kExitUsage, and a missing directory
  // or an I/O error gives kExitDataError.
  switch (status) {
    case MergeStatus::kNothingToMove:
    case MergeStatus::kPreviewed:
    case MergeStatus::kMerged: return course::kExitOk;
    case MergeStatus::kInUse:
    case MergeStatus::kChangedMeanwhile:
    case MergeStatus::kDamagedChain:
    case MergeStatus::kNoSuchName: return course::kExitProblems;
    case MergeStatus::kSameName: return course::kExitUsage;
    case MergeStatus::kNoDataDirectory:
    case MergeStatus::kIoError: return course::kExitDataError;
  }
  // Reached only by a value outside the enumerators.
  return course::kExitDataError;
}

MergeResult MergeNames(platform::FileSystem& disk, const MergeRequest& request) {
  const fs::path dataDir = course::HostPath(disk, request.dataDir);
  MergeResult result;
  try {
    std::optional<Plan> plan = Read(disk, request, dataDir, result);
    // A refusal, nothing to move or a dry run returns what reading found without claiming the
    // directory.
    if (!plan || plan->from.tests.empty() || request.dryRun) return result;
    course::Diagnostics diag;
    course::CourseSwap swap(dataDir.string(), disk);
    // The claim gets the change count read with the plan; when it answers kInUse or kChanged,
    // nothing is written.
    const course::CourseSwap::TransactionClaim claim =
        swap.ClaimForTransaction(request.dataDir, plan->count, diag, kTool);
    if (claim == course::CourseSwap::TransactionClaim::kInUse) {
      result.status = MergeStatus::kInUse;
      result.inUse = diag.inUse;
      // The claim's first error becomes the message TellMerge prints.
      result.message = diag.errors.front().message;
      return result;
    }
    if (claim == course::CourseSwap::TransactionClaim::kChanged) {
      result.status = MergeStatus::kChangedMeanwhile;
      return result;
    }
    Write(swap, *plan);
    result.status = MergeStatus::kMerged;
  } catch (const platform::IoError& e) {
    result.status = MergeStatus::kIoError;
    result.message = e.Report();
  }
  return result;
}

void TellMerge(const MergeResult& result, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  // The warnings from reading go to err first, whatever the status.
  err << result.warnings;
  const MergePreview& p = result.preview;
  switch (result.status) {
    case MergeStatus::kNothingToMove:
      out << kTool << ": " << p.from << " has no saved tests; nothing to move\n";
      break;
    case MergeStatus::kPreviewed:
      out << kTool << ": would move " << Tests(p.movedTests) << " (" << p.movedRecords
          << (p.movedRecords == 1 ? " record" : " records") << ") of " << p.from << " onto " << p.to
          << ", who has " << Tests(p.keptTests) << "; dry run: nothing was written\n";
      break;
    case MergeStatus::kMerged:
      // The total told is the moved tests plus the tests the second name already had.
      out << kTool << ": moved " << Tests(p.movedTests) << " of " << p.from << " onto " << p.to << " in "
          << dataDir << "; " << p.to << " has " << Tests(p.movedTests + p.keptTests) << " now\n";
      break;
    case MergeStatus::kNoSuchName:
      err << kTool << ": " << dataDir << ": no student signs on as " << result.message
          << " (nothing was changed)\n";
      break;
    case MergeStatus::kSameName:
      err << kTool << ": both names are " << result.message << "; nothing to merge\n";
      break;
    case MergeStatus::kDamagedChain:
      err << kTool << ": " << dataDir << ": the saved tests of " << result.message
          << " cannot be followed to their end; see qeb-dump check (nothing was changed)\n";
      break;
    case MergeStatus::kInUse: err << kTool << ": " << result.message << '\n'; break;
    case MergeStatus::kChangedMeanwhile:
      err << kTool << ": " << dataDir
          << " changed while it was read; run qeb-class merge again (nothing was changed)\n";
      break;
    case MergeStatus::kNoDataDirectory:
      err << kTool << ": " << dataDir << ": " << result.message << '\n';
      break;
    case MergeStatus::kIoError:
      err << kTool << ": " << result.message << " (the two names are as they were, or joined)\n";
      break;
  }
}

int MergeStudents(platform::FileSystem& disk, const MergeRequest& request, std::ostream& out,
                  std::ostream& err) {
  const MergeResult result = MergeNames(disk, request);
  TellMerge(result, request.dataDir, out, err);
  return result.ExitCode();
}

}  // namespace qeb::class_tool
