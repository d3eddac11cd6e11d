// qeb-dump item DIR KEY: an item's lines exactly as the program fetches them.
#include <iostream>
#include <memory>

#include "dump_commands.h"
#include "platform/cp437.h"
#include "shared/data_dir.h"

namespace qeb::dump {

namespace {

struct ItemOptions {
  std::string dir;
  std::string key;
  int maxLines = 0;
  bool count = false;
};

}  // namespace

void AddItemCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ItemOptions>();
  CLI::App* sub = app.add_subcommand("item", "Print the lines of the item filed under KEY, one per line.");
  sub->add_option("DIR", options->dir, "data directory")->required();
  sub->add_option("KEY", options->key, "the item's key")->required();
  sub->add_option("--max", options->maxLines, "stop after N lines (0: no limit)")
      ->check(CLI::NonNegativeNumber);
  sub->add_flag("--count", options->count, "print the line count the fetch reports instead of the lines");
  sub->callback([options, &exitCode] {
    const auto key = platform::UnescapeToCp437(options->key);
    if (!key) {
      std::cerr << "qeb-dump: KEY holds a character code page 437 lacks, or a malformed escape\n";
      exitCode = kExitUsage;
      return;
    }
    course::DataDir data(options->dir);
    if (!course::OpenDataDirOrSay(data, "qeb-dump", exitCode, std::cerr)) return;
    common::LineList lines = nullptr;
    int count = 0;
    itemdb::FetchItem(data.db, *key, options->maxLines, lines, count);
    if (count == 0) {
      std::cerr << "qeb-dump: no item under key " << platform::EscapeCp437(*key) << "\n";
      exitCode = kExitNotFound;
      return;
    }
    if (options->count) {
      std::cout << count << '\n';
    } else {
      for (const common::LineNode* line = lines; line != nullptr; line = line->Next)
        std::cout << platform::EscapeCp437(line->Text) << '\n';
    }
    common::FreeLineList(data.pool, lines);
    exitCode = kExitOk;
  });
}

}  // namespace qeb::dump
