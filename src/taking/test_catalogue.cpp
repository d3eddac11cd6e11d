/*
 * Builds the list of tests on the disk and one test's chapter list from the item database, each as
 * a flat line list in which every entry is two nodes appended in order. BuildTestCatalogue walks
 * the bank directory, asks for each bank's test item key, fetches that item and keeps its first
 * line and title. LoadChapters fetches a whole test item, keeps its first two lines as a header
 * pair, then fetches each chapter item named on the later lines for its key and title. Each
 * fetched item is freed into db.nodes once its text has been copied.
 */
#include "taking/test_catalogue.h"

#include <string>

#include "itemdb/item_fetch.h"
#include "itemdb/key_file.h"

namespace qeb::taking {

namespace {

// A line of text can serve as a key only when it fits the key file's keys;
// a longer one is treated like a key that is not there.
bool UsableKey(std::string_view key) {
  return !key.empty() && key.size() <= itemdb::kMaxKeyLength;
}

// Text without its first character (the item's marker).
std::string WithoutMarker(const std::string& text) {
  return text.empty() ? std::string() : text.substr(1);
}

// Head goes in before tail, so key nodes always sit at even positions, which the test list relies
// on when it reads entry n at index 2*(n-1).
void AppendPair(common::NodePool& pool, common::LineList& list, std::string first, std::string second) {
  common::LineNode* head = common::NewLineNode(pool);
  common::LineNode* tail = common::NewLineNode(pool);
  head->Text = std::move(first);
  tail->Text = std::move(second);
  common::AppendLine(list, head);
  common::AppendLine(list, tail);
}

// Text shorter than the capacity comes back whole.
std::string Cut(const std::string& text) {
  return text.substr(0, common::kLineCapacity);
}

}  // namespace

void BuildTestCatalogue(itemdb::ItemDb& db, common::LineList& catalogue) {
  catalogue = nullptr;
  for (common::LineNode* bank = db.banks.BankDirectory; bank != nullptr; bank = bank->Next) {
    const std::string key = itemdb::FindTestItemKey(db, *bank);
    // An empty key means the bank has no test item; it adds no pair.
    if (key.empty()) continue;

    common::LineList lines = nullptr;
    int count = 0;
    itemdb::FetchItem(db, key, 2, lines, count);
    if (lines == nullptr) continue;
    // The title is empty when the item has a single line.
    AppendPair(db.nodes, catalogue, Cut(lines->Text), lines->Next != nullptr ? lines->Next->Text : "");
    common::FreeLineList(db.nodes, lines);
  }
}

void LoadChapters(itemdb::ItemDb& db, std::string_view key, common::LineList& sections) {
  db.Tick();
  sections = nullptr;
  if (!UsableKey(key)) return;
  common::LineList item = nullptr;
  int count = 0;
  itemdb::FetchItem(db, key, 0, item, count);
  if (item == nullptr) return;

  common::LineNode* title = item->Next;
  AppendPair(db.nodes, sections, item->Text, title != nullptr ? title->Text : "");
  // A reported count of 7 gives 5: the lines after the header and the title.
  sections->Number = static_cast<std::int16_t>(count - 2);

  for (common::LineNode* line = title != nullptr ? title->Next : nullptr; line != nullptr;
       line = line->Next) {
    // Blank lines are passed over before Tick is called.
    if (line->Text.empty()) continue;
    db.Tick();
    if (!UsableKey(line->Text)) continue;
    common::LineList chapter = nullptr;
    int chapterCount = 0;
    itemdb::FetchItem(db, line->Text, 2, chapter, chapterCount);
    if (chapter == nullptr) continue;
    AppendPair(db.nodes, sections, WithoutMarker(chapter->Text),
               chapter->Next != nullptr ? chapter->Next->Text : std::string(kUnknownChapter));
    common::FreeLineList(db.nodes, chapter);
  }
  // The item is freed only after the loop, because line walks through its nodes.
  common::FreeLineList(db.nodes, item);
}

}  // namespace qeb::taking
