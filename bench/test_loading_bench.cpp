// Starting a test of a large section: fetching the section's item,
// shuffling its questions, building the answer chain, and showing the first
// question; and the shuffle alone against walking the list for every draw.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/services.h"
#include "course/course_build.h"
#include "itemdb/item_db_open.h"
#include "platform/headless.h"
#include "screen/menu_record.h"
#include "screen/screen.h"
#include "students/student_record.h"
#include "taking/question_order.h"
#include "taking/question_presentation.h"
#include "taking/test_options.h"

namespace {

namespace fs = std::filesystem;

// Binary mode writes the text byte for byte, and trunc replaces any file left from an earlier run.
void WriteHostFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A data directory, compiled by the course compiler, whose one test has one
// section of n questions.
struct LargeSection {
  // The directory name carries the process id and n, so the two sizes and parallel runs get
  // separate trees.
  explicit LargeSection(int n)
      : root(fs::temp_directory_path() /
             ("qeb-loading-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n))),
        hm((fs::create_directories(root / "data"), (root / "data").string())) {
    fs::create_directories(root / "source");
    // One test in bank 1, stored as BIG.BNK, with one chapter keyed "big": the key the benchmark
    // fetches.
    WriteHostFile(root / "source" / "course.toml",
                  "welcome = \"Hello\"\nclosing = \"Bye\"\ngeneral = \"Study.\"\n"
                  "[[test]]\nbank = 1\nfile = \"BIG.BNK\"\ntitle = \"Large test\"\n"
                  "  [[test.chapter]]\n  key = \"big\"\n  title = \"Every question\"\n"
                  "  questions = \"big.txt\"\n");
    std::string questions;
    // Every question has three choices and answer B, so n = 1000 gives 1000 identical-shaped
    // blocks.
    for (int i = 1; i <= n; ++i)
      questions += "Which answer does question " + std::to_string(i) +
                   " want?\n\nA. The first\nB. The second\nC. The third\nANSWER: B\n\n";
    WriteHostFile(root / "source" / "big.txt", questions);
    qeb::course::Diagnostics diag;
    qeb::course::BuildFigures figures;
    built = qeb::course::BuildCourse((root / "source").string(), (root / "data").string(), diag, figures);
    // services is constructed by this point, since db is made in the body, after every member.
    db = std::make_unique<qeb::itemdb::ItemDb>(hm.machine.files, services.Nodes);
    // The database is opened only when the compile succeeded; the destructor closes it under the
    // same condition.
    if (built) qeb::itemdb::OpenItemDb(*db);
  }
  ~LargeSection() {
    if (built) qeb::itemdb::CloseItemDb(*db);
    std::error_code ignored;
    // The error_code form keeps teardown from throwing.
    fs::remove_all(root, ignored);
  }

  fs::path root;
  qeb::platform::HeadlessMachine hm;
  qeb::screen::Screen screen{hm.machine.console, hm.keys};
  qeb::common::Services services;
  qeb::students::ResponseNodePool responses;
  qeb::screen::MenuRecord answerMenu;
  std::unique_ptr<qeb::itemdb::ItemDb> db;
  bool built = false;
};

LargeSection& Section(int n) {
  static std::map<int, std::unique_ptr<LargeSection>> sections;
  auto& section = sections[n];
  // The course for each size is compiled once, on the first call, which comes before the timed
  // loop.
  if (!section) section = std::make_unique<LargeSection>(n);
  return *section;
}

// What a test's start costs the student: from RETURN on the section to the
// first question on the screen.
void BM_LoadSectionAndShowFirstQuestion(benchmark::State& state) {
  LargeSection& s = Section(static_cast<int>(state.range(0)));
  if (!s.built) {
    state.SkipWithError("the course did not compile");
    return;
  }
  qeb::platform::StandardRandom random;
  for (auto _ : state) {
    qeb::common::LineList questions = nullptr;
    int count = 0;
    // Every iteration fetches the item afresh and frees it at the end, so the full path from fetch
    // to shown question is timed each time.
    qeb::itemdb::FetchItem(*s.db, "big", 0, questions, count);
    std::int16_t n = 0;
    qeb::taking::ShuffleQuestions(questions, n, s.hm.clock, random);
    qeb::students::ResponseChain chain =
        qeb::taking::BuildResponseChain(s.responses, count - qeb::taking::kHeaderLines, "ANN LEE", "big");
    std::string answerKey;
    // Index kHeaderLines (counted from zero) is the first line after the headers.
    const qeb::common::LineNode* first = qeb::common::LineAt(questions, qeb::taking::kHeaderLines);
    bool shown =
        qeb::taking::PresentQuestion(s.screen, s.services, *s.db, first->Text, answerKey, s.answerMenu);
    benchmark::DoNotOptimize(shown);
    // Both pools get their nodes back each iteration, so they do not grow across the run.
    qeb::students::FreeResponseChain(s.responses, chain);
    qeb::common::FreeLineList(s.services.Nodes, questions);
  }
  state.counters["questions"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadSectionAndShowFirstQuestion)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

// A question list of three header nodes and n questions, from pool.
qeb::common::LineList MakeList(qeb::common::NodePool& pool, int n) {
  qeb::common::LineList list = nullptr;
  qeb::common::LineNode* tail = nullptr;
  for (int i = 0; i < n + qeb::taking::kHeaderLines; ++i) {
    qeb::common::LineNode* node = qeb::common::NewLineNode(pool);
    (tail == nullptr ? list : tail->Next) = node;
    tail = node;
  }
  return list;
}

void BM_ShuffleQuestions(benchmark::State& state) {
  qeb::common::NodePool pool;
  qeb::common::LineList list = MakeList(pool, static_cast<int>(state.range(0)));
  qeb::platform::FixedClock clock;
  qeb::platform::StandardRandom random;
  for (auto _ : state) {
    std::int16_t n = 0;
    // The same list is shuffled again every iteration, each time starting from the order the last
    // shuffle left.
    qeb::taking::ShuffleQuestions(list, n, clock, random);
  }
}
BENCHMARK(BM_ShuffleQuestions)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);

// The shuffle as first written: every draw walks the questions left to
// the j-th one. Kept here only as the measure of what the tree saves.
void ShuffleByWalking(qeb::common::LineList list, qeb::platform::Random& random) {
  // The last header node stays in place while everything after it is detached into pool and then
  // pushed back behind it in draw order.
  qeb::common::LineNode* header = qeb::common::LineAt(list, qeb::taking::kHeaderLines - 1);
  qeb::common::LineNode* pool = header->Next;
  int left = static_cast<int>(qeb::common::LineCount(pool));
  header->Next = nullptr;
  for (; left > 0; --left) {
    int j = random.Draw(left);
    qeb::common::LineNode** link = &pool;
    while (j-- > 0) link = &(*link)->Next;
    qeb::common::LineNode* node = *link;
    *link = node->Next;
    node->Next = header->Next;
    header->Next = node;
  }
}

void BM_ShuffleByWalkingTheList(benchmark::State& state) {
  qeb::common::NodePool pool;
  qeb::common::LineList list = MakeList(pool, static_cast<int>(state.range(0)));
  qeb::platform::StandardRandom random;
  // The list is reused across iterations, as in BM_ShuffleQuestions, so the two rates compare like
  // for like.
  for (auto _ : state) ShuffleByWalking(list, random);
}
BENCHMARK(BM_ShuffleByWalkingTheList)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace
