// The bank list QEB~MST.FIL: any lines give a directory of banks whose
// names are at most 80 characters, whose bank keys fit the key file, and
// whose banks open or are reported missing without a crash.
//
// Input: the bytes of the bank list.
#include <cstdint>

#include "common/line_list.h"
#include "fuzz_support.h"
#include "itemdb/bank_directory.h"
#include "itemdb/item_db.h"
#include "itemdb/item_fetch.h"
#include "platform/file_system.h"
#include "platform/io_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qeb;
  static const fuzzing::WorkDir dir("banklist");
  dir.Clear();
  fuzzing::WriteHostFile(dir.path / "QEB~MST.FIL",
                         std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::WriteHostFile(dir.path / "B1.BNK", std::string(300, 'x'));
  platform::FileSystem fs(dir.path.string());
  common::NodePool pool;
  itemdb::ItemDb db(fs, pool);
  int ticks = 0;
  db.busyTick = [&ticks] { ++ticks; };
  try {
    itemdb::LoadBankDirectory(db);
    int banks = 0;
    for (const common::LineNode* bank = db.banks.BankDirectory; bank != nullptr; bank = bank->Next, ++banks) {
      if (bank->Text.size() > common::kLineCapacity) __builtin_trap();
      if (itemdb::BankKey(bank->Text).size() > common::kLineCapacity + 1) __builtin_trap();
      (void)itemdb::OpenBankAt(db, itemdb::ItemRef{bank->Number, 0, 1});
    }
    if (banks != ticks) __builtin_trap();  // one tick per listed bank
  } catch (const platform::IoError&) {
  }
  return 0;
}
