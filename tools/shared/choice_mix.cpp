/*
 * Reorders a question's answer choices from a key. The key is hashed with FNV-1a, the hash seeds a
 * splitmix64 sequence, and ChoiceOrder uses those draws for a Fisher–Yates shuffle. MixChoices
 * applies that order to the choice blocks, reletters them and moves the answer letter.
 */
#include "shared/choice_mix.h"

#include <cstdint>
#include <utility>

#include "platform/letter_case.h"

namespace qeb::course {

namespace {

// FNV-1a: the same number for the same key on every machine.
std::uint64_t HashOf(std::string_view key) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// splitmix64: a short, fixed sequence of draws from the key's number.
std::uint64_t NextDraw(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

std::vector<std::size_t> ChoiceOrder(std::string_view key, std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::uint64_t state = HashOf(key);
  // Each step swaps the last unplaced slot with a draw modulo i. A count of 0 or 1 gives the
  // identity order.
  for (std::size_t i = count; i > 1; --i) std::swap(order[i - 1], order[NextDraw(state) % i]);
  return order;
}

Question MixChoices(const Question& question, std::string_view key) {
  std::size_t first = 0;
  while (first < question.lines.size() && question.lines[first].kind != QuestionLineKind::kChoice) ++first;
  std::vector<std::vector<QuestionLine>> choices;
  for (std::size_t i = first; i < question.lines.size(); ++i) {
    const QuestionLine& line = question.lines[i];
    // A choice line shorter than three characters, or a continuation with no choice before it,
    // counts as stray text and leaves the question unmixed.
    if (line.kind == QuestionLineKind::kChoice && line.text.size() >= 3)
      choices.push_back({line});
    else if (line.kind == QuestionLineKind::kContinuation && !choices.empty())
      choices.back().push_back(line);
    else
      return question;  // text between the choices: its place would be lost
  }
  const char answer = question.answer.empty() ? '\0' : platform::UpperLetter(question.answer[0]);
  // An empty answer maps to '\0', which is below 'A', so it returns here too, and answer[0] below
  // always exists.
  if (choices.size() < 2 || answer < 'A' || static_cast<std::size_t>(answer - 'A') >= choices.size())
    return question;
  const auto right = static_cast<std::size_t>(answer - 'A');

  Question mixed = question;
  mixed.lines.resize(first);
  const std::vector<std::size_t> order = ChoiceOrder(key, choices.size());
  for (std::size_t place = 0; place < order.size(); ++place) {
    const char letter = static_cast<char>('A' + place);
    std::vector<QuestionLine> lines = choices[order[place]];
    lines[0].text[0] = letter;
    mixed.lines.insert(mixed.lines.end(), lines.begin(), lines.end());
    // With order {2, 0, 1} and answer C, old choice C takes place A and the answer becomes A.
    if (order[place] == right) mixed.answer[0] = letter;
  }
  return mixed;
}

}  // namespace qeb::course
