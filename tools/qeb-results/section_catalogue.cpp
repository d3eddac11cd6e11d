/*
 * Lists every section of every test found in the item database's banks, keyed by section. For each
 * bank that holds a catalogue item, its first line less a marker names the test item, and its
 * second line gives the test's title. The test item's lines from the third on name chapter items,
 * whose first line less the marker is the section key and whose second line is its title. A
 * section key already listed keeps its first entry.
 */
#include "section_catalogue.h"

#include <string_view>

#include "course/data_dir.h"
#include "tests/test_catalogue.h"

namespace qeb::results {

namespace {

// The first maxLines lines of the item under key; none when the key cannot
// be one (empty or too long) or names no item.
std::vector<std::string> Fetch(itemdb::ItemDb& db, std::string_view key, int maxLines) {
  std::vector<std::string> out;
  // Such a key is not fetched at all.
  if (key.empty() || key.size() > static_cast<std::size_t>(itemdb::kMaxKeyLength)) return out;
  common::LineList lines = nullptr;
  int count = 0;
  itemdb::FetchItem(db, key, maxLines, lines, count);
  for (const common::LineNode* n = lines; n != nullptr; n = n->Next) out.push_back(n->Text);
  // The texts are copied out first because the list goes back to db.nodes here.
  common::FreeLineList(db.nodes, lines);
  return out;
}

// Drops the line's leading character; an empty line stays empty.
std::string WithoutMarker(const std::string& line) {
  return line.empty() ? std::string() : line.substr(1);
}

void AddTest(itemdb::ItemDb& db, const std::string& catalogueKey, SectionCatalogue& catalogue) {
  const std::vector<std::string> head = Fetch(db, catalogueKey, 2);
  if (head.empty()) return;
  const std::string testTitle = head.size() > 1 ? head[1] : std::string();
  const std::vector<std::string> test = Fetch(db, WithoutMarker(head[0]), 0);
  // The test item's first two lines are not chapter keys.
  for (std::size_t i = 2; i < test.size(); ++i) {
    const std::vector<std::string> chapter = Fetch(db, test[i], 2);
    if (chapter.empty()) continue;
    CatalogueSection section{WithoutMarker(chapter[0]), testTitle,
                             chapter.size() > 1 ? chapter[1] : std::string(tests::kUnknownChapter)};
    // byKey maps a key to its index in sections, and emplace refuses a key already there, so a
    // duplicate is dropped in every bank.
    if (catalogue.byKey.emplace(section.key, catalogue.sections.size()).second)
      catalogue.sections.push_back(std::move(section));
  }
}

}  // namespace

SectionCatalogue ReadSectionCatalogue(itemdb::ItemDb& db) {
  SectionCatalogue catalogue;
  for (const common::LineNode* bank = db.banks.BankDirectory; bank != nullptr; bank = bank->Next) {
    std::string catalogueKey;
    if (course::FindTestItem(db, *bank, catalogueKey)) AddTest(db, catalogueKey, catalogue);
  }
  return catalogue;
}

}  // namespace qeb::results
