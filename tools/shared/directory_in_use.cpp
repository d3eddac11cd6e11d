/*
 * Joins the named programs into one comma-separated list, each as its process number, then its
 * name in parentheses and its place when known.
 */
#include "shared/directory_in_use.h"

namespace qeb::course {

std::string ProgramList(const std::vector<ProgramInUse>& programs) {
  std::string text;
  for (const ProgramInUse& program : programs)
    text += std::string(text.empty() ? "" : ", ") + "process " + std::to_string(program.process) +
            (program.name.empty() ? "" : " (" + program.name + ")") +
            (program.place.empty() ? "" : " " + program.place);
  return text;
}

}  // namespace qeb::course
