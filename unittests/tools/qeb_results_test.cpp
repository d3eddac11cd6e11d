// qeb-results: the counting of a saved test, the export formats, and the
// binary on small classes built with the program's own record packing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "results_export/answer_count.h"
#include "results_export/results_commands.h"
#include "results_export/results_reader.h"
#include "results_export/text_escape.h"
#include "shared/data_dir.h"
#include "support/bank_builder.h"
#include "support/class_builder.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"

namespace qeb::results_export {
namespace {

namespace fs = std::filesystem;

// Two tests: an algebra test whose second chapter item has no title line,
// and a geometry test; titles hold commas, quotes, markup and a code page
// 437 letter, and a question's text markup.
support::DataSetPlan Course() {
  support::DataSetPlan plan;
  plan.words = {"THE"};
  plan.banks.push_back(
      support::BankPlan{1,
                        "alg.bnk",
                        {{"balg", "#balg\nAlgebra, \"Basics\"\nc1\nc2\n"},
                         {"c1", "#lin\nLinear equations\nheader\n"},
                         {"c2", "#quad\n"},
                         {"lin", "#lin\nLinear equations\n\nl1\nl2\nl3\nl4\n"},
                         {"quad", "#quad\n\n\nl1\n"},
                         {"l1", "#l1\nA\n\n<script>alert(1)</script> x + 1 = 2\n\nA. 1\nB. 2\n"},
                         {"l2", "#l2\nB\n\n2x = 4\n\nA. 1\nB. 2\n"},
                         {"l3", "#l3\nA\n\nx - 1 = 0\n\nA. 1\nB. 2\n"},
                         {"l4", "#l4\nA\n\nx = 1\n\nA. 1\nB. 2\n"}},
                        {}});
  plan.banks.push_back(support::BankPlan{2,
                                         "geo.bnk",
                                         {{"bgeo", "#bgeo\nGeometry <&>\nc3\n"},
                                          {"c3", "#ang\nCaf\x82 angles\nheader\n"},
                                          {"ang", "#ang\nCaf\x82 angles\n\nl3\n"}},
                                         {}});
  return plan;
}

// ANN takes another section between two tests of one; BOB's first test has
// 70 questions (two records); CAROL's name comes from a foreign program
// with a comma and quotes, and one of her sections is no longer on the
// disk; DAN has saved nothing.
std::vector<support::StudentPlan> Class() {
  return {
      {"ANN LEE", std::nullopt, {{"lin", "12A"}, {"ang", "1"}, {"lin", "1111"}}},
      {"BOB O'NEIL", std::nullopt, {{"lin", std::string(68, '1') + "AS"}, {"lin", "::"}}},
      {"CAROL KING", "KING, \"JR\"/CAROL", {{"gone", "A1"}, {"quad", "S"}}},
      {"DAN WU", std::nullopt, {}},
  };
}

const std::string kHeader =
    "Last name,First name,Test,Section,Section key,Attempt,Answered,Correct,Percentage,Started,Saved,Minutes,"
    "Account\r\n";
const std::vector<std::string> kAnnRows = {
    "LEE,ANN,\"Algebra, \"\"Basics\"\"\",Linear equations,lin,1,3,2,66,,,,\r\n",
    "LEE,ANN,Geometry <&>,Caf\u00e9 angles,ang,1,1,1,100,,,,\r\n",
    "LEE,ANN,\"Algebra, \"\"Basics\"\"\",Linear equations,lin,2,4,4,100,,,,\r\n",
};
const std::vector<std::string> kBobRows = {
    "O'NEIL,BOB,\"Algebra, \"\"Basics\"\"\",Linear equations,lin,1,70,68,97,,,,\r\n",
    "O'NEIL,BOB,\"Algebra, \"\"Basics\"\"\",Linear equations,lin,2,2,2,100,,,,\r\n",
};
const std::vector<std::string> kCarolRows = {
    "\"KING, \"\"JR\"\"\",CAROL,,,gone,1,2,1,50,,,,\r\n",
    "\"KING, \"\"JR\"\"\",CAROL,\"Algebra, \"\"Basics\"\"\",Unknown Chapter,quad,1,1,0,0,,,,\r\n",
};

std::string Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::string text;
  for (const auto& part : parts)
    for (const std::string& row : part) text += row;
  return text;
}

class QebResults : public ::testing::Test {
 protected:
  support::ScratchDir scratch;
  std::string data;
  support::WrittenChains chains;
  void SetUp() override {
    scratch.MakeDir("data");
    data = scratch.PathOf("data");
    support::WriteDataSet(data, Course());
  }
  void WriteClass() { chains = support::WriteClass(data, Class()); }
  support::ToolRun Run(const std::vector<std::string>& args) {
    return support::RunTool("qeb-results", scratch, args);
  }
};

TEST(AnswerCount, CountsAsTheSectionReportDoes) {
  struct Case {
    std::string codes;
    int answered;
    int correct;
    std::optional<int> percentage;
  };
  const std::vector<Case> cases = {
      {"", 0, 0, std::nullopt},
      {"1234", 4, 4, 100},
      {"AB12", 4, 2, 50},
      {":J", 2, 1, 50},
      {"S1", 2, 1, 50},
      {" 1 A ", 2, 1, 50},
      {"12A", 3, 2, 66},
      {"9:0@", 4, 2, 50},
      {std::string(66, 'S'), 66, 0, 0},
      {std::string(66, ':'), 66, 66, 100},
  };
  for (const Case& c : cases) {
    students::ResponseRecord record;
    std::copy(c.codes.begin(), c.codes.end(), record.Answers.begin());
    AnswerCount count;
    AddAnswers(count, record);
    EXPECT_EQ(count.answered, c.answered) << '"' << c.codes << '"';
    EXPECT_EQ(count.correct, c.correct) << '"' << c.codes << '"';
    EXPECT_EQ(Percentage(count), c.percentage) << '"' << c.codes << '"';
  }
}

TEST(TextEscape, QuotesEveryFormat) {
  struct Case {
    std::string text, csv, json, html;
  };
  const std::vector<Case> cases = {
      {"plain", "plain", "\"plain\"", "plain"},
      {"a,b", "\"a,b\"", "\"a,b\"", "a,b"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\"", "say &quot;hi&quot;"},
      {"two\nlines\r", "\"two\nlines\r\"", "\"two\\nlines\\r\"", "two\nlines\r"},
      {"back\\slash\x01", "back\\slash\x01", "\"back\\\\slash\\u0001\"", "back\\slash\x01"},
      {"<b>O'Neil & co</b>", "<b>O'Neil & co</b>", "\"<b>O'Neil & co</b>\"",
       "&lt;b&gt;O&#39;Neil &amp; co&lt;/b&gt;"},
      {"=SUM(A1:A9)", "'=SUM(A1:A9)", "\"=SUM(A1:A9)\"", "=SUM(A1:A9)"},
      {"-1+2,3", "\"'-1+2,3\"", "\"-1+2,3\"", "-1+2,3"},
      {"@cmd", "'@cmd", "\"@cmd\"", "@cmd"},
      {"caf\u00e9", "caf\u00e9", "\"caf\u00e9\"", "caf\u00e9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CsvField(c.text), c.csv) << c.text;
    EXPECT_EQ(JsonString(c.text), c.json) << c.text;
    EXPECT_EQ(HtmlText(c.text), c.html) << c.text;
  }
}

TEST_F(QebResults, ExportsOneRowPerSavedTestInChainOrder) {
  WriteClass();
  const support::ToolRun r = Run({data});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kHeader + Joined({kAnnRows, kBobRows, kCarolRows}));
}

// Names come from "LAST/FIRST"; a record another program wrote without
// that field still gets both from the sign-on name.
TEST_F(QebResults, SplitsTheStoredNames) {
  struct Case {
    std::string name;
    std::string lastFirst;
    std::string csvNames;
  };
  const std::vector<Case> cases = {
      {"ANN LEE", "LEE/ANN", "LEE,ANN"},
      {"ANN LEE", "VAN DYKE/ANN MARIE", "VAN DYKE,ANN MARIE"},
      {"ANN LEE", "LEE", "LEE,"},
      {"ANN LEE", "", "LEE,ANN"},
      {"CHER", "", "CHER,"},
  };
  for (const Case& c : cases) {
    support::WriteClass(data, {{c.name, c.lastFirst, {{"ang", "1"}}}});
    const support::ToolRun r = Run({data});
    EXPECT_EQ(r.exitCode, 0) << c.lastFirst << r.err;
    EXPECT_EQ(r.out, kHeader + c.csvNames + ",Geometry <&>,Caf\u00e9 angles,ang,1,1,1,100,,,,\r\n")
        << c.lastFirst;
  }
}

TEST_F(QebResults, ExportsTheSameRowsAsJson) {
  WriteClass();
  const support::ToolRun r = Run({"--format", "json", "--student", "carol king", data});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "[\n"
      "  {\"lastName\": \"KING, \\\"JR\\\"\", \"firstName\": \"CAROL\", \"test\": \"\", \"section\": \"\", "
      "\"sectionKey\": \"gone\", \"attempt\": 1, \"answered\": 2, \"correct\": 1, \"percentage\": 50, "
      "\"started\": null, "
      "\"saved\": null, \"minutes\": null, \"account\": null},\n"
      "  {\"lastName\": \"KING, \\\"JR\\\"\", \"firstName\": \"CAROL\", \"test\": \"Algebra, "
      "\\\"Basics\\\"\", "
      "\"section\": \"Unknown Chapter\", \"sectionKey\": \"quad\", \"attempt\": 1, \"answered\": 1, "
      "\"correct\": 0, \"percentage\": 0, \"started\": null, \"saved\": null, \"minutes\": null, "
      "\"account\": null}\n"
      "]\n");
  const support::ToolRun none = Run({"--format", "json", "--student", "DAN WU", data});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "[\n]\n");
}

// A student is found as sign-on finds one: the exact name in the key file,
// whatever the case and blanks typed.
TEST_F(QebResults, ExportsOneStudent) {
  WriteClass();
  struct Case {
    std::string name;
    int exitCode;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"ann lee", 0, kHeader + Joined({kAnnRows})},
      {"  Ann   LEE ", 0, kHeader + Joined({kAnnRows})},
      {"BOB O'NEIL", 0, kHeader + Joined({kBobRows})},
      {"DAN WU", 0, kHeader},
      {"ANN LE", 1, ""},
      {"ANN LEES", 1, ""},
      {"NOBODY", 1, ""},
  };
  for (const Case& c : cases) {
    const support::ToolRun r = Run({"--student", c.name, data});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    if (c.exitCode != 0) {
      EXPECT_NE(r.err.find("no student"), std::string::npos) << c.name << r.err;
    }
  }
}

// The mean is of the scores as saved, not of the percentages cut to whole
// numbers: lin's 2 of 3, 4 of 4, 68 of 70 and 2 of 2 make 91.0 (the cut
// 66, 100, 97 and 100 would make 90.8).
TEST_F(QebResults, SummarisesEachSection) {
  WriteClass();
  const support::ToolRun r = Run({"summary", data});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Test               Section           Section key  Students  Tests  Mean %  Best %\n"
            "Algebra, \"Basics\"  Linear equations  lin                 2      4    91.0     100\n"
            "Algebra, \"Basics\"  Unknown Chapter   quad                1      1     0.0       0\n"
            "Geometry <&>       Caf\u00e9 angles       ang                 1      1   100.0     100\n"
            "                                     gone                1      1    50.0      50\n"
            "\n"
            "student file: 4 of 32,767 records, 0 %\n"
            "response file: 8 of 32,767 records, 0 %\n");
  EXPECT_EQ(r.err, "");
}

// How full the students' files are, exact where it counts: the warning
// comes at 80 % (26,214 records; one fewer is 79 %) and 100 % means full.
// It goes to stderr and leaves the exit code alone; the class report's
// header shows the same line.
TEST_F(QebResults, TellsHowFullTheFilesAreAndWarnsFromEightyPercent) {
  struct Case {
    std::int32_t students, responses;  // records; -1: no file
    std::string studentLine, responseLine;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {-1, -1, "student file: 0 of 32,767 records, 0 %", "response file: 0 of 32,767 records, 0 %", {}},
      {0,
       26213,
       "student file: 0 of 32,767 records, 0 %",
       "response file: 26,213 of 32,767 records, 79 %",
       {}},
      {0,
       26214,
       "student file: 0 of 32,767 records, 0 %",
       "response file: 26,214 of 32,767 records, 80 %",
       {"qeb-results: warning: the response file is 80 % full (26,214 of 32,767 records); when it is full no "
        "test can be saved; archive the saved tests with qeb-class archive to make room\n"}},
      {32767,
       32767,
       "student file: 32,767 of 32,767 records, 100 %",
       "response file: 32,767 of 32,767 records, 100 %",
       {"qeb-results: warning: the student file is 100 % full (32,767 of 32,767 records); no new student can "
        "be added; give new students a data directory of their own\n",
        "qeb-results: warning: the response file is 100 % full (32,767 of 32,767 records); no test can be "
        "saved; archive the saved tests with qeb-class archive to make room\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.responseLine);
    fs::remove(scratch.PathOf("data/QEB~STU.DAT"));
    fs::remove(scratch.PathOf("data/QEB~RSP.DAT"));
    // Records without a name or a chain: nobody's tests, only their count matters here.
    if (c.students >= 0)
      scratch.WriteFile("data/QEB~STU.DAT", std::string(static_cast<std::size_t>(c.students) * 58, '\0'));
    if (c.responses >= 0)
      scratch.WriteFile("data/QEB~RSP.DAT", std::string(static_cast<std::size_t>(c.responses) * 98, '\0'));
    const support::ToolRun summary = Run({"summary", data});
    const std::string fill = c.studentLine + "\n" + c.responseLine + "\n";
    ASSERT_GE(summary.out.size(), fill.size());
    EXPECT_EQ(summary.out.substr(summary.out.size() - fill.size()), fill);
    std::string warnings;
    for (const std::string& w : c.warnings) warnings += w;
    // Nameless student records are reported as problems; the warnings come first.
    EXPECT_EQ(summary.err.substr(0, warnings.size()), warnings);
    EXPECT_EQ(summary.exitCode, c.students > 0 ? 1 : 0);

    const support::ToolRun report = Run({"report", data, "-o", scratch.PathOf("class.html")});
    EXPECT_EQ(report.exitCode, c.students > 0 ? 1 : 0);
    EXPECT_NE(scratch.ReadFile("class.html").find(c.responseLine), std::string::npos);
  }
}

// Each damage stops the walk of that student's chain at the bad link; the
// tests read before it and the other students are still exported.
TEST_F(QebResults, ReportsADamagedChainAndExportsTheRest) {
  struct Case {
    const char* name;
    std::size_t student;
    std::size_t link;  // which record of the student's chain gets the bad link
    std::int16_t next;
    std::string problem;
    std::string rows;  // the damaged student's rows
  };
  const std::vector<Case> cases = {
      {"past the end", 0, 0, 99, "ANN LEE: damaged response chain: record 0 links to record 99, past the end",
       kAnnRows[0]},
      {"negative link", 1, 0, -5, "BOB O'NEIL: damaged response chain: record 1 links to record -5",
       "O'NEIL,BOB,\"Algebra, \"\"Basics\"\"\",Linear equations,lin,1,66,66,100,,,,\r\n"},
      {"loop", 2, 1, 3, "CAROL KING: damaged response chain: record 6 links to record 3 again, a loop",
       Joined({kCarolRows})},
      {"link to itself", 0, 2, 7, "ANN LEE: damaged response chain: record 7 links to record 7 again",
       Joined({kAnnRows})},
  };
  for (const Case& c : cases) {
    WriteClass();
    support::SetNextRecord(data, chains[c.student][c.link], c.next);
    const support::ToolRun r = Run({data});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_NE(r.err.find(c.problem), std::string::npos) << c.name << ": " << r.err;
    std::vector<std::vector<std::string>> expected = {kAnnRows, kBobRows, kCarolRows};
    expected[c.student] = {c.rows};
    EXPECT_EQ(r.out, kHeader + Joined({expected[0], expected[1], expected[2]})) << c.name;
  }
}

TEST_F(QebResults, MissingStudentOrResponseFileMeansNoResults) {
  const support::ToolRun none = Run({data});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, kHeader);
  EXPECT_FALSE(scratch.Exists("data/QEB~STU.DAT"));
  EXPECT_FALSE(scratch.Exists("data/QEB~RSP.DAT"));

  WriteClass();
  fs::remove(scratch.PathOf("data/QEB~RSP.DAT"));
  const support::ToolRun noResponses = Run({data});
  EXPECT_EQ(noResponses.exitCode, 0) << noResponses.err;
  EXPECT_EQ(noResponses.out, kHeader);
  EXPECT_FALSE(scratch.Exists("data/QEB~RSP.DAT"));
}

// Every file of a directory with its bytes.
std::vector<std::pair<std::string, std::string>> Snapshot(const support::ScratchDir& scratch,
                                                          const std::string& sub) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(scratch.PathOf(sub))) {
    const std::string name = entry.path().filename().string();
    files.emplace_back(name, scratch.ReadFile(sub + "/" + name));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(QebResults, ReadsAWriteProtectedDirectoryAndChangesNothing) {
  WriteClass();
  const auto before = Snapshot(scratch, "data");
  for (const auto& entry : fs::directory_iterator(data))
    fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  fs::permissions(data, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  for (const std::vector<std::string>& args : {std::vector<std::string>{data},
                                               {"summary", data},
                                               {"report", data, "-o", scratch.PathOf("r.html")}}) {
    const support::ToolRun r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << args.front() << r.err;
  }
  fs::permissions(data, fs::perms::owner_all);
  EXPECT_EQ(Snapshot(scratch, "data"), before);
}

// In the process: the data disk is write-protected, so any attempt to
// create or change a file would fail the read, and every read goes through
// the disk's fault hook.
TEST_F(QebResults, ReadsOnlyThroughTheWriteProtectedDisk) {
  course::DataDir empty(data);
  ASSERT_EQ(course::OpenDataDir(empty), std::nullopt);
  EXPECT_TRUE(ReadClassResults(empty).students.empty());
  EXPECT_FALSE(scratch.Exists("data/QEB~STU.DAT"));

  WriteClass();
  course::DataDir damaged(data);
  ASSERT_EQ(course::OpenDataDir(damaged), std::nullopt);
  damaged.fs.SetFaultHook([](const platform::FileOp& op) {
    return op.kind == platform::FileOpKind::kRead && op.name == "QEB~RSP.DAT" ? platform::kDiskReadError : 0;
  });
  EXPECT_THROW(ReadClassResults(damaged), platform::IoError);
}

TEST_F(QebResults, AnUnreadableResponseFileExitsWithThree) {
  WriteClass();
  fs::remove(scratch.PathOf("data/QEB~RSP.DAT"));
  scratch.MakeDir("data/QEB~RSP.DAT");  // there, but no file that can be read
  const support::ToolRun r = Run({data});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("QEB~RSP.DAT"), std::string::npos) << r.err;
}

TEST_F(QebResults, UsageErrors) {
  EXPECT_EQ(Run({}).exitCode, 2);
  EXPECT_EQ(Run({"--format", "xml", data}).exitCode, 2);
  EXPECT_EQ(Run({"summary"}).exitCode, 2);
  EXPECT_EQ(Run({"report", data}).exitCode, 2);
  EXPECT_EQ(Run({scratch.PathOf("nothing")}).exitCode, 3);
  // A window that ends before it begins.
  for (const std::string command : {"", "items", "summary"}) {
    std::vector<std::string> args = {"--since", "2026-05-02", "--until", "2026-05-01", data};
    if (!command.empty()) args.insert(args.begin(), command);
    const support::ToolRun window = Run(args);
    EXPECT_EQ(window.exitCode, 2) << command;
    EXPECT_NE(window.err.find("--since 2026-05-02 comes after --until 2026-05-01"), std::string::npos)
        << window.err;
  }
  const support::ToolRun help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("summary"), std::string::npos);
}

TEST_F(QebResults, ReportIsOneSafePageWithEverySectionAndStudent) {
  WriteClass();
  const std::string page = scratch.PathOf("out/class.html");
  scratch.MakeDir("out");
  const support::ToolRun r = Run({"report", data, "-o", page});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string html = scratch.ReadFile("out/class.html");
  for (const char* text :
       {"Algebra, &quot;Basics&quot; \u2014 Linear equations",
        "Algebra, &quot;Basics&quot; \u2014 Unknown Chapter",
        "Geometry &lt;&amp;&gt; \u2014 Caf\u00e9 angles", "Section gone (no longer on the data disk)",
        "LEE, ANN", "O&#39;NEIL, BOB", "KING, &quot;JR&quot;, CAROL", "<svg"})
    EXPECT_NE(html.find(text), std::string::npos) << text;
  // DAN has saved nothing: a name without tests is left out.
  EXPECT_EQ(html.find("WU, DAN"), std::string::npos);
  // A question's text is shown as text, in the section's Questions part.
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; x + 1 = 2"), std::string::npos);
  for (const char* text : {"<script", "http://", "https://", "Geometry <&>", "src=", "url("})
    EXPECT_EQ(html.find(text), std::string::npos) << text;
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  // The heading names the course by its directory and says when the page was made.
  EXPECT_NE(html.find("<h1>Class results: data</h1>"), std::string::npos);
  const std::regex made("<p class=\"muted\">" + data +
                        ", made 20[0-9]{2}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]; ");
  EXPECT_TRUE(std::regex_search(html, made)) << html.substr(0, 900);
}

TEST_F(QebResults, ReportGoesOnlyWhereItMay) {
  WriteClass();
  const auto before = Snapshot(scratch, "data");
  const support::ToolRun intoData = Run({"report", data, "-o", scratch.PathOf("data/report.html")});
  EXPECT_EQ(intoData.exitCode, 2);
  EXPECT_NE(intoData.err.find("data directory"), std::string::npos) << intoData.err;
  EXPECT_EQ(Snapshot(scratch, "data"), before);

  const support::ToolRun noDirectory = Run({"report", data, "-o", scratch.PathOf("missing/report.html")});
  EXPECT_EQ(noDirectory.exitCode, 3);
  EXPECT_NE(noDirectory.err.find("report.html"), std::string::npos) << noDirectory.err;
}

// A clock at a fixed time, for the report's heading.
struct FixedClock : platform::Clock {
  std::int64_t seconds = 1'780'000'000;  // 2026-05-28, 20:26 UTC
  platform::TimeOfDay Now() override { return {}; }
  std::int64_t UtcSeconds() override { return seconds; }
};

// The report's heading names the time it was made; a page made another
// minute, or in another zone, differs only there.
std::string WithoutMadeTime(const std::string& html) {
  return std::regex_replace(html, std::regex(", made [0-9-]+ [0-9:]+; "), ", made (a time); ");
}

// What a server calls serves the bytes the program writes: each command,
// called with the same options, gives the program's output, messages and
// exit code.
TEST_F(QebResults, EachCommandCalledAsALibraryGivesTheProgramsBytes) {
  WriteClass();
  using Call = std::function<int(platform::FileSystem&, std::ostream&, std::ostream&)>;
  struct Case {
    std::vector<std::string> args;
    Call call;
  };
  const ReadRequest all{data};
  const ReadRequest ann{data, "ann lee"};
  auto rows = [](ReadRequest read, RowsFormat format) -> Call {
    return [=](platform::FileSystem& disk, std::ostream& out, std::ostream& err) {
      return WriteRows(disk, {read, format}, out, err);
    };
  };
  auto items = [](ItemsRequest request) -> Call {
    return [=](platform::FileSystem& disk, std::ostream& out, std::ostream& err) {
      return WriteItems(disk, request, out, err);
    };
  };
  const std::string missing = scratch.PathOf("missing");
  const std::vector<Case> cases = {
      {{data}, rows(all, RowsFormat::kCsv)},
      {{"--format", "json", data}, rows(all, RowsFormat::kJson)},
      {{"--student", "ann lee", data}, rows(ann, RowsFormat::kCsv)},
      {{"--student", "nobody", data}, rows({data, "nobody"}, RowsFormat::kCsv)},
      {{"--since", "2001-01-01", "--until", "2001-01-02", "--format", "json", data},
       rows({data, "", "2001-01-01", "2001-01-02"}, RowsFormat::kJson)},
      {{"--since", "2001-01-02", "--until", "2001-01-01", data},
       rows({data, "", "2001-01-02", "2001-01-01"}, RowsFormat::kCsv)},
      {{missing}, rows({missing}, RowsFormat::kCsv)},
      {{"summary", data},
       [&](platform::FileSystem& disk, std::ostream& out, std::ostream& err) {
         return WriteSummary(disk, all, out, err);
       }},
      {{"items", data}, items({all})},
      {{"items", "--format", "json", "--attempts", "all", data},
       items({all, "", Attempts::kAll, ItemsFormat::kJson})},
      {{"items", "--format", "text", "--attempts", "last", data},
       items({all, "", Attempts::kLast, ItemsFormat::kText})},
      {{"items", "--section", "lin", "--student", "ann lee", data}, items({ann, "lin"})},
      {{"items", "--section", "nosuch", data}, items({all, "nosuch"})},
  };
  platform::FileSystem disk(scratch.path());
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& arg : c.args) command += " " + arg;
    SCOPED_TRACE("qeb-results" + command);
    const support::ToolRun program = support::RunTool("qeb-results", scratch, c.args);
    std::ostringstream out, err;
    EXPECT_EQ(c.call(disk, out, err), program.exitCode);
    EXPECT_EQ(out.str(), program.out);
    EXPECT_EQ(err.str(), program.err);
  }
  // A relative data directory starts at the disk's directory, not the process's.
  std::ostringstream relative, relativeErr;
  EXPECT_EQ(WriteRows(disk, {{"data"}}, relative, relativeErr), 0) << relativeErr.str();
  EXPECT_EQ(relative.str(), kHeader + Joined({kAnnRows, kBobRows, kCarolRows}));

  // The class report: the page the program writes into its file is the
  // page a server sends, but for the time it was made.
  scratch.MakeDir("out");
  const support::ToolRun program = support::RunTool(
      "qeb-results", scratch, {"report", "--attempts", "all", data, "-o", scratch.PathOf("out/class.html")});
  FixedClock clock;
  std::ostringstream page, err;
  EXPECT_EQ(WriteReport(disk, clock, {all, Attempts::kAll}, page, err), program.exitCode);
  EXPECT_EQ(err.str(), program.err);
  EXPECT_EQ(WithoutMadeTime(page.str()), WithoutMadeTime(scratch.ReadFile("out/class.html")));
  EXPECT_NE(page.str().find(", made 2026-05-"), std::string::npos) << "the heading's time is the clock's";
}

}  // namespace
}  // namespace qeb::results_export
