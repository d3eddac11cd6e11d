// Finding and adding keys in the key file against std::map and SQLite
// holding the same keys. One iteration is a batch of finds (or a whole
// build); the counters give finds or adds per second.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "itemdb/key_file.h"
#include "platform/file_system.h"

namespace {

namespace fs = std::filesystem;
using qeb::itemdb::KeyFile;
using qeb::itemdb::KeySearchMode;

// Each timed iteration runs this many lookups, and SetFindRate multiplies the iteration count by
// it, so finds/s counts single lookups: 50 iterations in 0.1 s report 500000 finds/s.
constexpr int kBatch = 1000;

// Keys like the program's: names and item keys of 6 to 24 capitals and
// digits, many sharing their first bytes.
std::vector<std::string> MakeKeys(int count, unsigned seed) {
  // The fixed seed gives the same keys on every run, so the key file, the map and SQLite always
  // hold identical sets.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> length(6, 24);
  std::uniform_int_distribution<int> letter(0, 35);
  std::vector<std::string> keys;
  std::map<std::string, bool> seen;
  while (static_cast<int>(keys.size()) < count) {
    std::string key;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
      const int c = letter(rng);
      // Values 0 to 25 become capitals and 26 to 35 become digits: c = 30 gives '0' + 4, that is
      // '4'.
      key += static_cast<char>(c < 26 ? 'A' + c : '0' + c - 26);
    }
    // Duplicates are dropped and the loop keeps drawing until count distinct keys exist. A repeat
    // would make SqliteStore::Insert abort on the unique index.
    if (seen.emplace(key, true).second) keys.push_back(key);
  }
  return keys;
}

std::string MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "qeb-keybench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and creates the directory, so pattern now holds the real
  // path. Failure aborts the run.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Members initialise in declaration order: dir first, then files on dir, then kf on files. The
// destructor closes the key file before removing its directory.
struct KeyFileStore {
  std::string dir = MakeTempDir();
  qeb::platform::FileSystem files{dir};
  KeyFile kf{files};

  KeyFileStore() { kf.Open(); }
  ~KeyFileStore() {
    kf.Close();
    fs::remove_all(dir);
  }
};

struct SqliteStore {
  std::string dir;
  sqlite3* db = nullptr;
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* insert = nullptr;

  explicit SqliteStore(bool onDisk) {
    // With ":memory:", dir stays empty, so the destructor removes a directory only for an on-disk
    // store.
    std::string name = ":memory:";
    if (onDisk) {
      dir = MakeTempDir();
      name = dir + "/keys.db";
    }
    if (sqlite3_open(name.c_str(), &db) != SQLITE_OK) std::abort();
    sqlite3_exec(db, "CREATE TABLE keys(key BLOB NOT NULL, record INTEGER NOT NULL)", nullptr, nullptr,
                 nullptr);
    // The unique index makes each lookup by key an index search, not a table scan.
    sqlite3_exec(db, "CREATE UNIQUE INDEX keys_by_key ON keys(key)", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "SELECT record FROM keys WHERE key = ?1", -1, &find, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO keys(key, record) VALUES (?1, ?2)", -1, &insert, nullptr);
  }
  ~SqliteStore() {
    sqlite3_finalize(find);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    if (!dir.empty()) fs::remove_all(dir);
  }
  void Insert(const std::vector<std::string>& keys) {
    // One transaction wraps every insert, so the commit is paid once per build rather than once
    // per key.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // SQLITE_STATIC tells SQLite not to copy the bytes, so the key must stay alive until the
      // step and reset below. The record number is the key's position, as in the key file.
      sqlite3_bind_blob(insert, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
      sqlite3_bind_int(insert, 2, static_cast<int>(i));
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  int Find(const std::string& key) {
    sqlite3_bind_blob(find, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int record = sqlite3_step(find) == SQLITE_ROW ? sqlite3_column_int(find, 0) : -1;
    // Reset lets the prepared statement run again for the next probe.
    sqlite3_reset(find);
    return record;
  }
};

// The keys of a size and the order they are looked up in.
struct KeySet {
  std::vector<std::string> keys;
  std::vector<std::string> probes;
  explicit KeySet(int count) : keys(MakeKeys(count, 7)), probes(keys) {
    // The probes are the same keys in a fixed shuffled order, so every find hits a present key, in
    // an order unlike insertion.
    std::shuffle(probes.begin(), probes.end(), std::mt19937(11));
  }
};

const KeySet& Keys(int count) {
  // Each key count is built once per process, and every benchmark of that count shares it.
  static std::map<int, std::unique_ptr<KeySet>> sets;
  auto& set = sets[count];
  if (!set) set = std::make_unique<KeySet>(count);
  return *set;
}

KeyFileStore& BuiltKeyFile(int count) {
  static std::map<int, std::unique_ptr<KeyFileStore>> stores;
  auto& store = stores[count];
  // The key file for a count is built once, outside any timing, and kept, so the warm and cold
  // finds search the same file. Indices up to 29999 fit in int16.
  if (!store) {
    store = std::make_unique<KeyFileStore>();
    const auto& keys = Keys(count).keys;
    for (std::size_t i = 0; i < keys.size(); ++i)
      store->kf.KeySearch(KeySearchMode::kAdd, keys[i], static_cast<std::int16_t>(i));
  }
  return *store;
}

void SetFindRate(benchmark::State& state) {
  state.counters["finds/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}

void FindBatch(benchmark::State& state, bool cold) {
  const int count = static_cast<int>(state.range(0));
  KeyFileStore& store = BuiltKeyFile(count);
  const auto& probes = Keys(count).probes;
  // next carries across iterations. With 1000 keys each batch covers every probe once; with 30000
  // the probes repeat only after 30 batches.
  std::size_t next = 0;
  for (auto _ : state) {
    // The cache is dropped at the start of every batch, so refilling it counts in the cold timing.
    if (cold) store.kf.DropCache();
    for (int i = 0; i < kBatch; ++i) {
      const std::int16_t record = store.kf.KeySearch(KeySearchMode::kFind, probes[next]).record;
      benchmark::DoNotOptimize(record);
      next = (next + 1) % probes.size();
    }
  }
  SetFindRate(state);
}

void BM_KeySearchFindWarm(benchmark::State& state) {
  FindBatch(state, false);
}
void BM_KeySearchFindCold(benchmark::State& state) {
  FindBatch(state, true);
}

void BM_MapFind(benchmark::State& state) {
  const KeySet& set = Keys(static_cast<int>(state.range(0)));
  std::map<std::string, std::int16_t> map;
  // The map is filled before the timed loop, so only the finds are measured.
  for (std::size_t i = 0; i < set.keys.size(); ++i) map.emplace(set.keys[i], static_cast<std::int16_t>(i));
  std::size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      auto it = map.find(set.probes[next]);
      benchmark::DoNotOptimize(it);
      next = (next + 1) % set.probes.size();
    }
  }
  SetFindRate(state);
}

void SqliteFind(benchmark::State& state, bool onDisk) {
  const KeySet& set = Keys(static_cast<int>(state.range(0)));
  // The store is built and filled before the loop, so insertion stays out of the find timing.
  SqliteStore store(onDisk);
  store.Insert(set.keys);
  std::size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      benchmark::DoNotOptimize(store.Find(set.probes[next]));
      next = (next + 1) % set.probes.size();
    }
  }
  SetFindRate(state);
}

void BM_SqliteFindMemory(benchmark::State& state) {
  SqliteFind(state, false);
}
void BM_SqliteFindDisk(benchmark::State& state) {
  SqliteFind(state, true);
}

void SetAddRate(benchmark::State& state, std::size_t keys) {
  state.counters["adds/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * keys), benchmark::Counter::kIsRate);
}

void BM_KeySearchAdd30000(benchmark::State& state) {
  const auto& keys = Keys(30000).keys;
  for (auto _ : state) {
    // A fresh key file in a new directory each iteration. Its destructor runs inside the loop, so
    // the close and removal are timed too.
    KeyFileStore store;
    for (std::size_t i = 0; i < keys.size(); ++i)
      store.kf.KeySearch(KeySearchMode::kAdd, keys[i], static_cast<std::int16_t>(i));
  }
  SetAddRate(state, keys.size());
}

void BM_SqliteInsert30000Disk(benchmark::State& state) {
  const auto& keys = Keys(30000).keys;
  for (auto _ : state) {
    // Same shape as the key file build: a new on-disk database per iteration, with its close and
    // removal timed.
    SqliteStore store(true);
    store.Insert(keys);
  }
  SetAddRate(state, keys.size());
}

}  // namespace

BENCHMARK(BM_KeySearchFindWarm)->Arg(1000)->Arg(30000);
BENCHMARK(BM_KeySearchFindCold)->Arg(1000)->Arg(30000);
BENCHMARK(BM_MapFind)->Arg(1000)->Arg(30000);
BENCHMARK(BM_SqliteFindMemory)->Arg(1000)->Arg(30000);
BENCHMARK(BM_SqliteFindDisk)->Arg(1000)->Arg(30000);
// Iterations(3) adds "/iterations:3" to the run name, and bench_main looks up that exact name.
BENCHMARK(BM_KeySearchAdd30000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteInsert30000Disk)->Unit(benchmark::kMillisecond)->Iterations(3);
