// The program's own directory comes from the last "QEB" of its path.
#include "frame/program_directory.h"

#include <gtest/gtest.h>

#include "platform/program_path.h"

namespace qeb::frame {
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
      {"/home/ann/course/QEB", "/HOME/ANN/COURSE"},
      {"/srv/qeb-data/build/qeb", "/SRV/QEB-DATA/BUILD"},
      {"/QEB", ""},
      {"QEB", ""},  // three characters or fewer: no change
      {"/a/deep/path/that/runs/well/past/fifty/characters/of/text/course/QEB",
       "/A/DEEP/PATH/THAT/RUNS/WELL/PAST/FIFTY/CHARACTERS/OF/TEXT/COURSE"},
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

}  // namespace
}  // namespace qeb::frame
