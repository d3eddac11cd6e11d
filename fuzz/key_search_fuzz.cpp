// Key search and insert on arbitrary key files.
//
// Input: a count byte n, then n operations, then the bytes of the key file.
// An operation is one byte (bit 7: add instead of find; bit 6: give the
// entry at the cursor a record afterwards; bits 0-5: key length, 0 to 63)
// followed by the key's bytes. Whatever the bytes, nothing may crash or
// hang; a search that says it ended on the key's own entry has that key at
// the cursor; a file that checks sound must stay sound through the adds.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "itemdb/key_file.h"
#include "itemdb/key_walk.h"
#include "platform/file_system.h"
#include "platform/io_error.h"

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 128;  // more pages add time, not cases

struct Operation {
  bool add;
  bool give;
  std::string key;
};

// One directory for the whole fuzzing run, made on first use.
const std::string& WorkDirectory() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qeb-keyfuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return dir;
}

void RunOperations(qeb::itemdb::KeyFile& kf, const std::vector<Operation>& operations) {
  using namespace qeb::itemdb;
  const bool soundBefore = CheckKeyTree(kf).empty();
  std::int16_t next = 0;
  for (const Operation& op : operations) {
    const KeySearchOutcome outcome =
        kf.KeySearch(op.add ? KeySearchMode::kAdd : KeySearchMode::kFind, op.key, next++).outcome;
    const std::string current = kf.KeyCurrentKey();
    if (current.size() > static_cast<std::size_t>(kMaxKeyLength)) std::abort();
    // Callers take these outcomes for the key's own entry at the cursor.
    const bool ownEntry = outcome == KeySearchOutcome::kFound ||
                          outcome == KeySearchOutcome::kFoundNoRecord ||
                          outcome == KeySearchOutcome::kAlreadyPresent;
    if (ownEntry && current != op.key) std::abort();
    if (op.give) kf.GiveRecordAtCursor(next++);
  }
  std::size_t keys = 0;
  WalkKeys(kf, [&keys](std::string_view, std::int16_t) { ++keys; });
  if (soundBefore && !CheckKeyTree(kf).empty()) std::abort();
  kf.DropCache();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  std::vector<Operation> operations;
  const int count = size > 0 ? data[at++] % 16 : 0;
  for (int i = 0; i < count && at < size; ++i) {
    const std::uint8_t head = data[at++];
    const std::size_t length = std::min<std::size_t>(head & 0x3F, size - at);
    operations.push_back({(head & 0x80) != 0, (head & 0x40) != 0,
                          std::string(reinterpret_cast<const char*>(data + at), length)});
    at += length;
  }
  const std::size_t fileBytes = std::min(size - at, kMaxFileBytes);

  const std::string& dir = WorkDirectory();
  {
    std::ofstream out(std::filesystem::path(dir) / "QEB~KEY.FIL", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(fileBytes));
  }

  qeb::platform::FileSystem fs(dir);
  qeb::itemdb::KeyFile kf(fs);
  try {
    kf.Open();
    RunOperations(kf, operations);
    kf.Close();
  } catch (const qeb::platform::IoError&) {
    // A defined end: the program would stop with the I/O error report.
  }
  return 0;
}
