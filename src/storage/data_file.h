// Opening a data file that the directory's programs share, made when
// missing.
#pragma once

#include "platform/file_system.h"
#include "platform/record_file.h"

namespace qeb::storage {

// Opens file (assigned), or makes it when it does not exist. A file made
// has its name synced at once: the transactions that write it later sync
// no directory, and must not lose the file they wrote. Returns 0 or the
// error of the open or the make; a failed sync raises the I/O error report.
int TryOpenOrCreateDataFile(platform::FileSystem& fs, platform::RecordFile& file);
// The same; a failure raises the I/O error report.
void OpenOrCreateDataFile(platform::FileSystem& fs, platform::RecordFile& file);

}  // namespace qeb::storage
