/*
 * Hands out and takes back list nodes through the pool's free chain, so freed nodes are reused
 * before new storage is made, and walks singly linked lists to append, count and index.
 */
#include "common/line_list.h"

#include "platform/letter_case.h"

namespace qeb::common {

LineNode* NewLineNode(NodePool& pool) {
  // An empty free chain grows by one stored node, which the pool keeps owning.
  if (pool.Free == nullptr) {
    pool.Storage.push_back(std::make_unique<LineNode>());
    pool.Free = pool.Storage.back().get();
  }
  LineNode* node = pool.Free;
  pool.Free = node->Next;
  node->Next = nullptr;
  node->Number = 0;
  node->Extra = 0;
  node->Text.clear();
  return node;
}

void FreeLineList(NodePool& pool, LineList& list) {
  if (list == nullptr) return;
  LineNode* last = list;
  while (last->Next != nullptr) last = last->Next;
  // The whole list is spliced in front of the free chain at once, after one walk to its tail.
  last->Next = pool.Free;
  pool.Free = list;
  list = nullptr;
}

void AppendLine(LineList& list, LineNode* node) {
  node->Next = nullptr;
  if (list == nullptr) {
    list = node;
    return;
  }
  LineNode* last = list;
  while (last->Next != nullptr) last = last->Next;
  last->Next = node;
}

std::size_t LineCount(LineList list) {
  std::size_t n = 0;
  for (; list != nullptr; list = list->Next) ++n;
  return n;
}

LineNode* LineAt(LineList list, std::size_t index) {
  while (list != nullptr && index > 0) {
    list = list->Next;
    --index;
  }
  return list;
}

void UpcaseText(std::string& text) {
  text = platform::UpperLetters(text);
}

}  // namespace qeb::common
