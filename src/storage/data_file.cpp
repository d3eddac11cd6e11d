#include "storage/data_file.h"

#include "platform/io_error.h"

namespace qeb::storage {

int TryOpenOrCreateDataFile(platform::FileSystem& fs, platform::RecordFile& file) {
  const int opened = file.TryOpen();
  if (opened != platform::kFileNotFound) return opened;
  if (int e = file.TryCreate()) return e;
  // Made, but the disk failed under it: no file the program could not make.
  if (int e = fs.SyncDirectory()) platform::RaiseIoError(e, file.Name(), "creating");
  return 0;
}

void OpenOrCreateDataFile(platform::FileSystem& fs, platform::RecordFile& file) {
  if (int e = TryOpenOrCreateDataFile(fs, file)) platform::RaiseIoError(e, file.Name(), "opening");
}

}  // namespace qeb::storage
