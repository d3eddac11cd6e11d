// The course source as qeb-make reads and checks it: any course.toml and
// any Aiken question file end in a laid-out course or in refusals that name
// a file and line; nothing crashes or hangs, and nothing is written.
//
// Input, parts cut at "\n@@\n": course.toml, then questions.txt.
#include <cstdint>

#include "course/course_reader.h"
#include "fuzz_support.h"
#include "shared/course_layout.h"
#include "shared/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qeb;
  static const fuzzing::WorkDir dir("course");
  const std::vector<std::string> parts = fuzzing::SplitInput(data, size, 2);
  dir.Clear();
  fuzzing::WriteHostFile(dir.path / "course.toml", parts[0]);
  fuzzing::WriteHostFile(dir.path / "questions.txt", parts[1]);
  course::Diagnostics diag;
  const course::Course source = course::ReadCourseSource(dir.path.string(), diag);
  if (!diag.Failed()) (void)course::LayOutCourse(source, diag);
  return 0;
}
