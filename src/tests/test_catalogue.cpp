#include "tests/test_catalogue.h"

#include <string>

#include "frame/busy_indicator.h"
#include "frame/program.h"
#include "itemdb/item_fetch.h"
#include "itemdb/key_search.h"

namespace qeb::tests {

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

void AppendPair(frame::NodePool& pool, frame::LineList& list, std::string first, std::string second) {
  frame::LineNode* head = frame::NewLineNode(pool);
  frame::LineNode* tail = frame::NewLineNode(pool);
  head->Text = std::move(first);
  tail->Text = std::move(second);
  frame::AppendLine(list, head);
  frame::AppendLine(list, tail);
}

std::string Cut(const std::string& text) {
  return text.substr(0, frame::kLineCapacity);
}

}  // namespace

void BuildTestCatalogue(Qeb& q, frame::LineList& catalogue) {
  catalogue = nullptr;
  for (frame::LineNode* bank = q.db.banks.BankDirectory; bank != nullptr; bank = bank->Next) {
    std::string key = itemdb::BankKey(*bank);
    std::int16_t recNo = -1;
    itemdb::KeySearch(q.db.keyFile, itemdb::kFindMode, key, recNo);
    if (recNo == -1) continue;
    // The search may stop inside a longer key that begins with the bank
    // key; that longer key is the test item's.
    key = itemdb::KeyCurrentKey(q.db.keyFile);
    if (key.size() <= 1 || key[0] != 'b') continue;

    frame::LineList lines = nullptr;
    int count = 0;
    itemdb::FetchItem(q.db, key, 2, lines, count);
    if (lines == nullptr) continue;
    AppendPair(q.frame.Nodes, catalogue, Cut(lines->Text), lines->Next != nullptr ? lines->Next->Text : "");
    frame::FreeLineList(q.frame.Nodes, lines);
  }
}

void LoadChapters(Qeb& q, std::string_view key, frame::LineList& sections) {
  frame::BusyTick(q.frame.Busy, q.m.console);
  sections = nullptr;
  if (!UsableKey(key)) return;
  frame::LineList item = nullptr;
  int count = 0;
  itemdb::FetchItem(q.db, key, 0, item, count);
  if (item == nullptr) return;

  frame::LineNode* title = item->Next;
  AppendPair(q.frame.Nodes, sections, item->Text, title != nullptr ? title->Text : "");
  sections->Number = static_cast<std::int16_t>(count - 2);

  for (frame::LineNode* line = title != nullptr ? title->Next : nullptr; line != nullptr; line = line->Next) {
    if (line->Text.empty()) continue;
    frame::BusyTick(q.frame.Busy, q.m.console);
    if (!UsableKey(line->Text)) continue;
    frame::LineList chapter = nullptr;
    int chapterCount = 0;
    itemdb::FetchItem(q.db, line->Text, 2, chapter, chapterCount);
    if (chapter == nullptr) continue;
    AppendPair(q.frame.Nodes, sections, WithoutMarker(chapter->Text),
               chapter->Next != nullptr ? chapter->Next->Text : std::string(kUnknownChapter));
    frame::FreeLineList(q.frame.Nodes, chapter);
  }
  frame::FreeLineList(q.frame.Nodes, item);
}

}  // namespace qeb::tests
