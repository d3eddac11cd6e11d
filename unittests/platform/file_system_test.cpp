// The disk as the program sees it: DOS names on a case-sensitive host,
// record and text files, fault injection and the printer device.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/printer.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "support/scratch_dir.h"

namespace qeb::platform {
namespace {

using support::ScratchDir;

TEST(FileSystemTest, NamesAreFoundWithoutRegardToCaseAndBackslashesSeparate) {
  ScratchDir dir;
  dir.WriteFile("data/qeb~key.fil", "k");
  dir.WriteFile("Data/CH-312.bnk", "b");  // the host keeps two distinct folders
  FileSystem fs(dir.path());
  struct Case {
    const char* name;
    int error;
  } cases[] = {
      {"DATA\\QEB~KEY.FIL", 0},
      {"data/QEB~key.fil", 0},
      {"C:DATA\\qeb~key.fil", 0},
      {"DATA\\CH-312.BNK", kFileNotFound},  // looked up in the first DATA only
      {"Data\\ch-312.BNK", 0},
      {"NOPE\\X.FIL", kPathNotFound},
      {"DATA\\MISSING.FIL", kFileNotFound},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(fs.Resolve(c.name, true, host), c.error) << c.name;
  }
}

TEST(FileSystemTest, CreateKeepsTheGivenCaseOnlyForNewFiles) {
  ScratchDir dir;
  dir.WriteFile("qeb~stu.dat", "");
  FileSystem fs(dir.path());
  int h = -1;
  ASSERT_EQ(fs.Open("QEB~STU.DAT", OpenMode::kCreate, h), 0);  // empties the existing one
  ASSERT_EQ(fs.Close(h), 0);
  ASSERT_EQ(fs.Open("QEB~RSP.DAT", OpenMode::kCreate, h), 0);
  ASSERT_EQ(fs.Close(h), 0);
  EXPECT_TRUE(dir.Exists("qeb~stu.dat"));
  EXPECT_FALSE(dir.Exists("QEB~STU.DAT"));
  EXPECT_TRUE(dir.Exists("QEB~RSP.DAT"));
}

TEST(FileSystemTest, ChangeDirectoryResolvesEachComponentAndFailsCleanly) {
  ScratchDir dir;
  dir.MakeDir("tests/qeb");
  FileSystem fs(dir.path());
  EXPECT_EQ(fs.ChangeDirectory("TESTS\\QEB"), 0);
  EXPECT_EQ(fs.CurrentDirectory(), dir.path() + "/tests/qeb");
  EXPECT_EQ(fs.ChangeDirectory("NOWHERE"), kPathNotFound);
  EXPECT_EQ(fs.CurrentDirectory(), dir.path() + "/tests/qeb");
  EXPECT_EQ(fs.ChangeDirectory("C:"), 0);  // a drive alone changes nothing
  EXPECT_EQ(fs.ChangeDirectory(dir.path()), 0);
  EXPECT_EQ(fs.CurrentDirectory(), dir.path());
}

TEST(RecordFileTest, RecordsAreReadWrittenSoughtAndCounted) {
  ScratchDir dir;
  FileSystem fs(dir.path());
  RecordFile f;
  f.Assign(fs, "QEB~STU.DAT", 4);
  EXPECT_EQ(f.TryOpen(), kFileNotFound);
  f.Create();
  const char a[4] = {'A', 'A', 'A', 'A'}, b[4] = {'B', 'B', 'B', 'B'};
  f.Write(a);
  f.Write(b);
  EXPECT_EQ(f.Size(), 2);
  f.Seek(0);
  f.Write(b);
  f.Seek(2);  // the end of the file may be sought
  EXPECT_EQ(f.TrySeek(3), kReadPastEnd);
  char rec[4];
  EXPECT_EQ(f.TryRead(rec), kReadPastEnd);
  f.Close();
  EXPECT_EQ(dir.ReadFile("QEB~STU.DAT"), "BBBBBBBB");
}

TEST(RecordFileTest, OpenOrCreateNeverEmptiesAFileThatIsThere) {
  ScratchDir dir;
  dir.WriteFile("QEB~STU.DAT", "keep");
  FileSystem fs(dir.path());
  RecordFile f;
  f.Assign(fs, "QEB~STU.DAT", 2);
  fs.FailOperation(1, kTooManyOpenFiles);  // the open fails for another reason
  EXPECT_EQ(f.TryOpenOrCreate(), kTooManyOpenFiles);
  EXPECT_EQ(dir.ReadFile("QEB~STU.DAT"), "keep");
  EXPECT_EQ(f.TryOpenOrCreate(), 0);
  EXPECT_EQ(f.Size(), 2);
  f.Close();

  RecordFile g;
  g.Assign(fs, "QEB~RSP.DAT", 2);
  EXPECT_EQ(g.TryOpenOrCreate(), 0);  // missing: created empty
  EXPECT_EQ(g.Size(), 0);
}

TEST(RecordFileTest, APartialLastBlockIsReadAsFarAsItGoes) {
  ScratchDir dir;
  dir.WriteFile("bank.bnk", std::string(130, 'x'));
  FileSystem fs(dir.path());
  RecordFile f;
  f.Assign(fs, "BANK.BNK", 128);
  f.Open();
  EXPECT_EQ(f.Size(), 1);
  char block[128];
  std::size_t got = 0;
  ASSERT_EQ(f.TryReadPartial(block, got), 0);
  EXPECT_EQ(got, 128u);
  ASSERT_EQ(f.TryReadPartial(block, got), 0);
  EXPECT_EQ(got, 2u);
  ASSERT_EQ(f.TryReadPartial(block, got), 0);
  EXPECT_EQ(got, 0u);
}

TEST(RecordFileTest, CheckedOperationsRaiseTheReportNamingTheFile) {
  ScratchDir dir;
  FileSystem fs(dir.path());
  RecordFile f;
  f.Assign(fs, "QEB~IDX.FIL", 6);
  try {
    f.Open();
    FAIL() << "expected the I/O error report";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code, kFileNotFound);
    EXPECT_EQ(e.file, "QEB~IDX.FIL");
    EXPECT_EQ(e.Report(), "I/O error 2 (file not found) opening QEB~IDX.FIL");
  }
}

TEST(FaultInjectionTest, TheNthOperationFailsWithTheChosenNumber) {
  ScratchDir dir;
  FileSystem fs(dir.path());
  RecordFile f;
  f.Assign(fs, "X.DAT", 2);
  f.Create();
  fs.FailOperation(2, kDiskWriteError);  // the second operation from now
  EXPECT_EQ(f.TryWrite("ab"), 0);
  EXPECT_EQ(f.TryWrite("cd"), kDiskWriteError);
  EXPECT_EQ(f.TryWrite("ef"), 0);
  f.Close();
  EXPECT_EQ(dir.ReadFile("X.DAT"), "abef");  // the failed write wrote nothing

  std::vector<FileOp> seen;
  fs.SetFaultHook([&seen](const FileOp& op) {
    seen.push_back(op);
    return op.kind == FileOpKind::kOpen ? kAccessDenied : 0;
  });
  EXPECT_EQ(f.TryOpen(), kAccessDenied);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "X.DAT");
}

// A tool that works in several directories uses several views of one disk;
// the fault hook must see all of them as one machine, or a test could not
// stop the tool after its n-th change.
TEST(FaultInjectionTest, ViewsOfOneDiskShareTheHookAndTheCount) {
  ScratchDir dir;
  dir.MakeDir("sub");
  FileSystem disk(dir.path());
  FileSystem sub(dir.PathOf("sub"), disk);
  std::vector<std::string> seen;
  disk.SetFaultHook([&seen](const FileOp& op) {
    seen.push_back(op.name);
    return op.number == 3 ? kDiskWriteError : 0;
  });
  EXPECT_EQ(disk.MakeDirectory("work"), 0);
  EXPECT_EQ(sub.MakeDirectory("A"), 0);
  EXPECT_EQ(sub.MakeDirectory("B"), kDiskWriteError);  // the third operation of the disk
  EXPECT_EQ(disk.OperationCount(), 3);
  EXPECT_EQ(sub.OperationCount(), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"work", "A", "B"}));
  EXPECT_TRUE(dir.Exists("sub/A"));
  EXPECT_FALSE(dir.Exists("sub/B"));
}

TEST(FileSystemTest, DirectoriesAreMadeListedAndRemoved) {
  ScratchDir dir;
  FileSystem fs(dir.path());
  EXPECT_EQ(fs.MakeDirectory("Work"), 0);
  EXPECT_TRUE(fs.IsDirectory("WORK"));
  EXPECT_EQ(fs.MakeDirectory("work"), kAccessDenied);  // the name is taken, in any case
  dir.WriteFile("Work/b.dat", "b");
  dir.WriteFile("Work/A.DAT", "a");
  std::vector<std::string> names;
  EXPECT_EQ(fs.ListDirectory("work", names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "b.dat"}));
  EXPECT_EQ(fs.ListDirectory("missing", names), kPathNotFound);
  EXPECT_FALSE(fs.IsDirectory("Work/A.DAT"));
  EXPECT_NE(fs.RemoveDirectory("work"), 0);  // not empty
  EXPECT_EQ(fs.Remove("work/A.DAT"), 0);
  EXPECT_EQ(fs.Remove("work/b.dat"), 0);
  EXPECT_EQ(fs.RemoveDirectory("work"), 0);
  EXPECT_FALSE(dir.Exists("Work"));
  fs.SetWriteProtected(true);
  EXPECT_EQ(fs.MakeDirectory("work"), kWriteProtected);
}

// In a directory a class shares (set-group-ID), what one student's program
// makes must be writable by the others, whatever each account's umask, and
// is no other account's to read, even where the group may not change the
// directory's names (the teacher's 2755); nothing made anywhere is writable
// by every account, not even in a world-writable scratch directory;
// elsewhere the umask narrows.
struct GrantCase {
  mode_t directory;
  mode_t umask;
  mode_t file;
  mode_t subdirectory;
  mode_t fileInSubdirectory;
};

class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

TEST(FileSystemTest, NewFilesAndDirectoriesTakeWhatTheirDirectoryGrants) {
  const GrantCase cases[] = {
      {02770, 022, 0660, 02770, 0660}, {02770, 000, 0660, 02770, 0660}, {02775, 022, 0660, 02775, 0660},
      {02775, 077, 0660, 02770, 0660}, {02777, 000, 0660, 02775, 0660}, {02755, 022, 0660, 02755, 0660},
      {02755, 077, 0660, 02750, 0660}, {0755, 022, 0644, 0755, 0644},   {0775, 022, 0644, 0755, 0644},
      {0775, 000, 0664, 0775, 0664},   {0700, 000, 0600, 0700, 0600},   {01777, 022, 0644, 0755, 0644},
      {01777, 000, 0644, 0755, 0644},  {0777, 022, 0644, 0755, 0644},   {0777, 000, 0664, 0775, 0664},
  };
  for (const GrantCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.directory) + " umask " + std::to_string(c.umask));
    ScratchDir dir;
    dir.MakeDir("data");
    ASSERT_EQ(::chmod(dir.PathOf("data").c_str(), c.directory), 0);
    const Umask mask(c.umask);
    FileSystem fs(dir.PathOf("data"));
    RecordFile f;
    f.Assign(fs, "QEB~STU.DAT", 1);
    f.Create();
    f.Close();
    ASSERT_EQ(fs.MakeDirectory("work"), 0);
    RecordFile inner;
    inner.Assign(fs, "work/QEB~RSP.DAT", 1);
    inner.Create();
    inner.Close();
    struct stat st;
    ASSERT_EQ(::stat(dir.PathOf("data/QEB~STU.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.file);
    ASSERT_EQ(::stat(dir.PathOf("data/work").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.subdirectory);
    ASSERT_EQ(::stat(dir.PathOf("data/work/QEB~RSP.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.fileInSubdirectory);
    // An existing file keeps its permissions when it is made again.
    ASSERT_EQ(::chmod(dir.PathOf("data/QEB~STU.DAT").c_str(), 0640), 0);
    f.Create();
    f.Close();
    ASSERT_EQ(::stat(dir.PathOf("data/QEB~STU.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// A file made only where none is: one that is there, in any case, keeps
// its bytes.
TEST(FileSystemTest, AFileMadeNewNeverEmptiesOneThatIsThere) {
  ScratchDir dir;
  dir.WriteFile("QEB~JNL.DAT", "kept");
  FileSystem fs(dir.path());
  int handle = -1;
  EXPECT_EQ(fs.Open("qeb~jnl.dat", OpenMode::kCreateNew, handle), kAccessDenied);
  EXPECT_EQ(dir.ReadFile("QEB~JNL.DAT"), "kept");
  ASSERT_EQ(fs.Open("QEB~DET.DAT", OpenMode::kCreateNew, handle), 0);
  EXPECT_EQ(fs.Close(handle), 0);
  EXPECT_EQ(dir.ReadFile("QEB~DET.DAT"), "");
  fs.SetWriteProtected(true);
  EXPECT_EQ(fs.Open("QEB~VER.DAT", OpenMode::kCreateNew, handle), kWriteProtected);
  EXPECT_FALSE(dir.Exists("QEB~VER.DAT"));
}

// A class's file is read and written by its owner and the directory's
// group alone; a link or a second name of another file is never followed,
// so that a name swapped for a link cannot hand that file to the class.
TEST(FileSystemTest, OnlyAPlainFileIsSharedWithTheDirectorysGroup) {
  ScratchDir dir;
  dir.MakeDir("data");
  dir.WriteFile("data/QEB~KEY.FIL", "keys");
  dir.WriteFile("elsewhere", "secret");
  ASSERT_EQ(::chmod(dir.PathOf("data/QEB~KEY.FIL").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.PathOf("elsewhere").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.PathOf("elsewhere").c_str(), dir.PathOf("data/LINK.DAT").c_str()), 0);
  ASSERT_EQ(::link(dir.PathOf("elsewhere").c_str(), dir.PathOf("data/SECOND.DAT").c_str()), 0);
  FileSystem fs(dir.PathOf("data"));
  EXPECT_EQ(fs.ShareWithDirectoryGroup("qeb~key.fil"), 0);
  EXPECT_EQ(fs.ShareWithDirectoryGroup("LINK.DAT"), kAccessDenied);
  EXPECT_EQ(fs.ShareWithDirectoryGroup("SECOND.DAT"), kAccessDenied);
  EXPECT_EQ(fs.ShareWithDirectoryGroup("MISSING.DAT"), kFileNotFound);
  struct stat st, directory;
  ASSERT_EQ(::stat(dir.PathOf("data").c_str(), &directory), 0);
  ASSERT_EQ(::stat(dir.PathOf("data/QEB~KEY.FIL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_gid, directory.st_gid);
  ASSERT_EQ(::stat(dir.PathOf("elsewhere").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.ReadFile("data/QEB~KEY.FIL"), "keys");
}

TEST(FileSystemTest, AWriteProtectedDiskOnlyReads) {
  ScratchDir dir;
  dir.WriteFile("QEB~KEY.FIL", "page");
  FileSystem fs(dir.path());
  fs.SetWriteProtected(true);
  RecordFile f;
  f.Assign(fs, "QEB~KEY.FIL", 4);
  ASSERT_EQ(f.TryOpen(), 0);  // read-write opens read-only
  char rec[4];
  EXPECT_EQ(f.TryRead(rec), 0);
  EXPECT_EQ(f.TryWrite("XXXX"), kWriteProtected);
  f.Close();
  RecordFile g;
  g.Assign(fs, "NEW.DAT", 4);
  EXPECT_EQ(g.TryCreate(), kWriteProtected);
  EXPECT_FALSE(dir.Exists("NEW.DAT"));
  EXPECT_EQ(dir.ReadFile("QEB~KEY.FIL"), "page");
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::size_t capacity;
  std::vector<std::string> lines;  // each line with the Eof seen after reading it
  std::vector<bool> eofAfter;
};

class TextFileLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextFileLines, ReadsLinesAndReportsTheEnd) {
  const LineCase& c = GetParam();
  ScratchDir dir;
  dir.WriteFile("T.TXT", c.bytes);
  FileSystem fs(dir.path());
  TextFile t;
  t.Assign(fs, "t.txt");
  t.OpenRead();
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(t.ReadLine(c.capacity), c.lines[i]) << "line " << i;
    EXPECT_EQ(t.Eof(), c.eofAfter[i]) << "line " << i;
  }
  t.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileLines,
    ::testing::Values(LineCase{"crlf", "one\r\ntwo\r\n", 80, {"one", "two"}, {false, true}},
                      LineCase{"lf", "one\ntwo", 80, {"one", "two"}, {false, true}},
                      LineCase{"lone_cr", "one\rtwo\r\n", 80, {"one", "two"}, {false, true}},
                      LineCase{"empty_lines", "\r\n\r\nx\r\n", 80, {"", "", "x"}, {false, false, true}},
                      LineCase{"cut", "abcdefgh\r\nnext\r\n", 3, {"abc", "nex"}, {false, true}},
                      LineCase{"ctrl_z", "one\r\n\x1A junk", 80, {"one", ""}, {true, true}},
                      LineCase{"empty_file", "", 80, {""}, {true}},
                      // The file is read in blocks of 4,096 bytes: CR ends one, LF starts the next.
                      LineCase{"crlf_across_blocks",
                               std::string(4095, 'a') + "\r\nb\r\n",
                               4096,
                               {std::string(4095, 'a'), "b"},
                               {false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFileTest, AFailedReadIsAnIoErrorNotTheEnd) {
  ScratchDir dir;
  dir.WriteFile("T.TXT", "one\r\n");
  FileSystem fs(dir.path());
  TextFile t;
  t.Assign(fs, "T.TXT");
  t.OpenRead();
  fs.FailOperation(1, kDiskReadError);
  try {
    t.Eof();
    FAIL() << "the failed read looked like the end of the file";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code, kDiskReadError);
    EXPECT_EQ(e.file, "T.TXT");
  }
}

TEST(TextFileTest, WrittenLinesEndWithCrLf) {
  ScratchDir dir;
  FileSystem fs(dir.path());
  TextFile t;
  t.Assign(fs, "DEBUG.TXT");
  t.Create();
  t.Write("Number: ");
  t.WriteLine("3");
  t.WriteLine();
  t.Close();
  EXPECT_EQ(dir.ReadFile("DEBUG.TXT"), "Number: 3\r\n\r\n");
}

TEST(PrinterTest, OpensAnExistingSpoolForAppendingAndNeverCreatesOne) {
  ScratchDir dir;
  FileSystem fs(dir.path());
  Printer out;
  EXPECT_EQ(out.Open(fs), kFileNotFound);
  EXPECT_FALSE(dir.Exists("LPT1"));

  dir.WriteFile("lpt1", "before\r\n");
  ASSERT_EQ(out.Open(fs), 0);
  out.WriteLine("after \xC9\xCD\xBB");
  EXPECT_EQ(out.Close(), PrinterEnd::kPrinted);
  EXPECT_EQ(dir.ReadFile("lpt1"), "before\r\nafter \xC9\xCD\xBB\r\n") << "the code page's bytes as they are";
}

TEST(PrinterTest, AFifoWithoutAReaderIsNotReady) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.PathOf("LPT1").c_str(), 0600), 0);
  FileSystem fs(dir.path());
  Printer out;
  EXPECT_NE(out.Open(fs), 0);
  EXPECT_FALSE(out.IsOpen());
}

// A print command reads the printout in UTF-8; the controls of a printout
// stay as they are.
TEST(PrinterTest, APrintCommandReadsThePrintoutInUtf8) {
  ScratchDir dir;
  FileSystem fs(dir.path());
  fs.SetPrintCommand("cat > '" + dir.PathOf("job") + "'");
  dir.WriteFile("lpt1", "");
  Printer out;
  ASSERT_EQ(out.Open(fs), 0);
  out.WriteLine("\xC9\xCD\xBB caf\x82\tA");
  out.Write("\f");
  EXPECT_EQ(out.Close(), PrinterEnd::kPrinted);
  EXPECT_EQ(dir.ReadFile("job"), "\u2554\u2550\u2557 caf\u00e9\tA\r\n\f");
  EXPECT_EQ(dir.ReadFile("lpt1"), "") << "the command, not LPT1";
}

// The job's title reaches the command in its environment, in UTF-8, in
// place of a title the program's own environment had.
TEST(PrinterTest, APrintCommandGetsTheJobsTitleInItsEnvironment) {
  ScratchDir dir;
  FileSystem fs(dir.path());
  fs.SetPrintCommand("printf '%s' \"$QEB_PRINT_TITLE\" > '" + dir.PathOf("title") + "'; cat >/dev/null");
  ::setenv("QEB_PRINT_TITLE", "a stale title", 1);
  Printer out;
  ASSERT_EQ(out.Open(fs, "Test Results: JOS\x90 M\x9aLLER"), 0);
  out.Write("\f");
  EXPECT_EQ(out.Close(), PrinterEnd::kPrinted);
  ::unsetenv("QEB_PRINT_TITLE");
  EXPECT_EQ(dir.ReadFile("title"), "Test Results: JOSÉ MÜLLER");
}

}  // namespace
}  // namespace qeb::platform
