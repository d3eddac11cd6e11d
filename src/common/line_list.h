// The system's one general list: singly linked lines of text with two
// owner-defined numbers. Nodes are never given back to the heap: a freed
// list goes to the NodePool, from which new nodes are taken first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qeb::common {

inline constexpr std::size_t kLineCapacity = 80;

struct LineNode {
  LineNode* Next = nullptr;
  std::int16_t Number = 0;
  std::int16_t Extra = 0;
  std::string Text;  // at most 80 characters
};

using LineList = LineNode*;

// The free nodes, and the storage of every node ever allocated (so that the
// run, not the heap, owns them).
struct NodePool {
  LineNode* Free = nullptr;
  std::vector<std::unique_ptr<LineNode>> Storage;
  std::size_t Allocated() const { return Storage.size(); }
};

// A fresh node (Next empty, numbers 0, Text empty), from the pool first.
LineNode* NewLineNode(NodePool& pool);
// Gives every node of list to the pool, in list order, in front of what the
// pool held; list becomes empty.
void FreeLineList(NodePool& pool, LineList& list);

// Helpers for owners of lists.
void AppendLine(LineList& list, LineNode* node);  // at the tail
std::size_t LineCount(LineList list);
LineNode* LineAt(LineList list, std::size_t index);  // 0-based; nullptr past end

// Turns a to z into capitals, in place.
void UpcaseText(std::string& text);

}  // namespace qeb::common
