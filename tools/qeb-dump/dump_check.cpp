// qeb-dump check DIR: the consistency of a data directory, one line per
// problem found.
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data_dir.h"
#include "dump_commands.h"
#include "itemdb/key_walk.h"
#include "platform/cp437.h"
#include "platform/record_file.h"

namespace qeb::dump {

namespace {

inline constexpr const char* kStudentFileName = "QEB~STU.DAT";
inline constexpr std::size_t kStudentRecordSize = 58;
inline constexpr std::size_t kStudentNameCapacity = 13;

struct Checker {
  DataDir& data;
  std::vector<std::string> problems;
  std::map<std::int16_t, std::int64_t> bankSizes;  // -1: the bank file cannot be opened
  platform::RecordFile students;
  std::int32_t studentCount = 0;

  void Report(std::string problem) { problems.push_back(std::move(problem)); }

  static std::string Quoted(std::string_view key) { return "\"" + platform::EscapeCp437(key) + "\""; }

  // Student keys share the key space; their records belong to the student
  // file. A key is a student's when the record it names carries that name.
  bool IsStudentKey(std::string_view key, std::int16_t record) {
    if (!students.IsOpen() || record < 0 || record >= studentCount) return false;
    std::uint8_t bytes[kStudentRecordSize] = {};
    if (students.TrySeek(record) != 0 || students.TryRead(bytes) != 0) return false;
    const std::size_t length = std::min<std::size_t>(bytes[0], kStudentNameCapacity);
    return key == std::string_view(reinterpret_cast<const char*>(bytes + 1), length);
  }

  std::int64_t BankSize(const frame::LineNode& bank) {
    auto [it, added] = bankSizes.emplace(bank.Number, -1);
    if (!added) return it->second;
    int handle = -1;
    if (data.fs.Open(bank.Text, platform::OpenMode::kReadOnly, handle) == 0) {
      std::int64_t size = 0;
      if (data.fs.Size(handle, size) == 0) it->second = size;
      data.fs.Close(handle);
    }
    return it->second;
  }

  const frame::LineNode* FindBank(std::int16_t number) const {
    for (const frame::LineNode* n = data.db.banks.BankDirectory; n != nullptr; n = n->Next)
      if (n->Number == number) return n;
    return nullptr;
  }

  void CheckItemRef(std::string_view key, std::int16_t record) {
    const itemdb::ItemRef ref = itemdb::ReadItemRef(data.db.ItemIndex, record);
    const std::string where = "key " + Quoted(key) + ": record " + std::to_string(record);
    const frame::LineNode* bank = FindBank(ref.BankNo);
    if (bank == nullptr) {
      Report(where + " names bank " + std::to_string(ref.BankNo) + ", which QEB~MST.FIL does not list");
      return;
    }
    const std::int64_t size = BankSize(*bank);
    if (size < 0) {
      Report(where + " names bank " + std::to_string(ref.BankNo) + ", whose file " +
             platform::EscapeCp437(bank->Text) + " cannot be opened");
      return;
    }
    const std::int64_t offset = std::int64_t{ref.BlockNo} * itemdb::kBlockSize + ref.Position - 1;
    if (ref.Position < 1 || ref.Position > itemdb::kBlockSize || ref.BlockNo < 0 || offset >= size) {
      Report(where + " points to block " + std::to_string(ref.BlockNo) + " position " +
             std::to_string(ref.Position) + ", outside " + platform::EscapeCp437(bank->Text) + " (" +
             std::to_string(size) + " bytes)");
    }
  }

  void CheckKeys() {
    const std::int32_t indexRecords = data.db.ItemIndex.Size();
    students.Assign(data.fs, kStudentFileName, kStudentRecordSize);
    if (students.TryOpenReadOnly() == 0 && students.TrySize(studentCount) != 0) studentCount = 0;

    std::vector<std::pair<std::string, std::int16_t>> keys;
    itemdb::WalkKeys(data.db.keyFile,
                     [&](std::string_view key, std::int16_t record) { keys.emplace_back(key, record); });
    for (const auto& [key, record] : keys) {
      if (IsStudentKey(key, record)) continue;
      if (record < 0 || record >= indexRecords) {
        Report("key " + Quoted(key) + ": record " + std::to_string(record) + " lies outside QEB~IDX.FIL (" +
               std::to_string(indexRecords) + " records)");
        continue;
      }
      CheckItemRef(key, record);
    }
    if (students.IsOpen()) students.TryClose();
  }

  std::vector<std::string> Fetch(std::string_view key, int maxLines) {
    frame::LineList lines = nullptr;
    int count = 0;
    itemdb::FetchItem(data.db, key, maxLines, lines, count);
    std::vector<std::string> out;
    for (const frame::LineNode* n = lines; n != nullptr; n = n->Next) out.push_back(n->Text);
    frame::FreeLineList(data.pool, lines);
    return out;
  }

  // Lines from index first on that are keys of further items; reports those
  // that are not found. Returns the items found, with their keys.
  std::vector<std::pair<std::string, std::vector<std::string>>> FollowKeys(
      const std::string& owner, const std::vector<std::string>& lines, std::size_t first, const char* what,
      int maxLines) {
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    for (std::size_t i = first; i < lines.size(); ++i) {
      const std::string& key = lines[i];
      if (key.empty()) continue;
      const std::string where = owner + ": " + what + " key " + Quoted(key);
      if (key.size() > static_cast<std::size_t>(itemdb::kMaxKeyLength)) {
        Report(where + " is longer than 32 bytes");
        continue;
      }
      std::vector<std::string> item = Fetch(key, maxLines);
      if (item.empty())
        Report(where + " not found");
      else
        found.emplace_back(key, std::move(item));
    }
    return found;
  }

  void CheckTests() {
    for (const frame::LineNode* bank = data.db.banks.BankDirectory; bank != nullptr; bank = bank->Next) {
      std::string testKey;
      if (!FindTestItem(data.db, *bank, testKey)) {
        Report("bank " + std::to_string(bank->Number) + " (" + platform::EscapeCp437(bank->Text) +
               "): test item " + Quoted(itemdb::BankKey(*bank)) + " not found");
        continue;
      }
      // A test item's lines 3.. name its chapters; a chapter's lines 4.. its questions.
      const auto chapters = FollowKeys("test " + Quoted(testKey), Fetch(testKey, 0), 2, "chapter", 0);
      for (const auto& [chapterKey, chapterLines] : chapters)
        FollowKeys("chapter " + Quoted(chapterKey), chapterLines, 3, "question", 1);
    }
  }

  void CheckTree() {
    for (const std::string& problem : itemdb::CheckKeyTree(data.db.keyFile)) Report("key tree: " + problem);
  }
};

}  // namespace

void AddCheckCommand(CLI::App& app, int& exitCode) {
  auto dir = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand(
      "check",
      "Check a data directory: records, item references, test, chapter and question items, key tree.");
  sub->add_option("DIR", *dir, "data directory")->required();
  sub->callback([dir, &exitCode] {
    DataDir data(*dir);
    if (auto problem = OpenDataDir(data)) {
      std::cerr << "qeb-dump: " << *problem << "\n";
      exitCode = kExitDataError;
      return;
    }
    Checker checker{data, {}, {}, {}, 0};
    checker.CheckTree();
    checker.CheckKeys();
    checker.CheckTests();
    for (const std::string& problem : checker.problems) std::cout << problem << '\n';
    exitCode = checker.problems.empty() ? kExitOk : kExitNotFound;
  });
}

}  // namespace qeb::dump
