// qeb-dump keys DIR: every stored key in key order.
#include <iostream>
#include <memory>

#include "dump_commands.h"
#include "itemdb/key_walk.h"
#include "platform/cp437.h"
#include "shared/data_dir.h"

namespace qeb::dump {

void AddKeysCommand(CLI::App& app, int& exitCode) {
  auto dir = std::make_shared<std::string>();
  CLI::App* sub =
      app.add_subcommand("keys", "List every key of the key file in key order: record number, key.");
  sub->add_option("DIR", *dir, "data directory")->required();
  sub->callback([dir, &exitCode] {
    course::DataDir data(*dir);
    if (!course::OpenDataDirOrSay(data, "qeb-dump", exitCode, std::cerr)) return;
    itemdb::WalkKeys(data.db.keyFile, [](std::string_view key, std::int16_t record) {
      std::cout << record << '\t' << platform::EscapeCp437(key) << '\n';
    });
    exitCode = kExitOk;
  });
}

}  // namespace qeb::dump
