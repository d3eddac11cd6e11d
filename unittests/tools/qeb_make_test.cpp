// qeb-make end to end: the sample course compiles, the program's own
// FetchItem reads every item back as written, builds are byte-identical,
// and a course exported with qeb-dump --source compiles to the same data.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "course/course_build.h"
#include "course/course_reader.h"
#include "course/course_writer.h"
#include "itemdb/item_db.h"
#include "itemdb/item_db_open.h"
#include "platform/io_error.h"
#include "shared/course_layout.h"
#include "shared/data_dir_reader.h"
#include "shared/whole_file.h"
#include "storage/directory_lock.h"
#include "students/first_use_files.h"
#include "support/programs_present.h"
#include "support/scratch_dir.h"
#include "support/stopped_machine.h"
#include "support/tool_run.h"

namespace qeb::course {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(QEB_SOURCE_DIR) + "/sample/course";

// Every file of a directory with its bytes (a working directory that a
// stopped build left inside is no file of the data).
std::map<std::string, std::string> Files(const support::ScratchDir& dir, const std::string& sub) {
  return dir.FilesIn(sub);
}

bool HasWorkDirectory(const std::string& path) {
  for (const auto& entry : fs::directory_iterator(path))
    if (entry.is_directory()) return true;
  return false;
}

void Build(const std::string& source, const std::string& out) {
  Diagnostics diag;
  BuildFigures figures;
  ASSERT_TRUE(BuildCourse(source, out, diag, figures))
      << (diag.errors.empty() ? "" : FormatDiagnostic(diag.errors[0], "error"));
}

struct OpenData {
  explicit OpenData(const std::string& dir) : files(dir), db(files, nodes) { itemdb::OpenItemDb(db); }
  ~OpenData() { itemdb::CloseItemDb(db); }
  std::vector<std::string> Fetch(const std::string& key, int* count = nullptr) {
    common::LineList lines = nullptr;
    int n = 0;
    itemdb::FetchItem(db, key, 0, lines, n);
    std::vector<std::string> out;
    for (common::LineNode* node = lines; node != nullptr; node = node->Next) out.push_back(node->Text);
    common::FreeLineList(nodes, lines);
    if (count) *count = n;
    return out;
  }
  platform::FileSystem files;
  common::NodePool nodes;
  itemdb::ItemDb db;
};

TEST(QebMake, SampleCourseReadsBackThroughFetchItem) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("data"));
  Diagnostics diag;
  const DataPlan plan = LayOutCourse(ReadCourseSource(kSample, diag), diag);
  ASSERT_TRUE(diag.errors.empty());
  ASSERT_GE(plan.banks.size(), 3u);

  OpenData data(dir.PathOf("data"));
  std::size_t items = 0;
  for (const BankPlan& bank : plan.banks)
    for (const Item& item : bank.items) {
      int count = 0;
      EXPECT_EQ(data.Fetch(item.key, &count), item.lines) << item.key;
      EXPECT_EQ(count, static_cast<int>(item.lines.size()) + 1) << item.key;  // the closing "#" line counts
      ++items;
    }
  EXPECT_GT(items, 50u);

  // The test list finds each test by its bank's key, as the program does.
  int tests = 0;
  for (common::LineNode* bank = data.db.banks.BankDirectory; bank != nullptr; bank = bank->Next, ++tests) {
    const std::vector<std::string> test = data.Fetch(itemdb::BankKey(bank->Text));
    ASSERT_GE(test.size(), 3u);
    EXPECT_EQ(test[0], "#" + itemdb::BankKey(bank->Text));
  }
  EXPECT_EQ(tests, 3);

  // One question written out by hand: its long first line is wrapped to 75
  // columns, and an empty row keeps the answer menu's start slot off the text.
  const std::vector<std::string> falls = data.Fetch("georivers-9");
  ASSERT_EQ(falls.size(), 10u);
  EXPECT_EQ(falls[1], "B");
  EXPECT_EQ(falls[3], "The Victoria Falls, known locally as \"the smoke that thunders\", are one of");
  EXPECT_EQ(falls[4], "the largest waterfalls in the world. On which river do they lie?");
  EXPECT_EQ(falls[5], "");
  EXPECT_EQ(falls[6], "A. The Congo");
  // The chapter item: key, title, header, then its question keys.
  const std::vector<std::string> chapter = data.Fetch("geocapitals");
  ASSERT_EQ(chapter.size(), 11u);
  EXPECT_EQ(chapter[1], "Capital Cities");
  EXPECT_EQ(chapter[3], "geocapitals-1");
  EXPECT_EQ(data.Fetch("geocapitals-2")[8],
            "D. Montr\x82"
            "al");  // code page 437 é
}

TEST(QebMake, TextFilesAreLaidOutForTheirReaders) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("data"));
  const std::string msg = dir.ReadFile("data/QEB~MSG.TXT");
  EXPECT_EQ(msg.rfind("#WELCOME#11\r\nWelcome to the Velmor QEB Assessment Test.\r\n", 0), 0u) << msg;
  EXPECT_EQ(msg.substr(msg.size() - 7), "#END#\r\n");
  const std::string tamb = dir.ReadFile("data/TAMB.TXT");
  EXPECT_EQ(tamb.rfind("#CLOSING#2\r\nThank you", 0), 0u) << tamb;
  EXPECT_NE(tamb.find("#GENERAL#1\r\n"), std::string::npos);
  EXPECT_EQ(dir.ReadFile("data/QEB~PRS.FIL").rfind("%01Study a world atlas", 0), 0u);
  const std::string pre = dir.ReadFile("data/QEB~PRE.FIL");
  EXPECT_EQ(pre.rfind("#bWorld Geography\r\n#cRivers and Lakes\r\n%01\r\n%07\r\n#cCapital Cities\r\n", 0), 0u)
      << pre;
  EXPECT_EQ(dir.ReadFile("data/QEB~MST.FIL"), "1#GEO.BNK\r\n2#SCI.BNK\r\n3#HIST.BNK\r\n");
  EXPECT_EQ(dir.ReadFile("data/WordTable.Fil").size(), 1920u);
}

TEST(QebMake, TwoBuildsAreByteIdentical) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("one"));
  Build(kSample, dir.PathOf("two"));
  const auto one = Files(dir, "one");
  EXPECT_EQ(one.size(), 12u + students::kFirstUseFiles.size());
  EXPECT_EQ(one, Files(dir, "two"));
}

TEST(QebMake, ExportedSourceRebuildsTheSameData) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("data"));
  Diagnostics diag;
  const Course course = ReadDataDirectory(dir.PathOf("data"), diag);
  ASSERT_TRUE(diag.errors.empty());
  EXPECT_TRUE(diag.warnings.empty());
  ASSERT_TRUE(WriteCourseSource(course, dir.PathOf("source"), diag));
  Build(dir.PathOf("source"), dir.PathOf("again"));
  EXPECT_EQ(Files(dir, "data"), Files(dir, "again"));
}

// A build makes, with the course, every file a program would make on first
// use; a rebuild makes those the directory lacks (one that is there in
// another case counts) and keeps the students' files byte for byte.
TEST(QebMake, RebuildKeepsStudentsAndTheirFiles) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("data"));
  for (const char* name : students::kFirstUseFiles)
    EXPECT_TRUE(dir.Exists("data/" + std::string(name))) << name;
  for (const char* name : {"QEB~STU.DAT", "QEB~RSP.DAT", "QEB~DET.DAT", "QEB~VER.DAT", "QEB~JNL.DAT"})
    EXPECT_EQ(dir.ReadFile("data/" + std::string(name)), "") << name;
  // As an older qeb-make and program left it.
  std::filesystem::remove(dir.PathOf("data/QEB~RSP.DAT"));
  std::filesystem::remove(dir.PathOf("data/QEB~JNL.DAT"));
  std::string record(58, '\0');
  record[0] = 10;
  record.replace(1, 10, "ANNA SMITH");
  dir.WriteFile("data/QEB~STU.DAT", record);
  dir.WriteFile("data/qeb~rsp.dat", "responses");
  dir.WriteFile("data/QEB~DET.DAT", "details");
  dir.WriteFile("data/QEB~VER.DAT", "versions");
  dir.WriteFile("data/OLD.BNK", "stale");
  dir.WriteFile("data/QEB~MST.FIL", "1#GEO.BNK\r\n9#OLD.BNK\r\n");
  Build(kSample, dir.PathOf("data"));
  EXPECT_EQ(dir.ReadFile("data/QEB~STU.DAT"), record);
  EXPECT_EQ(dir.ReadFile("data/qeb~rsp.dat"), "responses");
  EXPECT_EQ(dir.ReadFile("data/QEB~DET.DAT"), "details");
  EXPECT_EQ(dir.ReadFile("data/QEB~VER.DAT"), "versions");
  EXPECT_EQ(dir.ReadFile("data/QEB~JNL.DAT"), "");
  EXPECT_EQ(dir.FilesIn("data").count("QEB~RSP.DAT"), 0u);
  EXPECT_FALSE(dir.Exists("data/OLD.BNK"));
  OpenData data(dir.PathOf("data"));
  const std::int16_t found = data.db.keyFile.KeySearch(itemdb::KeySearchMode::kFind, "ANNA SMITH").record;
  EXPECT_EQ(found, 0);
  EXPECT_EQ(data.Fetch("georivers")[1], "Rivers and Lakes");
  const support::ToolRun again = support::RunTool("qeb-make", dir, {kSample, dir.PathOf("data")});
  EXPECT_NE(again.out.find("qeb-make: kept the keys of 1 student\n"), std::string::npos) << again.out;
}

// The new key file carries the students of the old one; a student file that
// is there but cannot be read must stop the build rather than lose them.
TEST(QebMake, AnUnreadableStudentFileStopsTheRebuild) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("data"));
  const std::string keys = dir.ReadFile("data/QEB~KEY.FIL");
  std::filesystem::remove(dir.PathOf("data/QEB~STU.DAT"));
  dir.MakeDir("data/qeb~stu.dat");
  Diagnostics diag;
  BuildFigures figures;
  EXPECT_FALSE(BuildCourse(kSample, dir.PathOf("data"), diag, figures));
  ASSERT_FALSE(diag.errors.empty());
  EXPECT_NE(diag.errors[0].message.find("QEB~STU.DAT"), std::string::npos) << diag.errors[0].message;
  EXPECT_EQ(dir.ReadFile("data/QEB~KEY.FIL"), keys);
}

// The plain-text export of qeb-make goes through the machine's disk and says
// when it cannot be written.
TEST(QebMake, ThePlainTextExportReportsAFailedWrite) {
  support::ScratchDir dir;
  platform::FileSystem files(dir.path());
  EXPECT_EQ(WriteWholeFile(files, "items.txt", "one\ntwo\n"), 0);
  EXPECT_EQ(dir.ReadFile("items.txt"), "one\ntwo\n");
  dir.MakeDir("taken.txt");  // a directory stands where the file would go
  EXPECT_NE(WriteWholeFile(files, "taken.txt", "one\n"), 0);
  files.FailOperation(2, platform::kDiskWriteError);  // the open succeeds, the write fails
  EXPECT_EQ(WriteWholeFile(files, "items.txt", "three\n"), platform::kDiskWriteError);
}

// A rebuild while a program uses the directory would change the course
// under it: qeb-make refuses and changes nothing, and builds once the
// program has ended.
TEST(QebMake, RefusesToRebuildADirectoryInUse) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("data"));
  dir.WriteFile("data/QEB~MSG.TXT", "changed by hand\r\n");
  {
    platform::FileSystem files(dir.PathOf("data"));
    storage::DirectoryLock program(files);
    program.DeclarePresence();
    Diagnostics diag;
    BuildFigures figures;
    EXPECT_FALSE(BuildCourse(kSample, dir.PathOf("data"), diag, figures));
    ASSERT_EQ(diag.errors.size(), 1u);
    EXPECT_NE(diag.errors[0].message.find("in use by a running qeb program"), std::string::npos);
    // This process holds the lock itself: the system names no other.
    EXPECT_NE(diag.errors[0].message.find("which the system cannot name"), std::string::npos)
        << diag.errors[0].message;
    EXPECT_EQ(dir.ReadFile("data/QEB~MSG.TXT"), "changed by hand\r\n");
  }
  Build(kSample, dir.PathOf("data"));
  EXPECT_NE(dir.ReadFile("data/QEB~MSG.TXT"), "changed by hand\r\n");
  for (const auto& entry : fs::directory_iterator(dir.path()))  // no working directory left behind
    EXPECT_EQ(entry.path().filename().string(), "data");
}

// The built qeb-make: a line per chapter with its questions, so that two
// GIFT questions run together show as one missing (and are refused with
// their line); a usage mistake exits with 2, as every tool does.
TEST(QebMake, TheToolCountsEachChaptersQuestionsAndRefusesRunTogetherOnes) {
  support::ScratchDir dir;
  dir.WriteFile(
      "src/course.toml",
      "[[test]]\nbank = 1\nfile = \"LG.BNK\"\ntitle = \"Local government\"\n[[test.chapter]]\nkey = "
      "\"lg\"\ntitle = \"Towns\"\nquestions = \"towns.gift\"\n[[test.chapter]]\nkey = \"one\"\ntitle = "
      "\"One more\"\nquestions = \"one.gift\"\n");
  dir.WriteFile("src/one.gift", "Only this?{=yes ~no}\n");
  const std::string towns =
      "::lg-1::A town has a council.{T}\n\n::lg-2::A town elects a mayor.{T}\n"
      "::lg-3::A town's yearly plan is its {=budget ~charter ~census}.\n\n::lg-4::Q4{=a ~b}\n\n::lg-5::Q5{=a "
      "~b}\n";
  dir.WriteFile("src/towns.gift", towns);
  const support::ToolRun merged = support::RunTool("qeb-make", dir, {dir.PathOf("src"), dir.PathOf("data")});
  EXPECT_EQ(merged.exitCode, 1);
  EXPECT_NE(merged.err.find("towns.gift:4: error: a second answer block"), std::string::npos) << merged.err;
  EXPECT_FALSE(dir.Exists("data"));

  std::string apart = towns;
  apart.insert(apart.find("::lg-3::"), "\n");
  dir.WriteFile("src/towns.gift", apart);
  const support::ToolRun built = support::RunTool("qeb-make", dir, {dir.PathOf("src"), dir.PathOf("data")});
  EXPECT_EQ(built.exitCode, 0) << built.err;
  EXPECT_NE(built.out.find("qeb-make:   Local government / Towns: 5 questions\n"
                           "qeb-make:   Local government / One more: 1 question\n"),
            std::string::npos)
      << built.out;

  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {dir.PathOf("src")},
                                               {dir.PathOf("nothing"), dir.PathOf("x")},
                                               {"--frob"}})
    EXPECT_EQ(support::RunTool("qeb-make", dir, args).exitCode, 2) << (args.empty() ? "" : args[0]);
  EXPECT_EQ(support::RunTool("qeb-make", dir, {"--help"}).exitCode, 0);
}

// Programs in other processes: the system names them, and qeb-make says
// how many use the directory, which processes they are and where they run.
TEST(QebMake, ADirectoryInUseNamesEveryProcessThatUsesIt) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("data"));
  support::ProgramsPresent present(dir.PathOf("data"), 2);
  const std::vector<pid_t>& programs = present.Processes();
  Diagnostics diag;
  BuildFigures figures;
  EXPECT_FALSE(BuildCourse(kSample, dir.PathOf("data"), diag, figures));
  for (const int status : present.End()) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(diag.errors.size(), 1u);
  const std::string& message = diag.errors[0].message;
  EXPECT_NE(message.find("in use by 2 running qeb programs: "), std::string::npos) << message;
  ASSERT_TRUE(diag.inUse);
  ASSERT_EQ(diag.inUse->named.size(), 2u);
  for (const pid_t program : programs) {
    EXPECT_NE(message.find("process " + std::to_string(program) + " ("), std::string::npos) << message;
    const auto named = std::find_if(diag.inUse->named.begin(), diag.inUse->named.end(),
                                    [program](const ProgramInUse& p) { return p.process == program; });
    ASSERT_NE(named, diag.inUse->named.end());
    // Started here, where no terminal need be: by this process.
    const std::string place = named->place;
    EXPECT_TRUE(place.rfind("on /dev/", 0) == 0 ||
                place.find(", process " + std::to_string(::getpid())) != std::string::npos)
        << place;
    EXPECT_NE(message.find(place), std::string::npos) << message;
  }
}

// The course files of a data directory: every file but the lock file, which
// the first program to lock the directory makes.
std::map<std::string, std::string> CourseFiles(const support::ScratchDir& dir, const std::string& sub) {
  auto files = Files(dir, sub);
  files.erase(storage::kLockFileName);
  return files;
}

// A rebuild stopped after its n-th change to the disk, for every n, from
// making its working directory to removing it: once the next program has
// opened the directory, it holds the old course or the new one file for
// file, with the students' files as they were.
TEST(QebMake, ARebuildStoppedAnywhereLeavesTheOldCourseOrTheNew) {
  support::ScratchDir dir;
  fs::copy(kSample, dir.PathOf("old-src"), fs::copy_options::recursive);
  std::string toml = dir.ReadFile("old-src/course.toml");
  toml.replace(toml.find("\"HIST.BNK\""), 10, "\"PAST.BNK\"");  // a bank the new course drops
  toml.replace(toml.find("Welcome to"), 10, "Greetings to");
  dir.WriteFile("old-src/course.toml", toml);
  Build(dir.PathOf("old-src"), dir.PathOf("old"));
  std::string student(58, '\0');
  student[0] = 10;
  student.replace(1, 10, "ANNA SMITH");
  dir.WriteFile("old/QEB~STU.DAT", student);
  dir.WriteFile("old/QEB~RSP.DAT", "responses");
  const auto before = CourseFiles(dir, "old");
  fs::copy(dir.PathOf("old"), dir.PathOf("whole"), fs::copy_options::recursive);
  Build(kSample, dir.PathOf("whole"));
  const auto after = CourseFiles(dir, "whole");
  ASSERT_TRUE(before.count("PAST.BNK") && !after.count("PAST.BNK") && after.count("HIST.BNK"));
  ASSERT_EQ(after.at("QEB~STU.DAT"), student);

  for (const support::SwitchOff& way : support::WaysToSwitchOff(1)) {
    SCOPED_TRACE(way.name);
    bool stopped = true;
    int sawOld = 0;
    int sawNew = 0;
    for (int allowed = 0; stopped; ++allowed) {
      ASSERT_LT(allowed, 2000) << "the build never finished";
      SCOPED_TRACE("stopped after " + std::to_string(allowed) + " changes");
      const std::string run = "run" + std::to_string(allowed);
      fs::copy(dir.PathOf("old"), dir.PathOf(run), fs::copy_options::recursive);
      bool built = false;
      stopped = support::RunSwitchedOff(dir.path(), way, allowed, [&](platform::FileSystem& disk) {
        Diagnostics diag;
        BuildFigures figures;
        built = BuildCourse(disk, kSample, dir.PathOf(run), diag, figures);
      });
      support::OpenAsTheNextProgram(dir.PathOf(run));
      const auto now = CourseFiles(dir, run);
      EXPECT_TRUE(now == before || now == after);
      sawOld += now == before;
      sawNew += now == after;
      // Killed, the working directory inside is still there; the next build
      // clears it. (A power cut may take it away with its unsynced name.)
      if (allowed == 5 && !way.cut) {
        EXPECT_TRUE(HasWorkDirectory(dir.PathOf(run)));
        Build(kSample, dir.PathOf(run));
        EXPECT_EQ(CourseFiles(dir, run), after);
      }
      if (!stopped) {
        EXPECT_TRUE(built);
        EXPECT_FALSE(HasWorkDirectory(dir.PathOf(run)));
      }
      fs::remove_all(dir.PathOf(run));
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 1);  // stopped after the commit, and not stopped at all
  }
}

// A first build stopped anywhere leaves no data directory or a whole one.
TEST(QebMake, AFirstBuildStoppedAnywhereLeavesNoDirectoryOrAWholeOne) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("whole"));
  const auto whole = Files(dir, "whole");
  for (const support::SwitchOff& way : support::WaysToSwitchOff(1)) {
    SCOPED_TRACE(way.name);
    bool built = false;
    bool stopped = true;
    for (int allowed = 0; stopped; ++allowed) {
      ASSERT_LT(allowed, 2000) << "the build never finished";
      SCOPED_TRACE("stopped after " + std::to_string(allowed) + " changes");
      const std::string run =
          way.name.substr(0, 1) + std::to_string(way.seed) + "run" + std::to_string(allowed);
      stopped = support::RunSwitchedOff(dir.path(), way, allowed, [&](platform::FileSystem& disk) {
        Diagnostics diag;
        BuildFigures figures;
        built = BuildCourse(disk, kSample, run, diag, figures);  // relative to the disk's directory
      });
      if (dir.Exists(run)) {
        EXPECT_EQ(Files(dir, run), whole);
      }
      if (built) {
        EXPECT_TRUE(dir.Exists(run));
      }
    }
  }
}

// Two first builds into one new directory: the one that finishes second
// finds the directory made by the other, says so, and changes nothing.
TEST(QebMake, TheSecondOfTwoFirstBuildsChangesNothing) {
  support::ScratchDir dir;
  Build(kSample, dir.PathOf("whole"));
  const auto whole = Files(dir, "whole");
  platform::FileSystem disk(dir.path());
  // The other build finishes just before this one puts its directory in place.
  disk.SetFaultHook([&](const platform::FileOp& op) {
    if (op.kind == platform::FileOpKind::kRename && !dir.Exists("data"))
      fs::rename(dir.PathOf("whole"), dir.PathOf("data"));
    return 0;
  });
  Diagnostics diag;
  BuildFigures figures;
  EXPECT_FALSE(BuildCourse(disk, kSample, "data", diag, figures));
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_EQ(diag.errors[0].message, "another build made " + dir.PathOf("data") +
                                        " first, while this one ran; nothing was changed (run qeb-make again "
                                        "to replace its course)");
  EXPECT_EQ(Files(dir, "data"), whole);
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "data") << "left behind: " << entry.path();
}

// In a directory a class shares (set-group-ID), a rebuild's files are as
// writable by the class as the ones they replace, and no other account's,
// whether the class may change the directory's names (the older recipe,
// 2775) or not (2755): the program adds students to the new key file under
// each student's own account.
TEST(QebMake, ARebuildInASharedDirectoryKeepsItsFilesWritableByTheClass) {
  for (const fs::perms group : {fs::perms::group_all, fs::perms::group_read | fs::perms::group_exec}) {
    support::ScratchDir dir;
    Build(kSample, dir.PathOf("data"));
    fs::permissions(dir.PathOf("data"), fs::perms::owner_all | group | fs::perms::others_read |
                                            fs::perms::others_exec | fs::perms::set_gid);
    for (const auto& entry : fs::directory_iterator(dir.PathOf("data")))
      fs::permissions(entry.path(), fs::perms::group_read | fs::perms::group_write, fs::perm_options::add);
    Build(kSample, dir.PathOf("data"));
    for (const auto& entry : fs::directory_iterator(dir.PathOf("data"))) {
      EXPECT_TRUE(entry.is_regular_file()) << entry.path();
      EXPECT_EQ(
          entry.status().permissions() & fs::perms::all,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write)
          << entry.path();
    }
  }
}

}  // namespace
}  // namespace qeb::course
