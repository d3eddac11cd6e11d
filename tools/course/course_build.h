// The whole compilation: read the source, lay it out, write the data.
#pragma once

#include <string>

#include "course/data_dir_writer.h"
#include "course/diagnostics.h"

namespace qeb::course {

// Writes nothing when the source has errors. True on success.
bool BuildCourse(const std::string& sourceDir, const std::string& outDir, Diagnostics& diag,
                 BuildFigures& figures);

}  // namespace qeb::course
