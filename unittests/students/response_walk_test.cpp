/*
 * Checks two things. The first is how CountAnswers scores a response record's answer bytes. The
 * second is how WalkResponseChain follows NextRecord links through a response file, starting from
 * a first record number. Each walk case writes one record per link into a scratch file, so a
 * record's number is its position in the file. It then opens that file on a headless machine and
 * compares the record numbers handed to the callback, and the reported end, with the case.
 */
#include "students/response_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "student_bytes.h"
#include "support/scratch_dir.h"

namespace qeb::students {
namespace {

using testing::Bytes;

// Copies the answers byte by byte from Answers[0]; the rest keep their defaults. The string must
// not be longer than Answers.
ResponseRecord Record(std::int16_t next, std::string_view answers = {}) {
  ResponseRecord record;
  record.Name = "ANN LEE";
  record.SectionKey = "SEC1";
  record.NextRecord = next;
  for (std::size_t i = 0; i < answers.size(); ++i) record.Answers[i] = static_cast<std::uint8_t>(answers[i]);
  return record;
}

TEST(CountAnswers, BlanksAreUnansweredAndDigitsUpToColonAreRight) {
  const AnswerCounts counts = CountAnswers(Record(-1, "1A S:9J  "));
  EXPECT_EQ(counts.answered, 6);  // 1 A S : 9 J; a skipped question counts as answered
  EXPECT_EQ(counts.correct, 3);   // 1, : (a right J) and 9
}

struct WalkCase {
  const char* name;
  std::vector<std::int16_t> links;  // NextRecord of records 0, 1, 2, ...
  std::int16_t first;
  std::vector<std::int16_t> visited;
  ChainEnd end;
};

TEST(WalkResponseChain, StopsAtTheFirstBadLinkAfterWhatWasRead) {
  // With three records (0 to 2), "link past the file" goes 0, 1 and then 3, so it stops after 1. A
  // first of -1 ends at once, whatever the file holds.
  const std::vector<WalkCase> cases = {
      {"whole chain", {2, -1, 1}, 0, {0, 2, 1}, ChainEnd::kComplete},
      {"empty chain", {5}, -1, {}, ChainEnd::kComplete},
      {"link past the file", {1, 3, -1}, 0, {0, 1}, ChainEnd::kPastTheFile},
      {"first past the file", {-1}, 1, {}, ChainEnd::kPastTheFile},
      {"negative link", {1, -7}, 0, {0, 1}, ChainEnd::kBadLink},
      {"loop", {1, 2, 0}, 0, {0, 1, 2}, ChainEnd::kLoop},
      {"record linked to itself", {0}, 0, {0}, ChainEnd::kLoop},
  };
  for (const WalkCase& c : cases) {
    support::ScratchDir dir;
    std::string bytes;
    for (std::int16_t link : c.links) bytes += Bytes(Record(link));
    dir.WriteFile("QEB~RSP.DAT", bytes);
    platform::HeadlessMachine pc(dir.path());
    platform::RecordFile file;
    file.Assign(pc.machine.files, "QEB~RSP.DAT", kResponseRecordSize);
    file.Open();
    std::vector<std::int16_t> visited;
    // The callback only collects record numbers, so the order in which records are walked is what
    // gets compared.
    const ChainEnd end = WalkResponseChain(
        file, c.first, [&](std::int16_t recNo, const ResponseRecord&) { visited.push_back(recNo); });
    EXPECT_EQ(visited, c.visited) << c.name;
    EXPECT_EQ(end, c.end) << c.name;
    file.Close();
  }
}

}  // namespace
}  // namespace qeb::students
