// qeb-dump banks DIR: one line per bank list entry.
#include <iostream>
#include <memory>

#include "dump_commands.h"
#include "platform/cp437.h"
#include "shared/data_dir.h"

namespace qeb::dump {

// The callback opens the data directory and returns at once when OpenDataDirOrSay fails, leaving
// exitCode to that call.
void AddBanksCommand(CLI::App& app, int& exitCode) {
  auto dir = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand(
      "banks",
      "List the bank list: number, file name, bank key, and whether its test item is found or missing.");
  sub->add_option("DIR", *dir, "data directory")->required();
  sub->callback([dir, &exitCode] {
    course::DataDir data(*dir);
    if (!course::OpenDataDirOrSay(data, "qeb-dump", exitCode, std::cerr)) return;
    // Walks the bank directory's linked list in its own order; each line is tab-separated: the
    // number, the file name, the bank key made from that name, and whether FindTestItem found the
    // test item.
    for (const common::LineNode* bank = data.db.banks.BankDirectory; bank != nullptr; bank = bank->Next) {
      std::string key;
      const bool found = course::FindTestItem(data.db, *bank, key);
      std::cout << bank->Number << '\t' << platform::EscapeCp437(bank->Text) << '\t'
                << platform::EscapeCp437(itemdb::BankKey(bank->Text)) << '\t' << (found ? "found" : "missing")
                << '\n';
    }
    // Missing test items only show in the output; the exit code is still success.
    exitCode = kExitOk;
  });
}

}  // namespace qeb::dump
