#include "itemdb/bank_directory.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "itemdb/item_db.h"
#include "itemdb/word_code.h"
#include "platform/io_error.h"
#include "platform/little_endian.h"
#include "platform/text_file.h"

namespace qeb::itemdb {

namespace {

inline constexpr std::size_t kDirectoryLineLength = 80;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The number as the old runtime's Val read it into a 16-bit integer; text
// that is no number, or one out of range, gives 0. Hexadecimal ("$") takes
// up to four digits as a bit pattern, so "$FFFF" is -1.
std::int16_t ReadBankNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  if (i == text.size()) return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return 0;
    value = value * (hex ? 16 : 10) + digit;
    if (value > (hex ? 0xFFFF : 32768)) return 0;
  }
  if (hex) {
    const auto bits = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    return static_cast<std::int16_t>(negative ? -bits : bits);
  }
  if (negative) value = -value;
  if (value > 32767) return 0;
  return static_cast<std::int16_t>(value);
}

// Reads one byte of the current bank. False at the end of the bank: a
// failed block read, or the end of a last block shorter than 128 bytes.
bool ReadByte(BankSlot& slot, std::uint8_t& byte) {
  if (slot.Position > static_cast<int>(slot.BufferBytes)) {
    // A short block was the file's last; nothing follows it.
    if (slot.BufferBytes < kBlockSize) return false;
    std::size_t got = 0;
    if (slot.File.TryReadPartial(slot.Buffer.data(), got) != 0 || got == 0) return false;
    slot.BufferBytes = got;
    ++slot.BlockNo;
    slot.Position = 1;
  }
  byte = slot.Buffer[static_cast<std::size_t>(slot.Position - 1)];
  ++slot.Position;
  return true;
}

const common::LineNode* FindBank(const BankFiles& banks, std::int16_t bankNo) {
  for (const common::LineNode* node = banks.BankDirectory; node != nullptr; node = node->Next)
    if (node->Number == bankNo) return node;
  return nullptr;
}

}  // namespace

ItemRefBytes PackItemRef(const ItemRef& ref) {
  ItemRefBytes bytes{};
  platform::WriteInt16(&bytes[0], ref.BankNo);
  platform::WriteInt16(&bytes[2], ref.BlockNo);
  platform::WriteInt16(&bytes[4], ref.Position);
  return bytes;
}

ItemRef UnpackItemRef(const ItemRefBytes& bytes) {
  return ItemRef{platform::ReadInt16(&bytes[0]), platform::ReadInt16(&bytes[2]),
                 platform::ReadInt16(&bytes[4])};
}

void LoadBankDirectory(ItemDb& db) {
  BankFiles& banks = db.banks;
  banks.BankDirectory = nullptr;
  banks.DirectoryNodes.clear();

  platform::TextFile list;
  list.Assign(db.fs, kBankListName);
  // Only a missing list means a disk without banks; a list that is there
  // but cannot be opened is an I/O error, never replaced by an empty one.
  if (const int e = list.TryOpenRead()) {
    if (e != platform::kFileNotFound) platform::RaiseIoError(e, kBankListName, "opening");
    list.Create();
    list.Close();
    list.OpenRead();
  }
  common::LineNode* tail = nullptr;
  while (!list.Eof()) {
    const std::string line = list.ReadLine(kDirectoryLineLength);
    const std::size_t hash = line.find('#');
    if (hash == std::string::npos) continue;
    db.Tick();
    auto node = std::make_unique<common::LineNode>();
    node->Number = ReadBankNumber(std::string_view(line).substr(0, hash));
    node->Text = line.substr(hash + 1);
    common::UpcaseText(node->Text);
    common::LineNode* added = node.get();
    banks.DirectoryNodes.push_back(std::move(node));
    if (tail == nullptr)
      banks.BankDirectory = added;
    else
      tail->Next = added;
    tail = added;
  }
  list.Close();
}

bool OpenBankAt(ItemDb& db, const ItemRef& ref) {
  // A damaged index may point outside any block; such an item has no text.
  if (ref.Position < 1 || ref.Position > kBlockSize || ref.BlockNo < 0) return false;
  auto& slots = db.banks.OpenBanks;
  auto found =
      std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s->BankNo == ref.BankNo; });
  if (found == slots.end()) {
    if (slots.size() >= static_cast<std::size_t>(kMaxOpenBanks)) {
      slots.back()->File.Close();
      slots.pop_back();
    }
    const common::LineNode* node = FindBank(db.banks, ref.BankNo);
    if (node == nullptr) return false;
    auto slot = std::make_unique<BankSlot>();
    slot->File.Assign(db.fs, node->Text, kBlockSize);
    if (slot->File.TryOpen() != 0) return false;
    slot->BankNo = ref.BankNo;
    slots.push_back(std::move(slot));
    found = slots.end() - 1;
  }
  std::rotate(slots.begin(), found, found + 1);

  BankSlot& bank = *slots.front();
  // Seeking behind the end of the file means the index points past the
  // bank: the item is not there. Any other failed seek is an I/O error.
  if (int e = bank.File.TrySeek(ref.BlockNo)) {
    if (e == platform::kReadPastEnd) return false;
    platform::RaiseIoError(e, bank.File.Name(), "seeking in");
  }
  std::size_t got = 0;
  if (bank.File.TryReadPartial(bank.Buffer.data(), got) != 0 || got == 0) return false;
  bank.BufferBytes = got;
  bank.BlockNo = ref.BlockNo;
  bank.Position = ref.Position;
  return true;
}

Code ReadCode(ItemDb& db) {
  Code code;
  code.bytes[0] = kBankEnd;
  code.length = 1;
  if (db.banks.OpenBanks.empty()) return code;
  BankSlot& bank = *db.banks.OpenBanks.front();
  std::uint8_t byte = 0;
  if (!ReadByte(bank, byte)) return code;
  code.bytes[0] = byte;
  if (HasSecondByte(byte)) {
    std::uint8_t second = 0;
    if (!ReadByte(bank, second)) {
      code.bytes[0] = kBankEnd;
      return code;
    }
    code.bytes[1] = second;
    code.length = 2;
  }
  return code;
}

}  // namespace qeb::itemdb
