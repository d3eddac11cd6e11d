// qeb-dump check DIR: the consistency of a data directory, one line per
// problem found, then how full the students' files are.
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dump_chains.h"
#include "dump_commands.h"
#include "itemdb/key_walk.h"
#include "platform/cp437.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "results_export/results_reader.h"
#include "shared/data_dir.h"
#include "shared/file_fill.h"
#include "students/question_versions.h"
#include "students/student_record.h"
#include "students/student_state.h"
#include "students/test_details.h"

namespace qeb::dump {

namespace {

struct Checker {
  course::DataDir& data;
  std::vector<std::string> problems;
  std::map<std::int16_t, std::int64_t> bankSizes;  // -1: the bank file cannot be opened
  platform::RecordFile studentFile;
  std::int32_t studentCount = 0;

  void Report(std::string problem) { problems.push_back(std::move(problem)); }

  static std::string Quoted(std::string_view key) { return "\"" + platform::EscapeCp437(key) + "\""; }

  // Student keys share the key space; their records belong to the student
  // file. A key is a student's when the record it names carries that name.
  bool IsStudentKey(std::string_view key, std::int16_t record) {
    if (!studentFile.IsOpen() || record < 0 || record >= studentCount) return false;
    students::StudentBytes bytes{};
    if (studentFile.TrySeek(record) != 0 || studentFile.TryRead(bytes.data()) != 0) return false;
    return key == students::UnpackStudent(bytes).Name;
  }

  std::int64_t BankSize(const common::LineNode& bank) {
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

  const common::LineNode* FindBank(std::int16_t number) const {
    for (const common::LineNode* n = data.db.banks.BankDirectory; n != nullptr; n = n->Next)
      if (n->Number == number) return n;
    return nullptr;
  }

  void CheckItemRef(std::string_view key, std::int16_t record) {
    const itemdb::ItemRef ref = itemdb::ReadItemRef(data.db.ItemIndex, record);
    const std::string where = "key " + Quoted(key) + ": record " + std::to_string(record);
    const common::LineNode* bank = FindBank(ref.BankNo);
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
    studentFile.Assign(data.fs, students::kStudentFileName, students::kStudentRecordSize);
    if (studentFile.TryOpenReadOnly() == 0 && studentFile.TrySize(studentCount) != 0) studentCount = 0;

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
    if (studentFile.IsOpen()) studentFile.TryClose();
  }

  // The item's lines as the program fetches them. A fetch that would end
  // the program (a record past the index) is reported and yields no lines,
  // so that one damaged key does not hide the other problems.
  std::vector<std::string> Fetch(const std::string& where, std::string_view key, int maxLines) {
    common::LineList lines = nullptr;
    int count = 0;
    try {
      itemdb::FetchItem(data.db, key, maxLines, lines, count);
    } catch (const platform::IoError& e) {
      Report(where + ": " + e.Report());
    }
    std::vector<std::string> out;
    for (const common::LineNode* n = lines; n != nullptr; n = n->Next) out.push_back(n->Text);
    common::FreeLineList(data.pool, lines);
    return out;
  }

  // The lines of the item under key, or a problem when the key cannot serve
  // as one or names no item.
  std::vector<std::string> FetchKey(const std::string& where, const std::string& key, int maxLines) {
    if (key.empty()) {
      Report(where + " is empty");
      return {};
    }
    if (key.size() > static_cast<std::size_t>(itemdb::kMaxKeyLength)) {
      Report(where + " is longer than 32 bytes");
      return {};
    }
    std::vector<std::string> item = Fetch(where, key, maxLines);
    if (item.empty()) Report(where + " not found");
    return item;
  }

  // Follows a test the way the test list and the test loading do: the test
  // key is the catalogue line without its marker; each further non-empty
  // line of the test item names a chapter, whose first line (without its
  // marker) is the key of the section item; a section's lines from the
  // fourth on are the keys of its questions.
  void CheckTest(const std::string& catalogueKey) {
    const std::vector<std::string> head = Fetch("test " + Quoted(catalogueKey), catalogueKey, 2);
    if (head.empty()) return;
    const std::string testKey = head[0].empty() ? std::string() : head[0].substr(1);
    const std::string test = "test " + Quoted(testKey);
    const std::vector<std::string> lines =
        FetchKey("test item " + Quoted(catalogueKey) + ": test key " + Quoted(testKey), testKey, 0);
    for (std::size_t i = 2; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      const std::vector<std::string> chapter =
          FetchKey(test + ": chapter key " + Quoted(lines[i]), lines[i], 2);
      if (chapter.empty()) continue;
      const std::string sectionKey = chapter[0].empty() ? std::string() : chapter[0].substr(1);
      const std::vector<std::string> section =
          FetchKey("chapter " + Quoted(lines[i]) + ": section key " + Quoted(sectionKey), sectionKey, 0);
      for (std::size_t q = 3; q < section.size(); ++q)
        FetchKey("section " + Quoted(sectionKey) + ": question key " + Quoted(section[q]), section[q], 1);
    }
  }

  void CheckTests() {
    for (const common::LineNode* bank = data.db.banks.BankDirectory; bank != nullptr; bank = bank->Next) {
      const std::string where =
          "bank " + std::to_string(bank->Number) + " (" + platform::EscapeCp437(bank->Text) + ")";
      std::string catalogueKey;
      bool found = false;
      try {
        found = course::FindTestItem(data.db, *bank, catalogueKey);
      } catch (const platform::IoError& e) {
        Report(where + ": " + e.Report());
        continue;
      }
      if (!found) {
        Report(where + ": test item " + Quoted(itemdb::BankKey(bank->Text)) + " not found");
        continue;
      }
      CheckTest(catalogueKey);
    }
  }

  // Each entry of the details file must be blank or belong to the response
  // record of its number; runs of entries that do not are one line each.
  void CheckTestDetails() {
    students::DetailsFile details;
    details.Read(data.fs);
    if (!details.Problem().empty()) Report(details.Problem());
    platform::RecordFile responses;
    responses.Assign(data.fs, students::kResponseFileName, students::kResponseRecordSize);
    std::int32_t count = 0;
    if (responses.TryOpenReadOnly() == 0 && responses.TrySize(count) != 0) count = 0;
    std::string kind;  // of the run being gathered; empty: none
    std::int32_t from = 0;
    auto endRun = [&](std::int32_t to) {
      if (kind.empty()) return;
      const std::string which = from == to - 1
                                    ? "entry " + std::to_string(from)
                                    : "entries " + std::to_string(from) + " to " + std::to_string(to - 1);
      Report(std::string(students::kDetailsFileName) + ": " + which + ": " + kind);
      kind.clear();
    };
    for (std::int32_t entry = 0; entry < details.Entries(); ++entry) {
      const students::DetailsBytes bytes = details.At(entry);
      const students::DetailsEntry read = students::UnpackDetails(bytes);
      std::string now;
      if (read.state == students::EntryState::kBlank) {
      } else if (entry >= count) {
        now = "past the end of " + std::string(students::kResponseFileName) + " (" + std::to_string(count) +
              " records), for no test";
      } else if (read.state == students::EntryState::kDamaged) {
        now = "damaged (torn or overwritten); the details of those tests are unknown";
      } else {
        students::ResponseBytes record{};
        responses.Seek(entry);
        responses.Read(record.data());
        if (!students::DetailsFor(bytes, students::UnpackResponse(record)))
          now = "written for another response record; the details of those tests are unknown";
      }
      if (now != kind) {
        endRun(entry);
        kind = now;
        from = entry;
      }
    }
    endRun(details.Entries());
    if (details.TrailingBytes() > 0)
      Report(std::string(students::kDetailsFileName) + ": " + std::to_string(details.TrailingBytes()) +
             " bytes after its last whole entry (a torn end)");
    if (responses.IsOpen()) responses.TryClose();
  }

  // The versions file: an entry that fails its check is passed over by
  // every reader (its version unknown), so the check names what was.
  void CheckVersions() {
    students::VersionsFile versions;
    versions.Read(data.fs);
    const students::VersionListDamage& damage = versions.Damage();
    const std::string name(students::kVersionsFileName);
    if (damage.skippedBlocks > 0)
      Report(name + ": " + std::to_string(damage.skippedBlocks) + " block" +
             (damage.skippedBlocks == 1 ? "" : "s") +
             " that start no sound entry (torn or overwritten); the versions they held are unknown");
    if (damage.trailingBytes > 0)
      Report(name + ": " + std::to_string(damage.trailingBytes) +
             " bytes after its last whole block (a torn end)");
  }

  void CheckTree() {
    for (const std::string& problem : itemdb::CheckKeyTree(data.db.keyFile)) Report("key tree: " + problem);
  }
};

std::string Counted(std::size_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

void AddCheckCommand(CLI::App& app, int& exitCode) {
  auto dir = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand(
      "check",
      "Check a data directory: records, item references, test, chapter and question items, key tree.");
  sub->add_option("DIR", *dir, "data directory")->required();
  sub->callback([dir, &exitCode] {
    course::DataDir data(*dir);
    if (!course::OpenDataDirOrSay(data, "qeb-dump", exitCode, std::cerr)) return;
    Checker checker{data, {}, {}, {}, 0};
    checker.CheckTree();
    checker.CheckKeys();
    checker.CheckTests();
    for (std::string& problem : CheckResponseChains(data)) checker.Report(std::move(problem));
    checker.CheckTestDetails();
    checker.CheckVersions();
    for (const std::string& problem : checker.problems) std::cout << problem << '\n';
    exitCode = checker.problems.empty() ? kExitOk : kExitNotFound;
    if (checker.problems.empty()) {
      // A silent success looks like nothing was checked: say what was.
      std::size_t tests = 0;
      for (const results_export::StudentResults& student : results_export::ReadClassResults(data).students)
        tests += student.tests.size();
      std::cout << Counted(static_cast<std::size_t>(data.db.ItemIndex.Size()), "item") << ", "
                << Counted(static_cast<std::size_t>(checker.studentCount), "student") << ", "
                << Counted(tests, "saved test") << ": no problems found\n";
    }
    // How full the students' files are, whatever was found; a warning
    // leaves the exit code as it is.
    const std::vector<course::FileFill> fills = course::ReadFill(data.fs);
    for (const course::FileFill& fill : fills) std::cout << course::FillLine(fill) << '\n';
    std::cout.flush();
    course::WarnOfFill(std::cerr, "qeb-dump", fills);
  });
}

}  // namespace qeb::dump
