/*
 * Compares a data directory's saved tests with a newly built course. Read loads the class results
 * and, for each section that someone was tested on, its questions before the build.
 * SummariseRebuild then opens the built directory and rereads each such section's questions there.
 * SectionChanges describes the differences in one line per section: added, removed and moved
 * questions, changed keys with how many saved answers each touches, and changed choices or
 * wording.
 */
#include "rebuild_report.h"

#include <algorithm>
#include <map>

#include "platform/io_error.h"
#include "results_export/answer_follow.h"
#include "results_export/results_reader.h"
#include "shared/data_dir.h"

namespace qeb::rebuild {

namespace {

using results_export::SectionQuestions;

// Count(1, "key changed", "keys changed") gives "1 key changed"; 0 and 2 take the plural.
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The sections of the directory that have saved tests, with their questions.
SavedSections Read(const platform::FileSystem& disk, const std::string& dataDir, std::ostream* warnings) {
  SavedSections saved;
  course::DataDir data(disk, dataDir);
  try {
    // A true result from OpenDataDir ends the read with nothing.
    if (course::OpenDataDir(data, warnings)) return saved;
    saved.results = results_export::ReadClassResults(data);
    saved.questions.resize(saved.results.sections.size());
    // Questions are fetched only for sections that some saved test names; the other sections keep
    // a default entry in questions.
    std::vector<bool> tested(saved.results.sections.size(), false);
    for (const auto& student : saved.results.students)
      for (const auto& test : student.tests) tested[test.section] = true;
    for (std::size_t s = 0; s < saved.results.sections.size(); ++s)
      if (tested[s])
        saved.questions[s] = results_export::ReadSectionQuestions(data.db, saved.results.sections[s]);
  } catch (const platform::IoError&) {
    // Any I/O failure discards everything read so far, so a half-read directory is treated like an
    // unreadable one.
    return SavedSections{};
  }
  return saved;
}

std::string ChoiceText(const results_export::CourseQuestion& q, char letter) {
  const auto index = static_cast<std::size_t>(letter - 'A');
  // 'C' picks choices[2]; a letter past the choices, or below 'A' (which wraps to a huge index),
  // gives no text.
  return index < q.choices.size() ? " \"" + q.choices[index] + "\"" : "";
}

// The changes of one section (none when nothing a saved answer depends on
// changed), and whether a key changed: only that scores an answer otherwise.
struct Changes {
  std::string line;
  bool keys = false;
};

Changes SectionChanges(const SavedSections& before, std::size_t s, const SectionQuestions& after) {
  const SectionQuestions& old = before.questions[s];
  // Unfetched questions on either side, or equal version fingerprints, mean there is nothing to
  // report.
  if (!old.fetched || !after.fetched || old.versionFingerprint == after.versionFingerprint) return {};
  const std::vector<int> to = results_export::MatchPositions(old.version, after.version);
  std::vector<bool> kept(after.version.questions.size(), false);
  std::size_t removed = 0, reordered = 0, rechoiced = 0, reworded = 0, moved = 0;
  std::vector<std::string> keys;
  // moved counts a question whose new position lies below the highest new position seen so far: to
  // = {1, 0, 2} gives one moved question.
  int lastTo = -1;
  for (std::size_t p = 0; p < to.size(); ++p) {
    if (to[p] < 0) {
      ++removed;
      continue;
    }
    const auto q = static_cast<std::size_t>(to[p]);
    kept[q] = true;
    if (to[p] < lastTo) ++moved;
    lastTo = std::max(lastTo, to[p]);
    const students::QuestionVersion& was = old.version.questions[p];
    const students::QuestionVersion& is = after.version.questions[q];
    if (was.stem != is.stem) ++reworded;
    if (results_export::KeyChoice(was) != results_export::KeyChoice(is)) {
      // Counts the saved tests of this section that took this question; FollowTest runs against
      // the old questions, so its answers are indexed by the old position p.
      int answered = 0;
      for (const auto& student : before.results.students)
        for (const auto& test : student.tests)
          if (test.section == s &&
              results_export::FollowTest(test, old, before.results.versions).answers[p].taken)
            ++answered;
      const auto& oldQ = old.questions[p];
      const auto& newQ = after.questions[q];
      std::string change = newQ.key + ": " + std::string(1, was.answer ? was.answer : '?') + " -> " +
                           std::string(1, is.answer ? is.answer : '?');
      // A key change was found, so equal letters mean the letter stayed while its choice changed,
      // and the choice texts are added to show it. Both letters being 0 cannot reach here, because
      // both key choices would then be 0.
      if (was.answer == is.answer)
        change = newQ.key + ": " + std::string(1, was.answer) + ChoiceText(oldQ, was.answer) + " -> " +
                 std::string(1, is.answer) + ChoiceText(newQ, is.answer);
      keys.push_back(change + ", answered in " +
                     Count(static_cast<std::size_t>(answered), "saved test", "saved tests"));
    }
    if (was.choices != is.choices) {
      std::vector<std::uint32_t> a = was.choices, b = is.choices;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      // Sorted fingerprints that are equal mean the same choices in a new order; otherwise a
      // choice was added, dropped or changed.
      ++(a == b ? reordered : rechoiced);
    }
  }
  // New positions that no old question matched are the added ones.
  const auto added = static_cast<std::size_t>(std::count(kept.begin(), kept.end(), false));
  std::vector<std::string> parts;
  if (added > 0) parts.push_back(Count(added, "question added", "questions added"));
  if (removed > 0) parts.push_back(Count(removed, "question removed", "questions removed"));
  if (moved > 0) parts.push_back(Count(moved, "question moved", "questions moved"));
  if (!keys.empty()) {
    std::string list;
    for (const std::string& k : keys) list += (list.empty() ? "" : "; ") + k;
    parts.push_back(Count(keys.size(), "key changed", "keys changed") + " (" + list + ")");
  }
  if (reordered > 0)
    parts.push_back(Count(reordered, "question's choices reordered", "questions' choices reordered"));
  if (rechoiced > 0)
    parts.push_back(Count(rechoiced, "question's choices changed", "questions' choices changed"));
  if (reworded > 0) parts.push_back(Count(reworded, "question reworded", "questions reworded"));
  // Nothing a saved answer depends on changed (a question only got a name,
  // say): nothing to tell.
  if (parts.empty()) return {};
  Changes changes;
  for (const std::string& part : parts) changes.line += (changes.line.empty() ? "" : ", ") + part;
  changes.keys = !keys.empty();
  return changes;
}

}  // namespace

SavedSections ReadSavedSections(const platform::FileSystem& disk, const std::string& dataDir,
                                std::ostream* warnings) {
  return Read(disk, dataDir, warnings);
}

std::string SectionRebuild::Line() const {
  return title + ": " + changes +
         (keysChanged ? "; saved tests keep their scores; `qeb-class regrade` rescores them (try `--dry-run`)"
                      : "; saved tests keep their scores");
}

RebuildSummary SummariseRebuild(const SavedSections& before, const platform::FileSystem& built) {
  RebuildSummary summary;
  // With no saved students there is nothing to summarise, and the built directory is never opened.
  if (before.results.students.empty()) return summary;
  // The built files are read as a data directory at the file system's current directory.
  course::DataDir data(built, built.CurrentDirectory());
  try {
    if (course::OpenDataDir(data)) return summary;
    for (std::size_t s = 0; s < before.questions.size(); ++s) {
      const results_export::Section& section = before.results.sections[s];
      if (!before.questions[s].fetched) continue;
      results_export::Section now = section;
      // The copy of the section is marked as on disk so that its questions are read from the new
      // database.
      now.onDisk = true;
      const SectionQuestions after = results_export::ReadSectionQuestions(data.db, now);
      const Changes changes = SectionChanges(before, s, after);
      if (changes.line.empty()) continue;
      summary.sections.push_back({section.key,
                                  section.sectionTitle.empty() ? section.key : section.sectionTitle,
                                  changes.line, changes.keys});
    }
  } catch (const platform::IoError&) {
  }
  // After an I/O failure, the sections summarised before it are still returned.
  return summary;
}

}  // namespace qeb::rebuild
