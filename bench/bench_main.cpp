// Runs every benchmark and then sets the key file's figures beside its
// peers': for each key count, KeySearch's finds per second as a ratio to
// std::map and to SQLite, and its adds per second to SQLite's inserts; and
// the saves of a test per second as a ratio to SQLite's transactions of the
// same shape.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Shows the runs as usual and keeps each run's rate counter.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      for (const char* counter : {"finds/s", "adds/s", "saves/s"}) {
        auto it = run.counters.find(counter);
        if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
      }
    }
  }

  void PrintRatios() const {
    std::printf("\nKeySearch against its peers (ratio > 1: KeySearch is faster)\n");
    for (const char* keys : {"1000", "30000"}) {
      for (const char* cache : {"Warm", "Cold"}) {
        double own = Rate(std::string("BM_KeySearchFind") + cache + "/" + keys);
        if (own <= 0) continue;
        std::printf("  find, %5s keys, %s cache: %10.0f finds/s", keys,
                    cache == std::string("Warm") ? "warm" : "cold", own);
        for (const char* peer : {"BM_MapFind", "BM_SqliteFindMemory", "BM_SqliteFindDisk"}) {
          double other = Rate(std::string(peer) + "/" + keys);
          if (other > 0) std::printf("   %s %.2fx", peer + 3, own / other);
        }
        std::printf("\n");
      }
    }
    double adds = Rate("BM_KeySearchAdd30000/iterations:3");
    double inserts = Rate("BM_SqliteInsert30000Disk/iterations:3");
    if (adds > 0 && inserts > 0)
      std::printf("  add 30000 keys: %.0f adds/s, SqliteInsert %.2fx\n", adds, adds / inserts);
    const double saves = Rate("BM_SaveOneRecordTest/real_time");
    if (saves > 0) {
      std::printf(
          "\nSaving a one-record test against SQLite, synchronous=FULL (ratio > 1: the save is faster)\n");
      std::printf("  save: %.0f saves/s", saves);
      for (const char* peer : {"BM_SqliteSaveRollbackJournal/real_time", "BM_SqliteSaveWal/real_time"}) {
        const double other = Rate(peer);
        if (other > 0)
          std::printf("   %.*s %.2fx", static_cast<int>(std::string(peer).find('/') - 3), peer + 3,
                      saves / other);
      }
      std::printf("\n");
    }
  }

 private:
  double Rate(const std::string& name) const {
    auto it = rates_.find(name);
    return it == rates_.end() ? 0 : it->second;
  }
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
