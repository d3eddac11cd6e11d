#include "course/word_table_builder.h"

#include <algorithm>
#include <array>
#include <map>

#include "platform/letter_case.h"

namespace qeb::course {

namespace {

constexpr int kPairSlots = itemdb::kLetterCodeCount - itemdb::kSingleLetterCodes;
constexpr std::size_t kMaxWordLetters = 100;  // well inside the decoder's text of one code
static_assert(kMaxWordLetters < itemdb::kMaxCodeText);

// What a word would save in the banks: per occurrence its letters minus the
// code and the case codes it needs.
struct WordStats {
  long long oneByte = 0;
  long long twoByte = 0;
};

std::map<std::string, WordStats> CountWords(const std::vector<std::string>& lines) {
  std::map<std::string, WordStats> stats;
  for (const std::string& line : lines) {
    std::size_t i = 0;
    while (i < line.size()) {
      if (!platform::IsLetter(line[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < line.size() && platform::IsLetter(line[end])) ++end;
      const std::string_view word(line.data() + i, end - i);
      const itemdb::WordCase form = itemdb::CaseOf(word);
      if (word.size() >= 2 && word.size() <= kMaxWordLetters && form != itemdb::WordCase::kMixed) {
        const int caseCost = itemdb::CaseCodeBytes(form);
        WordStats& s = stats[platform::UpperLetters(word)];
        const auto length = static_cast<long long>(word.size());
        s.oneByte += std::max(0LL, length - 1 - caseCost);
        s.twoByte += std::max(0LL, length - 2 - caseCost);
      }
      i = end;
    }
  }
  return stats;
}

// Fewest letter codes for a word: single letters, or pairs from the table.
std::vector<std::uint8_t> Spell(const std::string& word, const std::map<std::string, std::uint8_t>& pairs) {
  const std::size_t n = word.size();
  std::vector<int> best(n + 1, 1 << 20);
  std::vector<int> step(n + 1, 1);
  best[n] = 0;
  for (std::size_t i = n; i-- > 0;) {
    best[i] = best[i + 1] + 1;
    step[i] = 1;
    if (i + 2 <= n && pairs.count(word.substr(i, 2)) && best[i + 2] + 1 < best[i]) {
      best[i] = best[i + 2] + 1;
      step[i] = 2;
    }
  }
  std::vector<std::uint8_t> codes;
  for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(step[i]))
    codes.push_back(step[i] == 2 ? pairs.at(word.substr(i, 2)) : static_cast<std::uint8_t>(word[i] - 'A'));
  return codes;
}

void PutStart(itemdb::WordTable& table, int n, std::size_t start) {
  table.WordStarts[2 * static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(start & 0xFF);
  table.WordStarts[2 * static_cast<std::size_t>(n - 1) + 1] = static_cast<std::uint8_t>(start >> 8);
}

}  // namespace

itemdb::WordTable ChooseWordTable(const std::vector<std::string>& lines) {
  const std::map<std::string, WordStats> stats = CountWords(lines);

  // The one-byte codes go to the words that save most with them, the
  // two-byte codes to the best of the rest; ties go by spelling.
  std::vector<std::string> byOne;
  for (const auto& [word, s] : stats)
    if (s.oneByte > 0) byOne.push_back(word);
  std::stable_sort(byOne.begin(), byOne.end(), [&](const std::string& a, const std::string& b) {
    return stats.at(a).oneByte > stats.at(b).oneByte;
  });
  std::vector<std::string> chosen(byOne.begin(),
                                  byOne.begin() + std::min<std::size_t>(byOne.size(), itemdb::kOneByteWords));
  std::vector<std::string> rest(byOne.begin() + static_cast<std::ptrdiff_t>(chosen.size()), byOne.end());
  std::stable_sort(rest.begin(), rest.end(), [&](const std::string& a, const std::string& b) {
    return stats.at(a).twoByte > stats.at(b).twoByte;
  });
  for (const std::string& word : rest) {
    if (chosen.size() >= static_cast<std::size_t>(itemdb::kWordCount) || stats.at(word).twoByte <= 0) break;
    chosen.push_back(word);
  }

  // Letter pairs that shorten the chosen spellings most.
  std::map<std::string, long long> pairCounts;
  for (const std::string& word : chosen)
    for (std::size_t i = 0; i + 1 < word.size(); ++i) ++pairCounts[word.substr(i, 2)];
  std::vector<std::pair<std::string, long long>> pairList(pairCounts.begin(), pairCounts.end());
  std::stable_sort(pairList.begin(), pairList.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (pairList.size() > static_cast<std::size_t>(kPairSlots)) pairList.resize(kPairSlots);
  std::sort(pairList.begin(), pairList.end());  // the entries in spelling order

  itemdb::WordTable table;
  for (int e = 0; e < itemdb::kSingleLetterCodes; ++e) {
    table.LetterPairs[2 * static_cast<std::size_t>(e)] = static_cast<std::uint8_t>('A' + e);
    table.LetterPairs[2 * static_cast<std::size_t>(e) + 1] = ' ';
  }
  std::map<std::string, std::uint8_t> pairs;
  for (std::size_t p = 0; p < pairList.size(); ++p) {
    const auto e = static_cast<std::uint8_t>(itemdb::kSingleLetterCodes + p);
    pairs[pairList[p].first] = e;
    table.LetterPairs[2 * std::size_t{e}] = static_cast<std::uint8_t>(pairList[p].first[0]);
    table.LetterPairs[2 * std::size_t{e} + 1] = static_cast<std::uint8_t>(pairList[p].first[1]);
  }

  // Spell the words in order of worth while they fit; one byte stays for
  // the empty word that unused numbers point to.
  std::size_t used = 0;
  int number = 0;
  for (const std::string& word : chosen) {
    const std::vector<std::uint8_t> codes = Spell(word, pairs);
    if (used + 1 + codes.size() + 1 > itemdb::kLetterCodesBytes) continue;
    ++number;
    PutStart(table, number, used + 1);
    table.LetterCodes[used++] = static_cast<std::uint8_t>(codes.size());
    for (std::uint8_t code : codes) table.LetterCodes[used++] = code;
  }
  const std::size_t empty = used + 1;  // its count byte is already 0
  for (int n = number + 1; n <= itemdb::kWordCount; ++n) PutStart(table, n, empty);
  return table;
}

std::string WordTableBytes(const itemdb::WordTable& table) {
  std::string bytes;
  bytes.append(table.WordStarts.begin(), table.WordStarts.end());
  bytes.append(table.LetterPairs.begin(), table.LetterPairs.end());
  bytes.append(table.LetterCodes.begin(), table.LetterCodes.end());
  return bytes;
}

}  // namespace qeb::course
