// Saving a test of one record on a real disk, against an SQLite transaction
// of the same shape: append a 98-byte response row, update the previous
// row's link, rewrite the 58-byte student row, commit durably. SQLite runs
// in its rollback-journal mode and in WAL mode, both with synchronous=FULL.
// One iteration is one committed save. The disk is the temporary
// directory's unless QEB_BENCH_DIR names another.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "course/course_build.h"
#include "itemdb/item_db.h"
#include "itemdb/item_db_open.h"
#include "itemdb/item_fetch.h"
#include "platform/headless.h"
#include "screen/screen.h"
#include "shared/diagnostics.h"
#include "storage/data_directory.h"
#include "students/student_file.h"
#include "students/student_record.h"
#include "students/student_state.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kStudent = "ANN LEE";
// The response file holds 32767 records; a run is restarted well before.
constexpr int kSavesPerDirectory = 20000;

std::string MakeDiskDir(const char* stem) {
  const char* base = std::getenv("QEB_BENCH_DIR");
  std::string pattern = ((base != nullptr ? fs::path(base) : fs::temp_directory_path()) / stem).string();
  pattern += "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// The sample course with one student who has saved a test before, as the
// program leaves it: the student's key is in the key file (a rebuild keeps
// the students of the directory).
std::string SampleCourseWithAStudent() {
  const std::string dir = MakeDiskDir("qeb-savebench") + "/course";
  qeb::course::Diagnostics diag;
  qeb::course::BuildFigures figures;
  const std::string source = std::string(QEB_SOURCE_DIR) + "/sample/course";
  if (!qeb::course::BuildCourse(source, dir, diag, figures)) std::abort();
  qeb::students::StudentRecord student;
  student.Name = kStudent;
  student.LastFirstName = "Lee/Ann";
  const auto bytes = qeb::students::PackStudent(student);
  {
    qeb::platform::FileSystem files(dir);
    int handle = -1;
    if (files.Open(qeb::students::kStudentFileName, qeb::platform::OpenMode::kCreate, handle) != 0)
      std::abort();
    if (files.Write(handle, bytes.data(), bytes.size()) != 0) std::abort();
    files.Close(handle);
  }
  if (!qeb::course::BuildCourse(source, dir, diag, figures)) std::abort();
  return dir;
}

// The program's side of a save: its data directory open, the student
// signed on.
struct Terminal {
  explicit Terminal(const std::string& dir) : home(dir), pc(dir), db(pc.machine.files, nodes) {
    directory.emplace(pc.machine.files);
    directory->Enter();
    db.directory = &*directory;
    qeb::itemdb::OpenItemDb(db);
    qeb::students::OpenStudentFile(pc.machine.files, students);
    students.Directory = &*directory;
    qeb::students::ReadStudentRecord(students, 0);
    // The version of the section the tests are taken on, as the program
    // reads it when a test starts: the first save records it, the others
    // find it recorded.
    qeb::common::LineList lines = nullptr;
    int count = 0;
    qeb::itemdb::FetchItem(db, "georivers", 0, lines, count);
    version = qeb::students::ReadSectionVersion(db, qeb::common::LineAt(lines, 3),
                                                qeb::students::ReadQuestionNames(pc.machine.files));
    qeb::common::FreeLineList(nodes, lines);
  }
  ~Terminal() {
    qeb::itemdb::CloseItemDb(db);
    students.StudentFile.Close();
    directory.reset();
    fs::remove_all(fs::path(home).parent_path());
  }
  void Save() {
    qeb::students::ResponseChain chain = qeb::students::NewResponseNode(students.ResponsePool);
    chain->Record.Name = kStudent;
    chain->Record.SectionKey = "geo-1";
    chain->Record.Answers.fill('1');
    qeb::students::SaveResponses(pc.machine.files, db, students, chain, {}, &version);
    qeb::students::FreeResponseChain(students.ResponsePool, chain);
  }
  std::string home;
  qeb::platform::HeadlessMachine pc;
  qeb::screen::Screen screen{pc.machine.console, pc.keys};
  qeb::common::NodePool nodes;
  std::optional<qeb::storage::DataDirectory> directory;
  qeb::itemdb::ItemDb db;
  qeb::students::StudentState students;
  qeb::students::SectionVersion version;
};

void BM_SaveOneRecordTest(benchmark::State& state) {
  std::unique_ptr<Terminal> terminal;
  int saves = kSavesPerDirectory;
  for (auto _ : state) {
    if (saves == kSavesPerDirectory) {
      state.PauseTiming();
      terminal.reset();
      terminal = std::make_unique<Terminal>(SampleCourseWithAStudent());
      terminal->Save();  // the student's first test: later ones link behind it
      saves = 0;
      state.ResumeTiming();
    }
    terminal->Save();
    ++saves;
  }
  state.counters["saves/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    std::abort();
  }
}

// The same save in SQLite: rows of the same widths, one transaction.
void SqliteSave(benchmark::State& state, const char* journalMode) {
  const std::string dir = MakeDiskDir("qeb-savebench-sqlite");
  sqlite3* db = nullptr;
  if (sqlite3_open((dir + "/class.db").c_str(), &db) != SQLITE_OK) std::abort();
  Exec(db, (std::string("PRAGMA journal_mode=") + journalMode).c_str());
  Exec(db, "PRAGMA synchronous=FULL");
  Exec(db, "CREATE TABLE students(id INTEGER PRIMARY KEY, row BLOB)");
  Exec(db, "CREATE TABLE responses(id INTEGER PRIMARY KEY, row BLOB, next INTEGER)");
  Exec(db, "INSERT INTO students VALUES(0, zeroblob(54))");
  Exec(db, "INSERT INTO responses VALUES(0, zeroblob(96), -1)");
  sqlite3_stmt* append = nullptr;
  sqlite3_stmt* link = nullptr;
  sqlite3_stmt* student = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO responses VALUES(?1, zeroblob(96), -1)", -1, &append, nullptr);
  sqlite3_prepare_v2(db, "UPDATE responses SET next = ?1 WHERE id = ?2", -1, &link, nullptr);
  sqlite3_prepare_v2(db, "UPDATE students SET row = zeroblob(54) WHERE id = 0", -1, &student, nullptr);
  sqlite3_int64 last = 0;
  for (auto _ : state) {
    Exec(db, "BEGIN IMMEDIATE");
    sqlite3_bind_int64(append, 1, last + 1);
    sqlite3_step(append);
    sqlite3_reset(append);
    sqlite3_bind_int64(link, 1, last + 1);
    sqlite3_bind_int64(link, 2, last);
    sqlite3_step(link);
    sqlite3_reset(link);
    sqlite3_step(student);
    sqlite3_reset(student);
    Exec(db, "COMMIT");
    ++last;
  }
  sqlite3_finalize(append);
  sqlite3_finalize(link);
  sqlite3_finalize(student);
  sqlite3_close(db);
  fs::remove_all(dir);
  state.counters["saves/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SqliteSaveRollbackJournal(benchmark::State& state) {
  SqliteSave(state, "DELETE");
}

void BM_SqliteSaveWal(benchmark::State& state) {
  SqliteSave(state, "WAL");
}

}  // namespace

BENCHMARK(BM_SaveOneRecordTest)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SqliteSaveRollbackJournal)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SqliteSaveWal)->Unit(benchmark::kMicrosecond)->UseRealTime();
