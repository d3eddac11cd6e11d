#include "program/program_directory.h"

#include "platform/letter_case.h"

namespace qeb {

std::string ProgramDirectory(std::string_view programPath) {
  // Host paths are longer than the old 50-character text could hold; the
  // whole path is searched so that a deep data directory still works.
  const std::string upper = platform::UpperLetters(programPath);
  if (upper.size() <= 3) return {};
  const std::size_t last = upper.rfind("QEB");
  if (last == std::string::npos) return {};
  // The program word is looked for in capitals, but the directory keeps the
  // case it has: on a host where Course and COURSE are two directories, the
  // capitals alone could name the wrong one.
  std::string dir(programPath.substr(0, last));
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

}  // namespace qeb
