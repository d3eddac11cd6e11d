// What qeb-web checks before it serves: that no account but root and its
// own can replace the program it runs, that the program can run on the
// data directory, and what it warns of there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "data_dir_checks.h"
#include "program_guard.h"
#include "program_setup.h"
#include "support/scratch_dir.h"

namespace qeb::web {
namespace {

namespace fs = std::filesystem;

// The owner given in the root-only rows; lchown takes a bare number, so no account of that number
// has to exist.
constexpr unsigned kOtherUser = 12345;

// A failing ASSERT in a void helper returns from the helper only, so the test that called it
// carries on after the failure is recorded.
void Mode(const std::string& path, unsigned mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// lchown changes a link itself rather than what it leads to, and a group of -1 leaves the group as
// it was; giving a file away needs root.
void Owner(const std::string& path, unsigned user) {
  ASSERT_EQ(::lchown(path.c_str(), user, static_cast<gid_t>(-1)), 0) << path;
}

// A row of the data directory's checks: what is done to the directory,
// and what the check says of it.
struct DirCase {
  const char* what;
  // Runs on the fresh scratch directory just before the check is called.
  std::function<void(support::ScratchDir&)> make;
  const char* says;  // "" when nothing is wrong
};

TEST(ProgramReplaceable, OnlyRootAndItsOwnAccountMayChangeTheProgramOrAFolderAboveIt) {
  struct Case {
    const char* what;
    // Called after all three paths are set to 0755, so it only has to make the one change its row
    // is about.
    std::function<void(const std::string& top, const std::string& bin, const std::string& program)> change;
    const char* named;  // the path the refusal names: "" when there is none
    bool asRootOnly;    // changes an owner
  };
  const Case cases[] = {
      // The scratch folder lies in /tmp: sticky, so its entry of ours is safe.
      {"as made", [](auto&, auto&, auto&) {}, "", false},
      {"a folder others can write", [](auto&, auto& bin, auto&) { Mode(bin, 0777); }, "bin", false},
      {"a folder the group can write", [](auto&, auto& bin, auto&) { Mode(bin, 0775); }, "bin", false},
      {"a sticky folder others can write", [](auto&, auto& bin, auto&) { Mode(bin, 01777); }, "", false},
      {"a folder further up", [](auto& top, auto&, auto&) { Mode(top, 0777); }, "top", false},
      {"the program others can write", [](auto&, auto&, auto& program) { Mode(program, 0757); }, "qeb",
       false},
      {"the program of another account", [](auto&, auto&, auto& program) { Owner(program, kOtherUser); },
       "qeb", true},
      {"a folder of another account", [](auto&, auto& bin, auto&) { Owner(bin, kOtherUser); }, "bin", true},
      {"the program of another account in a sticky folder",
       [](auto&, auto& bin, auto& program) {
         Mode(bin, 01777);
         Owner(program, kOtherUser);
       },
       "qeb", true},
  };
  // The effective user is handed in as the program's own account, so files the test makes count as
  // its own and only the changed path is at fault.
  const unsigned account = ::geteuid();
  for (const Case& c : cases) {
    // Changing an owner needs root; as any other user these rows are passed over without being
    // reported as skipped.
    if (c.asRootOnly && account != 0) continue;
    // A fresh tree for each row, so one row's modes and owners do not carry into the next.
    support::ScratchDir scratch;
    const std::string top = scratch.PathOf("top"), bin = scratch.PathOf("top/bin"),
                      program = scratch.PathOf("top/bin/qeb");
    // Writing the file brings top and bin into being, which the chmod calls below rely on.
    scratch.WriteFile("top/bin/qeb", "#!/bin/sh\n");
    Mode(top, 0755);
    Mode(bin, 0755);
    Mode(program, 0755);
    c.change(top, bin, program);
    // canonical resolves any links in the scratch path, so the folders the check walks up through
    // are the real ones.
    const std::optional<std::string> refusal = ProgramReplaceable(fs::canonical(program).string(), account);
    // gtest builds the message only when the expectation fails, that is when a refusal exists, so
    // *refusal is read only then.
    if (*c.named == '\0') {
      EXPECT_FALSE(refusal) << c.what << ": " << *refusal;
      continue;
    }
    // ASSERT ends the whole test here, since every line below reads through refusal.
    ASSERT_TRUE(refusal) << c.what;
    const std::string named = c.named;
    // A refusal about the program holds its path followed by ": " and must not speak of a folder;
    // with bin at 0777 the text must hold "folder ", bin's full path and a space.
    if (named == "qeb") {
      EXPECT_NE(refusal->find(program + ": "), std::string::npos) << c.what << ": " << *refusal;
      EXPECT_EQ(refusal->find("folder"), std::string::npos) << c.what << ": " << *refusal;
    } else {
      EXPECT_NE(refusal->find("folder " + (named == "bin" ? bin : top) + " "), std::string::npos)
          << c.what << ": " << *refusal;
    }
    // Each refusal, whatever it names, offers a way out after "Fix: " and fits on one line.
    EXPECT_NE(refusal->find("Fix: "), std::string::npos) << c.what << ": " << *refusal;
    EXPECT_EQ(refusal->find('\n'), std::string::npos) << c.what;
  }
}

TEST(DataDirRefusal, WhatStopsTheProgramOnTheDirectory) {
  // A link named QEB passes wherever it leads, even nowhere, while a directory QEB, or a file or
  // link whose name differs from QEB only in case, is refused.
  const DirCase cases[] = {
      {"a directory of data files", [](auto&) {}, ""},
      {"a link QEB", [](auto& d) { fs::create_symlink("/bin/true", d.PathOf("QEB")); }, ""},
      {"a link QEB that leads nowhere", [](auto& d) { fs::create_symlink("/nowhere/qeb", d.PathOf("QEB")); },
       ""},
      {"QEB a directory", [](auto& d) { d.MakeDir("QEB"); }, "/QEB is a directory"},
      {"a file qeb", [](auto& d) { d.WriteFile("qeb", "x"); }, "/qeb stands where the program's link"},
      {"a link Qeb", [](auto& d) { fs::create_symlink("/bin/true", d.PathOf("Qeb")); }, "/Qeb stands where"},
  };
  for (const DirCase& c : cases) {
    support::ScratchDir dir;
    dir.WriteFile("QEB~STU.DAT", "");
    c.make(dir);
    const std::optional<std::string> refusal = DataDirRefusal(dir.path());
    if (*c.says == '\0') {
      EXPECT_FALSE(refusal) << c.what << ": " << *refusal;
    } else {
      ASSERT_TRUE(refusal) << c.what;
      // The expected text is put after the directory's own path, so "/QEB is a directory" must
      // name this very directory.
      EXPECT_NE(refusal->find(dir.path() + c.says), std::string::npos) << *refusal;
    }
  }
}

TEST(DataDirRefusal, AFileThisAccountCannotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  support::ScratchDir dir;
  // 0755 lets the other account read the directory but not make or remove entries in it.
  Mode(dir.path(), 0755);
  dir.WriteFile("QEB~STU.DAT", "");
  dir.WriteFile("QEB~RSP.DAT", "");
  // One file any account may write, the other only its owner, root.
  Mode(dir.PathOf("QEB~STU.DAT"), 0666);
  Mode(dir.PathOf("QEB~RSP.DAT"), 0644);
  // As an account that may write one file and not the other.
  const pid_t child = ::fork();
  // The child takes the group before the user, since once it gives up root it could no longer
  // change its group.
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::optional<std::string> refusal = DataDirRefusal(dir.path());
    ::_exit(refusal && refusal->find("cannot write " + dir.PathOf("QEB~RSP.DAT")) != std::string::npos ? 0
                                                                                                       : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The parent learns only the exit code: 0 means the refusal named QEB~RSP.DAT, the file left at
  // 0644, and 2 that the change of account failed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // With both files writable by every account nothing is refused, so the refusal above was about
  // that file alone.
  Mode(dir.PathOf("QEB~RSP.DAT"), 0666);
  EXPECT_FALSE(DataDirRefusal(dir.path()));
}

// Every tab's program would end before its first screen in such a
// directory; qeb-web says so once, at start, with the teacher's command.
TEST(IncompleteDirectoryLines, AFirstUseFileThisAccountCannotMake) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  support::ScratchDir dir;
  // 02755 with root as owner: only root may make files here, and new entries take the directory's
  // group.
  Mode(dir.path(), 02755);
  EXPECT_FALSE(IncompleteDirectoryLines(dir.path())) << "an account that may make the files makes them";
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // The lines are joined with spaces so both phrases can be looked for in one text, whichever
    // line holds each.
    const auto lines = IncompleteDirectoryLines(dir.path());
    std::string text;
    if (lines)
      for (const std::string& line : *lines) text += line + " ";
    ::_exit(text.find("is missing from " + dir.path()) != std::string::npos &&
                    text.find("qeb-class complete") != std::string::npos
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(DataDirWarnings, ADirectoryOthersCanChangeAndALinkThatLeadsAstray) {
  const DirCase cases[] = {
      {"the recipe's directory", [](auto& d) { Mode(d.path(), 02755); }, ""},
      {"a link to the program", [](auto& d) { fs::create_symlink("/bin/true", d.PathOf("QEB")); }, ""},
      {"the group may write", [](auto& d) { Mode(d.path(), 02775); }, "can write"},
      {"everyone may write", [](auto& d) { Mode(d.path(), 0777); }, "(mode 0777)"},
      {"a link that leads nowhere", [](auto& d) { fs::create_symlink("/nowhere/qeb", d.PathOf("QEB")); },
       "/QEB leads nowhere"},
      {"a link to a file others can write",
       [](auto& d) {
         // The file lies in a folder of the scratch directory and any account may write it; the
         // link QEB leads to it.
         d.WriteFile("elsewhere/prog", "");
         Mode(d.PathOf("elsewhere/prog"), 0777);
         fs::create_symlink(d.PathOf("elsewhere/prog"), d.PathOf("QEB"));
       },
       "other accounts can write"},
  };
  for (const DirCase& c : cases) {
    support::ScratchDir dir;
    // Every row starts from 0755 so the run's umask cannot bring in a warning the row did not ask
    // for.
    Mode(dir.path(), 0755);
    c.make(dir);
    const std::vector<std::string> warnings = DataDirWarnings(dir.path(), "/usr/bin/qeb");
    if (*c.says == '\0') {
      // Reached only with a warning present, so front() has one to show.
      EXPECT_TRUE(warnings.empty()) << c.what << ": " << warnings.front();
    } else {
      // Each bad row must give exactly one warning.
      ASSERT_EQ(warnings.size(), 1u) << c.what;
      EXPECT_NE(warnings[0].find(c.says), std::string::npos) << c.what << ": " << warnings[0];
      // rfind from position 0 finds the prefix only when the text starts with it.
      EXPECT_EQ(warnings[0].rfind("qeb-web: warning: ", 0), 0u) << warnings[0];
    }
  }
}

// A data directory named by a link is judged by the directory the link
// leads to, not by the link, whose own mode lets every account write.
TEST(DataDirWarnings, ADirectoryNamedByALinkIsJudgedByItself) {
  support::ScratchDir scratch;
  scratch.MakeDir("class");
  fs::create_symlink(scratch.PathOf("class"), scratch.PathOf("by-link"));
  Mode(scratch.PathOf("class"), 02755);
  EXPECT_EQ(DataDirWarnings(scratch.PathOf("by-link"), "/usr/bin/qeb"), std::vector<std::string>{});
  // Only the real directory's mode changes between the two calls, so the warning below can come
  // from nothing but it.
  Mode(scratch.PathOf("class"), 0777);
  const std::vector<std::string> warnings = DataDirWarnings(scratch.PathOf("by-link"), "/usr/bin/qeb");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("(mode 0777)"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace qeb::web
