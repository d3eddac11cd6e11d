// Decoding throughput of FetchItem: decoded characters per second, on a
// bank of more than 1 MB of word-coded questions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/line_list.h"
#include "itemdb/item_db.h"
#include "itemdb/item_db_open.h"
#include "itemdb/word_code.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 5000;
constexpr int kLinesPerItem = 10;
constexpr int kWords = qeb::itemdb::kWordCount;

void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 192 words of 3 to 9 letters, each letter its own letter code.
std::string WordTableBytes(std::mt19937& rng) {
  std::string starts(qeb::itemdb::kWordStartsBytes, '\0');
  std::string pairs(qeb::itemdb::kLetterPairsBytes, '\0');
  std::string codes;
  for (int e = 0; e < qeb::itemdb::kSingleLetterCodes; ++e)
    pairs[2 * static_cast<std::size_t>(e)] = static_cast<char>('A' + e);
  std::uniform_int_distribution<int> length(3, 9);
  std::uniform_int_distribution<int> letter(0, 25);
  for (int n = 0; n < kWords; ++n) {
    const std::size_t start = codes.size() + 1;
    starts[2 * static_cast<std::size_t>(n)] = static_cast<char>(start & 0xFF);
    starts[2 * static_cast<std::size_t>(n) + 1] = static_cast<char>(start >> 8);
    const int count = length(rng);
    codes.push_back(static_cast<char>(count));
    for (int i = 0; i < count; ++i) codes.push_back(static_cast<char>(letter(rng)));
  }
  codes.resize(qeb::itemdb::kLetterCodesBytes, '\0');
  return starts + pairs + codes;
}

// Question text as the banks hold it: mostly word codes (one and two
// bytes), some capitals, punctuation, blank runs and literal characters.
std::string QuestionLine(std::mt19937& rng) {
  std::uniform_int_distribution<int> word(1, kWords);
  std::uniform_int_distribution<int> pick(0, 19);
  std::string line;
  for (int i = 0; i < 12; ++i) {
    const int kind = pick(rng);
    if (kind == 0) line += static_cast<char>(qeb::itemdb::kCapitaliseNext);
    if (kind == 1) line += {static_cast<char>(qeb::itemdb::kBlankRun), '\x03'};
    if (kind == 2) line += ", ";
    if (kind == 3) line += {static_cast<char>(qeb::itemdb::kLiteral), '\x82'};
    line += qeb::itemdb::WordCode(word(rng));
  }
  return line + "?\n";
}

struct BenchData {
  fs::path dir = fs::temp_directory_path() / ("qeb-item-bench-" + std::to_string(::getpid()));
  std::unique_ptr<qeb::platform::FileSystem> files;
  qeb::common::NodePool pool;
  std::unique_ptr<qeb::itemdb::ItemDb> db;
  std::size_t bankBytes = 0;

  BenchData() {
    fs::create_directories(dir);
    std::mt19937 rng(12345);
    WriteHostFile(dir / "WordTable.Fil", WordTableBytes(rng));
    std::string whole = "#whole\n";  // the same lines as one item that runs to the end of its bank
    std::string bank;
    std::string index;
    auto addRef = [&](std::size_t offset) {
      for (std::int16_t v : {std::int16_t{1}, static_cast<std::int16_t>(offset / 128),
                             static_cast<std::int16_t>(offset % 128 + 1)}) {
        index += static_cast<char>(v & 0xFF);
        index += static_cast<char>((v >> 8) & 0xFF);
      }
    };
    for (int item = 0; item < kItems; ++item) {
      addRef(bank.size());
      bank += "#q" + std::to_string(item) + "\n";
      for (int l = 0; l < kLinesPerItem; ++l) {
        const std::string line = QuestionLine(rng);
        bank += line;
        whole += line;
      }
    }
    bankBytes = bank.size();
    WriteHostFile(dir / "Q.BNK", bank);
    WriteHostFile(dir / "W.BNK", whole);
    WriteHostFile(dir / "QEB~MST.FIL", "1#Q.BNK\r\n2#W.BNK\r\n");
    index += std::string("\x02\x00\x00\x00\x01\x00", 6);  // the whole bank, record kItems
    WriteHostFile(dir / "QEB~IDX.FIL", index);

    files = std::make_unique<qeb::platform::FileSystem>(dir.string());
    db = std::make_unique<qeb::itemdb::ItemDb>(*files, pool);
    qeb::itemdb::OpenItemDb(*db);
    for (int item = 0; item <= kItems; ++item) {
      const std::string key = item < kItems ? "q" + std::to_string(item) : "whole";
      db->keyFile.KeySearch(qeb::itemdb::KeySearchMode::kAdd, key, static_cast<std::int16_t>(item));
    }
  }
  ~BenchData() {
    qeb::itemdb::CloseItemDb(*db);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // Fetches key and returns the decoded characters (line ends included).
  std::size_t Fetch(const std::string& key) {
    qeb::common::LineList lines = nullptr;
    int count = 0;
    qeb::itemdb::FetchItem(*db, key, 0, lines, count);
    std::size_t bytes = 0;
    for (const qeb::common::LineNode* n = lines; n != nullptr; n = n->Next) bytes += n->Text.size() + 1;
    qeb::common::FreeLineList(pool, lines);
    return bytes;
  }
};

BenchData& Data() {
  static BenchData data;
  return data;
}

// Item by item, as the test presents questions: key search, index record,
// bank seek and decoding for every item.
void BM_FetchItemByItem(benchmark::State& state) {
  BenchData& data = Data();
  std::size_t decoded = 0;
  int item = 0;
  std::string key;
  for (auto _ : state) {
    key = "q";
    key += std::to_string(item);
    decoded += data.Fetch(key);
    item = (item + 1) % kItems;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(decoded));
  state.counters["bank_bytes"] = static_cast<double>(data.bankBytes);
}
BENCHMARK(BM_FetchItemByItem);

// The whole bank as one item: sequential block reads and decoding alone.
void BM_FetchWholeBank(benchmark::State& state) {
  BenchData& data = Data();
  std::size_t decoded = 0;
  for (auto _ : state) decoded += data.Fetch("whole");
  state.SetBytesProcessed(static_cast<std::int64_t>(decoded));
  state.counters["bank_bytes"] = static_cast<double>(data.bankBytes);
}
BENCHMARK(BM_FetchWholeBank)->Unit(benchmark::kMillisecond);

}  // namespace
