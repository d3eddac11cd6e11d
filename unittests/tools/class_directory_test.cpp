// A class's directory as the README sets it up: the teacher owns the
// directory (2755), the files are the group's to read and write (0660). A
// student's account can then take and save tests but cannot replace the
// QEB link or remove or rename a file; a directory compiled by an older
// qeb-make is completed without losing anything saved in it, and a program
// that meets one it may not complete names the file and the command.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "class/class_complete.h"
#include "program/quiz_fixture.h"
#include "storage/directory_lock.h"
#include "storage/rollback_journal.h"
#include "students/first_use_files.h"
#include "students/student_record.h"
#include "students/student_state.h"
#include "students/test_details.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"

namespace qeb::class_tool {
namespace {

using support::ScratchDir;

// A student's account and the class's group: numbers no account of the
// machine needs to have.
constexpr uid_t kStudent = 65534;
constexpr gid_t kStudentsGroup = 65533;

const std::string kNewStudentTakesATest =
    "<SNAP:w> ann<CR>lee<CR>y<CR><CR><CR>a<CR>a<CR>b<CR>c<CR><ESC><CR><ESC><CR><ESC><CR><ESC><CR><ESC> ";

struct Completed {
  int exitCode;
  std::string out, err;
};

Completed Complete(const std::string& dir) {
  platform::FileSystem disk(dir);
  std::ostringstream out, err;
  const int code = CompleteClass(disk, dir, out, err);
  return {code, out.str(), err.str()};
}

// The course compiled into a directory made by the recipe: owned by this
// account (the teacher), the class's group, 2755, the QEB link beside the
// files, then completed.
void MakeClassDirectory(const ScratchDir& base, const ScratchDir& data) {
  ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(data.path().c_str(), static_cast<uid_t>(-1), kStudentsGroup), 0);
  ASSERT_EQ(::chmod(data.path().c_str(), 02755), 0);
  program::WriteQuiz(data);
  ASSERT_EQ(::symlink("/bin/true", data.PathOf("QEB").c_str()), 0);
  const Completed done = Complete(data.path());
  ASSERT_EQ(done.exitCode, 0) << done.err;
}

// Runs body in a child process as a student: an account of its own, in the
// class's group. What body returns comes back; a child that could not drop
// its rights, or died, says so.
std::string AsStudent(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const gid_t groups[] = {kStudentsGroup};
    std::string said = "could not become a student";
    if (::setgroups(1, groups) == 0 && ::setresgid(kStudent, kStudent, kStudent) == 0 &&
        ::setresuid(kStudent, kStudent, kStudent) == 0)
      said = body();
    (void)!::write(pipeEnds[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "the student's process died: " + said;
  return said;
}

// What a change of a name does, for the student to report.
std::string Refusal(const char* what, int result) {
  if (result == 0) return std::string(what) + " was done\n";
  return errno == EACCES ? "" : std::string(what) + ": " + std::strerror(errno) + "\n";
}

int MakeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  return fd < 0 ? -1 : ::close(fd);
}

std::map<std::string, std::string> Files(const ScratchDir& dir) {
  return dir.FilesIn("");
}

#define SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be a teacher and a student at once"

TEST(ClassDirectory, AStudentSavesATestButCannotReplaceTheLinkOrMoveAFile) {
  SKIP_UNLESS_ROOT();
  ScratchDir base;
  ScratchDir data;
  MakeClassDirectory(base, data);
  for (const char* name : students::kFirstUseFiles) EXPECT_TRUE(data.Exists(name)) << name;
  for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
    const std::string name = entry.path().filename().string();
    struct stat st;
    ASSERT_EQ(::lstat(data.PathOf(name).c_str(), &st), 0);
    if (S_ISLNK(st.st_mode)) continue;
    EXPECT_EQ(st.st_mode & 07777, 0660u) << name;
    EXPECT_EQ(st.st_gid, kStudentsGroup) << name;
  }
  std::vector<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(data.path()))
    before.push_back(entry.path().filename().string());

  const std::string dir = data.path();
  const std::string said = AsStudent([&dir] {
    std::string what;
    const std::string link = dir + "/QEB";
    what += Refusal("removing the link", ::unlink(link.c_str()));
    what += Refusal("replacing the link", ::symlink("/bin/sh", (dir + "/QEB.new").c_str()));
    what += Refusal("renaming over the link", ::rename((dir + "/QEB~RSP.DAT").c_str(), link.c_str()));
    what += Refusal("removing a file", ::unlink((dir + "/QEB~STU.DAT").c_str()));
    what += Refusal("renaming a file", ::rename((dir + "/QEB~KEY.FIL").c_str(), (dir + "/K").c_str()));
    what += Refusal("making a file", MakeFile(dir + "/NEW.DAT"));
    support::ProgramRun run(dir, dir);
    program::KeepItemOrder(run.hm.random, 3);
    const RunOutcome outcome = run.Run(kNewStudentTakesATest);
    if (run.scriptRanOut || outcome.exitCode != 0)
      what += "the test was not taken: " + outcome.report + "\n" + platform::ScreenChars(run.Screen());
    return what;
  });
  EXPECT_EQ(said, "");
  std::vector<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(data.path()))
    after.push_back(entry.path().filename().string());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before) << "no name was made, renamed or removed";
  EXPECT_EQ(data.ReadFile(students::kStudentFileName).size(), students::kStudentRecordSize);
  EXPECT_EQ(data.ReadFile(students::kResponseFileName).size(), students::kResponseRecordSize);
  EXPECT_EQ(data.ReadFile(students::kDetailsFileName).size(), students::kDetailsEntrySize);
  EXPECT_EQ(std::filesystem::read_symlink(data.PathOf("QEB")), "/bin/true");

  // The older recipe's directory, which the class may write: told, with the fix.
  ASSERT_EQ(::chmod(data.path().c_str(), 02775), 0);
  const Completed older = Complete(data.path());
  EXPECT_EQ(older.exitCode, 1);
  EXPECT_NE(older.err.find("may rename and remove the files of " + data.path() +
                           ", and replace its QEB link; for a class: chmod 2755 " + data.path()),
            std::string::npos)
      << older.err;
}

// A directory compiled by an older qeb-make lacks the first-use files: a
// student who may not make one is told which, and the teacher's command,
// before anything is drawn; where the student may make names (the older
// recipe), the program makes it on first use as it always did.
TEST(ClassDirectory, AStudentWhoMayNotMakeAMissingFileIsToldTheCommand) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* missing;
    mode_t directory;
    bool told;
  };
  const Case cases[] = {
      {storage::kJournalName, 02755, true},
      {students::kDetailsFileName, 02755, true},
      {storage::kLockFileName, 02755, true},
      {storage::kJournalName, 02775, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    ScratchDir base;
    ScratchDir data;
    MakeClassDirectory(base, data);
    ASSERT_EQ(std::remove(data.PathOf(c.missing).c_str()), 0);
    ASSERT_EQ(::chmod(data.path().c_str(), c.directory), 0);
    const std::string dir = data.path();
    const std::string said = AsStudent([&dir] {
      support::ProgramRun run(dir, dir);
      program::KeepItemOrder(run.hm.random, 3);
      const RunOutcome outcome = run.Run(kNewStudentTakesATest);
      std::string text = std::to_string(outcome.exitCode) + "\n" + outcome.report + "\n";
      for (const std::string& hint : outcome.hints) text += hint + "\n";
      for (int row = 1; row <= 25; ++row)
        if (run.Row(row).find("Welcome") != std::string::npos) text += "drawn\n";
      return text;
    });
    if (c.told) {
      EXPECT_EQ(said,
                "5\n" + std::string(c.missing) + " is missing from " + dir +
                    ", and this account may not make files there.\n"
                    "The directory was made by an older qeb-make. The teacher completes it once (see man "
                    "qeb): qeb-class complete " +
                    dir + "\n");
      EXPECT_FALSE(data.Exists(c.missing));
    } else {
      EXPECT_EQ(said, "0\n\n");
      EXPECT_TRUE(data.Exists(c.missing));
    }
  }
}

// A directory an older qeb-make compiled and students used: the command
// makes what is missing, empty, and leaves every file that is there byte
// for byte; the next test is saved behind the old ones with its details.
TEST(ClassDirectory, CompletingAnOlderDirectoryLosesNothingSaved) {
  ScratchDir scratch;
  ScratchDir data;
  program::WriteQuiz(data);
  {
    support::ProgramRun run(data.path(), data.path());
    program::KeepItemOrder(run.hm.random, 3);
    ASSERT_EQ(run.Run(kNewStudentTakesATest).exitCode, 0);
  }
  // What an older program left: no details, no versions.
  ASSERT_EQ(std::remove(data.PathOf(students::kDetailsFileName).c_str()), 0);
  ASSERT_EQ(std::remove(data.PathOf("QEB~VER.DAT").c_str()), 0);
  const std::map<std::string, std::string> saved = Files(data);

  const support::ToolRun done = support::RunTool("qeb-class", scratch, {"complete", data.path()});
  EXPECT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.out, "qeb-class: " + data.path() + ": made QEB~DET.DAT, QEB~VER.DAT\n");
  std::map<std::string, std::string> now = Files(data);
  EXPECT_EQ(now.at(students::kDetailsFileName), "");
  EXPECT_EQ(now.at("QEB~VER.DAT"), "");
  now.erase(students::kDetailsFileName);
  now.erase("QEB~VER.DAT");
  EXPECT_EQ(now, saved);

  const support::ToolRun again = support::RunTool("qeb-class", scratch, {"complete", data.path()});
  EXPECT_EQ(again.out, "qeb-class: " + data.path() + ": no file was missing\n");

  support::ProgramRun run(data.path(), data.path());
  program::KeepItemOrder(run.hm.random, 3);
  ASSERT_EQ(run.Run("<SNAP:w> ann<CR>lee<CR><CR><CR>a<CR>a<CR>b<CR>c<CR><ESC><CR><ESC><CR><ESC><CR><ESC><CR>"
                    "<ESC> ")
                .exitCode,
            0);
  // The old test is linked to the new one (its NextRecord, bytes 28-29), and
  // is otherwise as it was; its details stay unknown, the new test's known.
  const std::string responses = data.ReadFile(students::kResponseFileName);
  const std::string old = saved.at(students::kResponseFileName);
  ASSERT_EQ(responses.size(), 2 * students::kResponseRecordSize);
  EXPECT_EQ(responses.substr(0, 28), old.substr(0, 28));
  EXPECT_EQ(responses.substr(30, students::kResponseRecordSize - 30), old.substr(30));
  const std::string details = data.ReadFile(students::kDetailsFileName);
  ASSERT_EQ(details.size(), 2 * students::kDetailsEntrySize);
  EXPECT_EQ(details.substr(0, students::kDetailsEntrySize), std::string(students::kDetailsEntrySize, '\0'));
  EXPECT_NE(details.substr(students::kDetailsEntrySize), std::string(students::kDetailsEntrySize, '\0'));
}

}  // namespace
}  // namespace qeb::class_tool
