/*
 * Looks an item's key up in the key file, reads its bank position from the item index and decodes
 * its word codes into lines. BankKey and FindTestItemKey derive and check the key of a bank's test
 * item.
 */
#include "itemdb/item_fetch.h"

#include "itemdb/item_db.h"
#include "itemdb/word_code.h"
#include "platform/letter_case.h"

namespace qeb::itemdb {

ItemRef ReadItemRef(platform::RecordFile& index, std::int16_t record) {
  ItemRefBytes bytes{};
  index.Seek(record);
  index.Read(bytes.data());
  return UnpackItemRef(bytes);
}

void FetchItem(ItemDb& db, std::string_view key, int maxLines, common::LineList& lines, int& count) {
  lines = nullptr;
  count = 0;
  // A line text used as a key may be longer than any key the file can hold.
  if (key.empty() || key.size() > static_cast<std::size_t>(kMaxKeyLength)) return;
  // A prefix hit also carries a record, so a key that ends inside a longer key fetches that longer
  // key's item.
  const std::int16_t record = db.keyFile.KeySearch(KeySearchMode::kFind, key).record;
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
    // DecodeToken has already run, so the decoder state advances even for a skipped code.
    if (b == kSkippedByte) continue;
    if (b != kBankEnd && b != kLineEnd) {
      line += text;
      if (line.size() > common::kLineCapacity) line.resize(common::kLineCapacity);
      continue;
    }
    db.Tick();
    // The bank end forces hashLines to 2, so the partial line in progress is dropped and the loop
    // stops.
    if (b == kBankEnd)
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

std::string BankKey(std::string_view listedName) {
  // For "1#GEO.BNK" the hash is at 1, so from is 2 and to is 5, giving "b" plus "geo", that is
  // "bgeo"; with no ".BNK" or nothing in between, only "b" is returned.
  const std::size_t hash = listedName.find('#');
  const std::size_t from = hash == std::string_view::npos ? 0 : hash + 1;
  const std::size_t to = listedName.find(".BNK");
  if (to == std::string_view::npos || to <= from) return "b";
  std::string key = "b";  // appended to: GCC 12 -O3 warns (-Wrestrict) of "b" + a string
  key += platform::LowerLetters(listedName.substr(from, to - from));
  return key;
}

std::string FindTestItemKey(ItemDb& db, const common::LineNode& bank) {
  if (db.keyFile.KeySearch(KeySearchMode::kFind, BankKey(bank.Text)).record == -1) return {};
  std::string key = db.keyFile.KeyCurrentKey();
  if (key.size() <= 1 || key[0] != 'b') return {};
  return key;
}

}  // namespace qeb::itemdb
