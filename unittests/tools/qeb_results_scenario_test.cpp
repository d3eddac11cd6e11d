// qeb-results on the files that whole runs of the program leave behind:
// two students, two sections, one of them of seventy questions (two
// response records a test).
#include <gtest/gtest.h>

#include <string>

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

void RunProgramOn(const ScratchDir& data, int draws, const std::string& script) {
  ProgramRun run(data.path(), data.path());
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
      "<SNAP:w> ann<CR>lee<CR>y<CR><CR><CR>a<CR>a<CR>b<CR>c<CR><CR>b<CR>" + Repeat("a<CR>", 70) + kLeave);
  // BOB ROY: three capitals, the first wrong.
  RunProgramOn(data, 0, "<SNAP:w> bob<CR>roy<CR>y<CR><CR><CR>a<CR>b<CR>b<CR>c<CR>" + kLeave);

  ScratchDir scratch;
  const support::ToolRun csv = support::RunTool("qeb-results", scratch, {data.path()});
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "Last name,First name,Test,Section,Section key,Attempt,Answered,Correct,Percentage\r\n"
            "LEE,ANN,Quiz,Three capitals,c1,1,3,3,100\r\n"
            "LEE,ANN,Quiz,Seventy questions,c2,1,70,70,100\r\n"
            "ROY,BOB,Quiz,Three capitals,c1,1,3,2,66\r\n");
  const support::ToolRun summary = support::RunTool("qeb-results", scratch, {"summary", data.path()});
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_NE(summary.out.find("Three capitals"), std::string::npos) << summary.out;
}

}  // namespace
}  // namespace qeb
