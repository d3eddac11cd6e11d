/*
 * Regrades the saved tests of a data directory by the keys it now holds. MakePlan reads the class
 * results and each section's questions once, then rescores every test whose codes are all answer
 * codes. A test whose new codes differ becomes a Change, with exact percentages before and after.
 * Summarise groups the changes by section for the preview. ApplyRegrade claims the directory
 * against the change count read with the plan, and Write rewrites each changed test's response
 * records, their details entries and the new section versions in one write transaction.
 * PreviewRegrade only reads; TellRegrade and RegradeClass report the result.
 */
#include "class_regrade.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/io_error.h"
#include "platform/record_file.h"
#include "results_export/answer_follow.h"
#include "results_export/number_text.h"
#include "results_export/question_analysis.h"
#include "results_export/results_reader.h"
#include "results_export/section_questions.h"
#include "shared/course_swap.h"
#include "shared/data_dir.h"
#include "shared/tool_exit_codes.h"
#include "storage/write_transaction.h"
#include "students/student_file.h"
#include "students/test_details.h"

namespace qeb::class_tool {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTool = "qeb-class";
// At most this many names per section are listed as most affected.
constexpr std::size_t kMostAffected = 3;

// One test whose codes change.
struct Change {
  // Pointers into the plan's results, which the Change still uses after MakePlan returns.
  const results_export::StudentResults* student = nullptr;
  const results_export::TestResult* test = nullptr;
  // The rescored test: its new codes and the version they were scored by.
  results_export::Rescored rescored;
  double before = 0, after = 0;  // percentages, exact
};

// The class as read before the claim, with what regrading changes.
struct Plan {
  results_export::ClassResults results;
  // Read before the results and passed to the claim, so a test saved after reading stops the
  // regrade as kChanged.
  std::uint32_t count = 0;  // the directory's change count when it was read
  std::vector<Change> changes;
};

// Blanks are unanswered and do not count. Every other code is answered, and codes '1' through ':'
// count as right. Codes "1 9x" give 3 answered and 2 right, so 66.67; codes that are empty or all
// blank give 0.
double Exact(const std::string& codes) {
  int answered = 0, right = 0;
  for (const char c : codes) {
    if (c == ' ') continue;
    ++answered;
    right += c >= '1' && c <= ':';
  }
  return answered == 0 ? 0.0 : 100.0 * right / answered;
}

std::string Signed(double points) {
  // Zero and positive values get a "+"; a negative value is left as Decimal writes it.
  std::string text = points >= 0 ? "+" : "";
  text += results_export::Decimal(points, 1);
  return text;
}

std::optional<std::string> MakePlan(const std::string& dataDir, Plan& plan, std::string& warnings) {
  course::DataDir data(dataDir);
  std::ostringstream told;
  const auto problem = course::OpenDataDir(data, &told);
  warnings = told.str();
  if (problem) return problem;
  plan.count = data.directory->Lock().ChangeCount();
  plan.results = results_export::ReadClassResults(data);
  // One slot per section, read the first time a test of that section is met. read marks that
  // attempt, so a section whose questions were not fetched is not read again.
  std::vector<results_export::SectionQuestions> questions(plan.results.sections.size());
  std::vector<bool> read(questions.size(), false);
  for (const results_export::StudentResults& student : plan.results.students)
    for (const results_export::TestResult& test : student.tests) {
      const results_export::Section& section = plan.results.sections[test.section];
      // A section that is not on disk has no questions to rescore against, so its tests are left
      // as saved.
      if (!section.onDisk) continue;
      if (!read[test.section]) {
        questions[test.section] = results_export::ReadSectionQuestions(data.db, section);
        read[test.section] = true;
      }
      if (!questions[test.section].fetched) continue;
      // A test holding any code that is not an answer code is left as it was saved.
      if (std::any_of(test.codes.begin(), test.codes.end(),
                      [](char c) { return !results_export::IsAnswerCode(static_cast<unsigned char>(c)); }))
        continue;
      auto rescored = results_export::RescoreTest(test, questions[test.section], plan.results.versions);
      // No rescore, or the same codes as before, means no change.
      if (!rescored || rescored->codes == test.codes) continue;
      plan.changes.push_back({&student, &test, std::move(*rescored), Exact(test.codes), 0});
      // after is taken from the rescored codes already moved into the element just added.
      plan.changes.back().after = Exact(plan.changes.back().rescored.codes);
    }
  return std::nullopt;
}

// Per section: how many tests change, by how much on average, whose most.
RegradePreview Summarise(const Plan& plan) {
  RegradePreview preview;
  // The preview carries the change count the plan was read at, so a later apply can send it back
  // as previewedChangeCount.
  preview.changeCount = plan.count;
  preview.changedTests = plan.changes.size();
  std::map<std::size_t, std::vector<const Change*>> bySection;
  // std::map keeps the sections in index order, so the preview lists them that way.
  for (const Change& c : plan.changes) bySection[c.test->section].push_back(&c);
  for (auto& [section, changes] : bySection) {
    SectionRegrade told;
    const results_export::Section& s = plan.results.sections[section];
    told.key = s.key;
    told.testTitle = s.testTitle;
    told.sectionTitle = s.sectionTitle;
    told.changed = changes.size();
    // tests counts every saved test of the section, changed or not.
    for (const auto& student : plan.results.students)
      for (const auto& test : student.tests) told.tests += test.section == section;
    double sum = 0;
    for (const Change* c : changes) sum += c->after - c->before;
    // Every section listed here has at least one change, so the division is never by zero.
    told.averageChange = sum / static_cast<double>(changes.size());
    // The largest absolute change comes first; stable_sort keeps equal changes in plan order, so
    // -10, +4, +10 become -10, +10, +4.
    std::stable_sort(changes.begin(), changes.end(), [](const Change* a, const Change* b) {
      return std::abs(a->after - a->before) > std::abs(b->after - b->before);
    });
    for (std::size_t i = 0; i < changes.size() && i < kMostAffected; ++i)
      told.mostAffected.push_back({changes[i]->student->name, changes[i]->before, changes[i]->after});
    preview.sections.push_back(std::move(told));
  }
  return preview;
}

// The records of a test: from its first, along the links, until the next
// test's first record (question base 0).
std::vector<std::pair<std::int16_t, students::ResponseRecord>> TestRecords(platform::RecordFile& file,
                                                                           std::int16_t first) {
  std::vector<std::pair<std::int16_t, students::ResponseRecord>> records;
  const std::int32_t size = file.Size();
  // The walk stops at a link outside the file, or after as many records as the file holds, so a
  // chain that loops still ends.
  for (std::int16_t r = first; r >= 0 && r < size && records.size() < static_cast<std::size_t>(size);) {
    students::ResponseRecord record = students::ReadResponseRecord(file, r);
    // A record of question base 0 after the first one starts the next test.
    if (!records.empty() && record.QuestionBase == 0) break;
    records.emplace_back(r, record);
    r = record.NextRecord;
  }
  return records;
}

// Writes the plan's changes in one transaction.
void Write(course::CourseSwap& swap, const Plan& plan) {
  platform::FileSystem& live = swap.Files();
  storage::WriteTransaction tx(live, &swap.Directory());
  platform::RecordFile responses;
  responses.Assign(live, students::kResponseFileName, students::kResponseRecordSize);
  responses.Open();
  platform::RecordFile details;
  details.Assign(live, students::kDetailsFileName, students::kDetailsEntrySize);
  // The details file is optional; without it detailEntries is zero, so no entry is written.
  const bool withDetails = details.TryOpen() == platform::kIoOk;
  const std::int32_t detailEntries = withDetails ? details.Size() : 0;

  struct Rewrite {
    std::int16_t recNo;
    students::ResponseRecord record;
    std::optional<students::DetailsBytes> entry;
  };
  std::vector<Rewrite> rewrites;
  std::vector<students::SectionVersion> versions;
  for (const Change& change : plan.changes) {
    // The test's details get the fingerprint of the rescored version. A test without details gets
    // no entries and appends no version.
    std::optional<students::TestDetails> newDetails = change.test->details;
    if (newDetails) newDetails->Fingerprint = students::VersionFingerprint(change.rescored.version);
    for (auto& [recNo, record] : TestRecords(responses, change.test->firstRecord)) {
      for (std::size_t i = 0; i < record.Answers.size(); ++i) {
        // Each record holds the answers from question QuestionBase on: at base 20, slot 3 takes
        // code 23 of the test. Slots past the rescored codes stay as saved.
        const std::size_t at = static_cast<std::size_t>(record.QuestionBase) + i;
        if (at < change.rescored.codes.size())
          record.Answers[i] = static_cast<std::uint8_t>(change.rescored.codes[at]);
      }
      std::optional<students::DetailsBytes> entry;
      // An entry is packed only for a record the details file already covers.
      if (newDetails && recNo < detailEntries) entry = students::PackDetails(*newDetails, record);
      rewrites.push_back({recNo, record, entry});
    }
    if (newDetails) versions.push_back(change.rescored.version);
  }
  // Every response record of a changed test, and each of its entries, is announced before anything
  // is written.
  for (const Rewrite& r : rewrites) {
    tx.WillWrite(responses, r.recNo, 1);
    if (r.entry) tx.WillWrite(details, r.recNo, 1);
  }
  students::VersionAppend versionAppend;
  // The version append is announced and written before the details entries and response records
  // are written.
  versionAppend.Announce(tx, live, versions);
  versionAppend.Write();
  for (const Rewrite& r : rewrites) {
    if (!r.entry) continue;
    details.Seek(r.recNo);
    details.Write(r.entry->data());
  }
  // The response records are written last, and the files are closed before the commit.
  for (const Rewrite& r : rewrites) students::WriteResponseRecord(responses, r.recNo, r.record);
  if (withDetails) details.Close();
  responses.Close();
  tx.Commit();
}

// The plan of request, read; none once result tells why.
std::optional<Plan> Read(platform::FileSystem& disk, const RegradeRequest& request, const fs::path& dataDir,
                         RegradeResult& result) {
  {
    platform::FileSystem look(dataDir.string(), disk);
    if (const auto problem = course::DataDirProblem(look)) {
      result.status = RegradeStatus::kNoDataDirectory;
      result.message = *problem;
      return std::nullopt;
    }
  }
  Plan plan;
  if (const auto problem = MakePlan(dataDir.string(), plan, result.warnings)) {
    result.status = RegradeStatus::kNoDataDirectory;
    result.message = *problem;
    return std::nullopt;
  }
  // The preview is summarised even when the check below refuses, but TellRegrade prints the
  // sections only for kPreviewed and kRegraded.
  result.preview = Summarise(plan);
  result.status = plan.changes.empty() ? RegradeStatus::kNothingToRegrade : RegradeStatus::kPreviewed;
  // When the request carries the count a preview was made at and the directory's count has since
  // moved on, an apply with something to write is refused. A dry run, or a plan with nothing to
  // change, still reports normally.
  if (request.previewedChangeCount && *request.previewedChangeCount != plan.count && !plan.changes.empty() &&
      !request.dryRun) {
    result.status = RegradeStatus::kChangedMeanwhile;
    return std::nullopt;
  }
  return plan;
}

}  // namespace

int RegradeResult::ExitCode() const {
  // The three successes give kExitOk, a busy or changed directory gives kExitProblems, and a
  // missing directory or an I/O error gives kExitDataError.
  switch (status) {
    case RegradeStatus::kNothingToRegrade:
    case RegradeStatus::kPreviewed:
    case RegradeStatus::kRegraded: return course::kExitOk;
    case RegradeStatus::kInUse:
    case RegradeStatus::kChangedMeanwhile: return course::kExitProblems;
    case RegradeStatus::kNoDataDirectory:
    case RegradeStatus::kIoError: return course::kExitDataError;
  }
  // Reached only by a value outside the enumerators.
  return course::kExitDataError;
}

RegradeResult PreviewRegrade(platform::FileSystem& disk, const RegradeRequest& request) {
  RegradeResult result;
  try {
    // The plan is dropped and only result is kept; kChangedMeanwhile can still come back when the
    // request carries an older previewed count and is not a dry run.
    Read(disk, request, course::HostPath(disk, request.dataDir), result);
  } catch (const platform::IoError& e) {
    result.status = RegradeStatus::kIoError;
    result.message = e.Report();
  }
  return result;
}

RegradeResult ApplyRegrade(platform::FileSystem& disk, const RegradeRequest& request) {
  const fs::path dataDir = course::HostPath(disk, request.dataDir);
  RegradeResult result;
  try {
    std::optional<Plan> plan = Read(disk, request, dataDir, result);
    // A refusal, nothing to regrade or a dry run returns what reading found without claiming the
    // directory.
    if (!plan || plan->changes.empty() || request.dryRun) return result;
    course::Diagnostics diag;
    course::CourseSwap swap(dataDir.string(), disk);
    // The claim gets the change count read with the plan; when it answers kInUse or kChanged,
    // nothing is written.
    const course::CourseSwap::TransactionClaim claim =
        swap.ClaimForTransaction(request.dataDir, plan->count, diag, kTool);
    if (claim == course::CourseSwap::TransactionClaim::kInUse) {
      result.status = RegradeStatus::kInUse;
      result.inUse = diag.inUse;
      result.message = diag.errors.front().message;
      return result;
    }
    if (claim == course::CourseSwap::TransactionClaim::kChanged) {
      result.status = RegradeStatus::kChangedMeanwhile;
      return result;
    }
    Write(swap, *plan);
    result.status = RegradeStatus::kRegraded;
  } catch (const platform::IoError& e) {
    result.status = RegradeStatus::kIoError;
    result.message = e.Report();
  }
  return result;
}

void TellRegrade(const RegradeResult& result, const std::string& dataDir, std::ostream& out,
                 std::ostream& err) {
  // The warnings from reading go to err first, whatever the status.
  err << result.warnings;
  // A refusal or a failure prints no result: only the preview that was
  // shown or applied is told.
  const bool told = result.status == RegradeStatus::kPreviewed || result.status == RegradeStatus::kRegraded;
  for (const SectionRegrade& s : told ? result.preview.sections : std::vector<SectionRegrade>{}) {
    std::string most;
    for (std::size_t i = 0; i < s.mostAffected.size(); ++i)
      most += (i == 0 ? "" : ", ") + s.mostAffected[i].name + " " +
              results_export::Decimal(s.mostAffected[i].before, 1) + " % -> " +
              results_export::Decimal(s.mostAffected[i].after, 1) + " %";
    // A section is named by its title with the key in brackets, or by its key alone when it has no
    // title.
    out << kTool << ": " << (s.sectionTitle.empty() ? s.key : s.sectionTitle + " (" + s.key + ")") << ": "
        << s.changed << " of " << s.tests << (s.tests == 1 ? " test changes" : " tests change")
        << ", on average " << Signed(s.averageChange) << " points; most affected: " << most << '\n';
  }
  switch (result.status) {
    case RegradeStatus::kNothingToRegrade:
      out << kTool << ": every saved test scores by today's keys as it was saved; nothing to regrade\n";
      break;
    case RegradeStatus::kPreviewed: out << kTool << ": dry run: nothing was written\n"; break;
    case RegradeStatus::kRegraded:
      out << kTool << ": regraded " << result.preview.changedTests
          << (result.preview.changedTests == 1 ? " test" : " tests") << " in " << dataDir << '\n';
      break;
    case RegradeStatus::kInUse: err << kTool << ": " << result.message << '\n'; break;
    case RegradeStatus::kChangedMeanwhile:
      err << kTool << ": " << dataDir
          << " changed while it was read; run qeb-class regrade again (nothing was changed)\n";
      break;
    case RegradeStatus::kNoDataDirectory:
      err << kTool << ": " << dataDir << ": " << result.message << '\n';
      break;
    case RegradeStatus::kIoError:
      err << kTool << ": " << result.message
          << " (the saved tests keep their old scores, or all have the new ones)\n";
      break;
  }
}

int RegradeClass(platform::FileSystem& disk, const RegradeRequest& request, std::ostream& out,
                 std::ostream& err) {
  // ApplyRegrade also serves a dry run, which stops after reading and is told as a preview.
  const RegradeResult result = ApplyRegrade(disk, request);
  TellRegrade(result, request.dataDir, out, err);
  return result.ExitCode();
}

}  // namespace qeb::class_tool
