#include "itemdb/item_fetch.h"

#include <array>

#include "itemdb/item_db.h"
#include "platform/little_endian.h"

namespace qeb::itemdb {

namespace {

inline constexpr std::size_t kItemRefSize = 6;

std::int16_t Int16At(const std::uint8_t* bytes) {
  return platform::ReadInt16(bytes);
}

}  // namespace

ItemRef ReadItemRef(platform::RecordFile& index, std::int16_t record) {
  std::array<std::uint8_t, kItemRefSize> bytes{};
  index.Seek(record);
  index.Read(bytes.data());
  return ItemRef{Int16At(&bytes[0]), Int16At(&bytes[2]), Int16At(&bytes[4])};
}

void FetchItem(ItemDb& db, std::string_view key, int maxLines, common::LineList& lines, int& count) {
  lines = nullptr;
  count = 0;
  // A line text used as a key may be longer than any key the file can hold.
  if (key.empty() || key.size() > static_cast<std::size_t>(kMaxKeyLength)) return;
  std::int16_t record = -1;
  KeySearch(db.keyFile, kFindMode, key, record);
  if (record == -1) return;
  const ItemRef ref = ReadItemRef(db.ItemIndex, record);

  std::string line;
  DecoderState state;
  int hashLines = 0;
  if (!OpenBankAt(db, ref)) return;
  common::LineNode* tail = nullptr;
  for (bool done = false; !done;) {
    const Code code = ReadCode(db);
    const std::string text = DecodeToken(db.words, state, code);
    const std::uint8_t b = code.First();
    if (b == 13) continue;
    if (b != 26 && b != 0x0A) {
      line += text;
      if (line.size() > common::kLineCapacity) line.resize(common::kLineCapacity);
      continue;
    }
    db.Tick();
    if (b == 26)
      hashLines = 2;
    else if (!line.empty() && line[0] == '#')
      ++hashLines;
    if (hashLines < 2) {
      common::LineNode* node = common::NewLineNode(db.nodes);
      node->Text = line;
      if (tail == nullptr)
        lines = node;
      else
        tail->Next = node;
      tail = node;
    }
    line.clear();
    ++count;
    done = hashLines >= 2 || (maxLines > 0 && count >= maxLines);
  }
}

std::string BankKey(const common::LineNode& directoryNode) {
  const std::string& name = directoryNode.Text;
  const std::size_t hash = name.find('#');
  const std::size_t from = hash == std::string::npos ? 0 : hash + 1;
  const std::size_t to = name.find(".BNK");
  std::string key = "b";
  if (to == std::string::npos || to <= from) return key;
  for (std::size_t i = from; i < to; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    key.push_back(c);
  }
  return key;
}

}  // namespace qeb::itemdb
