// The whole compilation: read the source, lay it out, write the data.
#pragma once

#include <string>

#include "course/data_dir_writer.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// Writes nothing when the source has errors. True on success. The data
// directory is written through disk (its current directory is where a
// relative outDir starts); beforeSwap sees the new files before they are
// put in place (data_dir_writer.h). The short form uses a disk of its own
// at the process's working directory.
bool BuildCourse(platform::FileSystem& disk, const std::string& sourceDir, const std::string& outDir,
                 Diagnostics& diag, BuildFigures& figures, const BeforeSwap& beforeSwap = {});
bool BuildCourse(const std::string& sourceDir, const std::string& outDir, Diagnostics& diag,
                 BuildFigures& figures);

}  // namespace qeb::course
