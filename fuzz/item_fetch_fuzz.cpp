// Item fetch on arbitrary bank, item index and word table bytes: whatever
// the data, a fetch ends with lines, with no text, or with the I/O error
// report, and never reads outside its buffers or hangs.
//
// Input layout: four signed bytes (the records of the keys "bt1", "c1",
// "q1", "q2"), one byte of line limit, one byte n, n bytes of item index,
// up to 1920 bytes of word table, and the rest is bank 1.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/line_list.h"
#include "itemdb/item_db.h"
#include "itemdb/item_db_open.h"
#include "itemdb/word_code.h"
#include "platform/io_error.h"

namespace {

constexpr std::size_t kHeader = 6;
constexpr std::string_view kKeys[] = {"bt1", "c1", "q1", "q2"};

void WriteHostFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One directory per process, removed when the process ends.
struct WorkDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qeb-item-fuzz-" + std::to_string(::getpid()));
  WorkDir() { std::filesystem::create_directories(path); }
  ~WorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::filesystem::path& WorkDirectory() {
  static const WorkDir dir;
  return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t indexBytes = std::min<std::size_t>(data[5], size - kHeader);
  std::string_view rest = input.substr(kHeader + indexBytes);
  const std::string_view table = rest.substr(0, std::min(rest.size(), qeb::itemdb::kWordTableBytes));
  const std::string_view bank = rest.substr(table.size());

  const std::filesystem::path& dir = WorkDirectory();
  std::filesystem::remove(dir / "QEB~KEY.FIL");
  WriteHostFile(dir / "QEB~IDX.FIL", input.substr(kHeader, indexBytes));
  WriteHostFile(dir / "WordTable.Fil", table);
  WriteHostFile(dir / "B1.BNK", bank);
  // Bank 2 is listed but has no file; bank 3 is the same file as bank 1.
  WriteHostFile(dir / "QEB~MST.FIL", "1#b1.bnk\r\n2#b2.bnk\r\n$3#B1.BNK\r\n");

  qeb::platform::FileSystem fs(dir.string());
  qeb::common::NodePool pool;
  qeb::itemdb::ItemDb db(fs, pool);
  try {
    qeb::itemdb::OpenItemDb(db);
    for (std::size_t k = 0; k < std::size(kKeys); ++k) {
      const std::int16_t record = static_cast<std::int8_t>(data[k]);
      db.keyFile.KeySearch(qeb::itemdb::KeySearchMode::kAdd, kKeys[k], record);
    }
    const int maxLines = data[4] % 4;
    for (std::string_view key : {"bt1", "q2", "c1", "q1", "b", "zz"}) {
      qeb::common::LineList lines = nullptr;
      int count = 0;
      try {
        qeb::itemdb::FetchItem(db, key, maxLines, lines, count);
      } catch (const qeb::platform::IoError&) {
        // A record past the index: the program would end with the report.
      }
      for (const qeb::common::LineNode* n = lines; n != nullptr; n = n->Next)
        if (n->Text.size() > qeb::common::kLineCapacity) __builtin_trap();
      qeb::common::FreeLineList(pool, lines);
    }
    qeb::itemdb::CloseItemDb(db);
  } catch (const qeb::platform::IoError&) {
    // A short word table ends the program with the report before any fetch.
  }
  return 0;
}
