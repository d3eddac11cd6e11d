// The program's own directory comes from the last "QEB" of its path.
#include "program/program_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/program_path.h"
#include "support/scratch_dir.h"

namespace qeb {
namespace {

TEST(ProgramDirectoryTest, TheLastQebOfThePathDecides) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {
      {"C:\\TESTS\\QEB.EXE", "C:\\TESTS"},
      {"C:\\QEB.EXE", "C:"},
      {"C:\\QEB\\RUN.EXE", "C:"},  // the file name has none: the directory's counts
      {"C:\\TOOLS\\RUN.EXE", ""},
      {"C:\\QEB\\QEB2.EXE", "C:\\QEB"},
      {"/home/ann/course/QEB", "/home/ann/course"},
      // Found in any case; the directory keeps its own, since Course and
      // COURSE may be two directories.
      {"/srv/qeb-data/build/qeb", "/srv/qeb-data/build"},
      {"/data/Course/Qeb", "/data/Course"},
      {"/QEB", ""},
      {"QEB", ""},  // three characters or fewer: no change
      {"/a/deep/path/that/runs/well/past/fifty/characters/of/text/course/QEB",
       "/a/deep/path/that/runs/well/past/fifty/characters/of/text/course"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramDirectory(c.path), c.dir) << c.path;
}

TEST(ProgramPathTest, KeepsLinksAndFoldsDotsLexically) {
  using platform::ProgramPath;
  EXPECT_EQ(ProgramPath("./QEB", "/data/course", ""), "/data/course/QEB");
  EXPECT_EQ(ProgramPath("../course/QEB", "/data/other", ""), "/data/course/QEB");
  EXPECT_EQ(ProgramPath("/data//course/./QEB", "/", ""), "/data/course/QEB");
  EXPECT_EQ(ProgramPath("sh", "/x", "/nonexistent:/bin"), "/bin/sh");
}

TEST(ProgramPathTest, ASearchSkipsADirectoryOfTheProgramsName) {
  support::ScratchDir dir;
  dir.MakeDir("first/qebrun");
  dir.WriteFile("second/qebrun", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(dir.PathOf("second/qebrun").c_str(), 0755), 0);
  EXPECT_EQ(platform::ProgramPath("qebrun", "/x", dir.PathOf("first") + ":" + dir.PathOf("second")),
            dir.PathOf("second/qebrun"));
}

}  // namespace
}  // namespace qeb
