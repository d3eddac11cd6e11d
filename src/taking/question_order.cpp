#include "taking/question_order.h"

#include <vector>

namespace qeb::taking {

namespace {

// The questions not drawn yet, by their position in item order: a Fenwick
// tree of 0/1 marks finds the j-th one left in O(log n), so a large section
// is shuffled without walking the remaining list for every draw.
class RemainingPositions {
 public:
  explicit RemainingPositions(std::size_t n) : tree_(n + 1, 0) {
    for (std::size_t i = 1; i <= n; ++i) {
      tree_[i] += 1;
      const std::size_t parent = i + (i & (~i + 1));
      if (parent <= n) tree_[parent] += tree_[i];
    }
    for (step_ = 1; step_ * 2 <= n; step_ *= 2) {
    }
  }

  // Takes out the position of the (j + 1)-th remaining mark, 0-based.
  std::size_t Take(std::size_t j) {
    std::size_t pos = 0;
    std::size_t rank = j + 1;
    for (std::size_t step = step_; step > 0; step /= 2) {
      const std::size_t next = pos + step;
      if (next < tree_.size() && tree_[next] < rank) {
        pos = next;
        rank -= tree_[next];
      }
    }
    const std::size_t found = pos + 1;
    for (std::size_t i = found; i < tree_.size(); i += i & (~i + 1)) --tree_[i];
    return found - 1;
  }

 private:
  std::vector<std::size_t> tree_;
  std::size_t step_ = 1;
};

}  // namespace

void ShuffleQuestions(common::LineList& questions, std::int16_t& count, platform::Clock& clock,
                      platform::Random& random) {
  common::LineNode* header = common::LineAt(questions, kHeaderLines - 1);
  if (header == nullptr || header->Next == nullptr) return;

  std::vector<common::LineNode*> pool;
  std::int16_t number = 0;
  for (common::LineNode* node = header->Next; node != nullptr; node = node->Next) {
    node->Number = ++number;
    pool.push_back(node);
  }
  const std::size_t n = pool.size();
  header->Next = nullptr;
  random.Seed(platform::SeedFromTime(clock.Now()));
  count = static_cast<std::int16_t>(n);

  // Each node drawn goes in front of those drawn before: the last drawn
  // ends up first behind the header.
  RemainingPositions remaining(n);
  common::LineNode* placed = nullptr;
  for (std::size_t left = n; left > 0; --left) {
    const int draw = random.Draw(static_cast<int>(left));
    const std::size_t j =
        draw < 0 || static_cast<std::size_t>(draw) >= left ? 0 : static_cast<std::size_t>(draw);
    common::LineNode* node = pool[remaining.Take(j)];
    node->Next = placed;
    placed = node;
  }
  header->Next = placed;
}

}  // namespace qeb::taking
