// qeb-results on the files that whole runs of the program leave behind:
// two students, two sections, one of them of seventy questions (two
// response records a test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "program/quiz_fixture.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"

namespace qeb {
namespace {

using support::ProgramRun;
using support::ScratchDir;

std::string Repeat(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

// From the results bar to the end of the run.
const std::string kLeave = "<ESC><CR><ESC><CR><ESC><CR><ESC><CR><ESC> ";

const std::int64_t kMay28 = 1'780'000'000;  // 2026-05-28 20:26:40 UTC

// The run's clock starts at utc and moves on five minutes at every reading:
// a test is started at one reading and saved at the next.
void RunProgramOn(const ScratchDir& data, int draws, const std::string& script, std::int64_t utc) {
  ProgramRun run(data.path(), data.path());
  run.hm.clock.utc = utc;
  run.hm.clock.utcStep = 300;
  for (int n : {3, draws}) program::KeepItemOrder(run.hm.random, n);
  const RunOutcome outcome = run.Run(script);
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  ASSERT_EQ(outcome.exitCode, 0);
}

TEST(QebResultsScenario, ExportsWhatTheProgramSaved) {
  ScratchDir data;
  program::WriteQuiz(data);
  // ANN LEE: three capitals all right, then the seventy questions all right.
  RunProgramOn(
      data, 70,
      "<SNAP:w> ann<CR>lee<CR>y<CR><CR><CR>a<CR>a<CR>b<CR>c<CR><CR>b<CR>" + Repeat("a<CR>", 70) + kLeave,
      kMay28);
  // BOB ROY, a day later: three capitals, the first wrong.
  RunProgramOn(data, 0, "<SNAP:w> bob<CR>roy<CR>y<CR><CR><CR>a<CR>b<CR>b<CR>c<CR>" + kLeave, kMay28 + 86400);

  // Times in the tools' zone, summer time (UTC+2); the headless program
  // runs under the account "pupil".
  ScratchDir scratch;
  const support::ToolRun csv = support::RunTool("qeb-results", scratch, {data.path()});
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "Last name,First name,Test,Section,Section key,Attempt,Answered,Correct,Percentage,Started,Saved,"
            "Minutes,Account\r\n"
            "LEE,ANN,Quiz,Three capitals,c1,1,3,3,100,2026-05-28 22:26,2026-05-28 22:31,5,pupil\r\n"
            "LEE,ANN,Quiz,Seventy questions,c2,1,70,70,100,2026-05-28 22:36,2026-05-28 22:41,5,pupil\r\n"
            "ROY,BOB,Quiz,Three capitals,c1,1,3,2,66,2026-05-29 22:26,2026-05-29 22:31,5,pupil\r\n");
  const support::ToolRun json =
      support::RunTool("qeb-results", scratch, {"--format", "json", "--student", "bob roy", data.path()});
  EXPECT_NE(
      json.out.find("\"started\": \"2026-05-29T22:26:40+02:00\", \"saved\": \"2026-05-29T22:31:40+02:00\", "
                    "\"minutes\": 5, \"account\": \"pupil\"}"),
      std::string::npos)
      << json.out;
  // The days a test was saved on, in local time, both bounds taken in.
  struct Window {
    std::vector<std::string> bounds;
    std::size_t rows;
  };
  for (const Window& w : std::vector<Window>{{{"--since", "2026-05-29"}, 1},
                                             {{"--until", "2026-05-28"}, 2},
                                             {{"--since", "2026-05-28", "--until", "2026-05-29"}, 3},
                                             {{"--since", "2026-05-30"}, 0}}) {
    std::vector<std::string> args = w.bounds;
    args.push_back(data.path());
    const support::ToolRun within = support::RunTool("qeb-results", scratch, args);
    EXPECT_EQ(within.exitCode, 0) << within.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(within.out.begin(), within.out.end(), '\n')), 1 + w.rows)
        << within.out;
  }
  const support::ToolRun summary = support::RunTool("qeb-results", scratch, {"summary", data.path()});
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_NE(summary.out.find("Three capitals"), std::string::npos) << summary.out;
}

}  // namespace
}  // namespace qeb
