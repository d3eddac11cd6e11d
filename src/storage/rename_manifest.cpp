#include "storage/rename_manifest.h"

#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "storage/rollback_journal.h"

namespace qeb::storage {

namespace {

constexpr const char* kEndLine = "END";
constexpr std::string_view kTemporaryStem = "QEB~N";
constexpr std::string_view kTemporaryExtension = ".TMP";

// "QEB~N<digits>.TMP", in any case.
bool IsTemporaryName(const std::string& name) {
  const std::string upper = platform::UpperLetters(name);
  if (upper.size() <= kTemporaryStem.size() + kTemporaryExtension.size()) return false;
  if (upper.compare(0, kTemporaryStem.size(), kTemporaryStem) != 0) return false;
  const std::size_t digitsEnd = upper.size() - kTemporaryExtension.size();
  if (upper.compare(digitsEnd, std::string::npos, kTemporaryExtension) != 0) return false;
  for (std::size_t i = kTemporaryStem.size(); i < digitsEnd; ++i)
    if (upper[i] < '0' || upper[i] > '9') return false;
  return true;
}

// The new files of a replacement that never committed.
int RemoveStrayTemporaries(platform::FileSystem& fs) {
  std::vector<std::string> names;
  if (int e = fs.ListDirectory("", names)) return e;
  for (const std::string& name : names)
    if (IsTemporaryName(name))
      if (int e = fs.Remove(name)) return e;
  return 0;
}

std::string ManifestText(const RenamePlan& plan) {
  std::string text;
  for (const auto& [from, to] : plan.renames) text += "R " + from + "\t" + to + "\n";
  for (const std::string& name : plan.removals) text += "D " + name + "\n";
  return text + kEndLine + "\n";
}

// The plan a manifest holds; false for one without its last line.
bool ParseManifest(const std::string& text, RenamePlan& plan) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line == kEndLine) return true;
    if (line.rfind("R ", 0) == 0) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) return false;
      plan.renames.emplace_back(line.substr(2, tab - 2), line.substr(tab + 1));
    } else if (line.rfind("D ", 0) == 0) {
      plan.removals.push_back(line.substr(2));
    } else {
      return false;
    }
  }
  return false;
}

int WriteDurably(platform::FileSystem& fs, const char* name, const std::string& text) {
  int handle = -1;
  if (int e = fs.Open(name, platform::OpenMode::kCreate, handle)) return e;
  int e = fs.Write(handle, text.data(), text.size());
  if (e == 0) e = fs.Sync(handle);
  const int closed = fs.Close(handle);
  return e != 0 ? e : closed;
}

int ReadText(platform::FileSystem& fs, const char* name, std::string& text) {
  int handle = -1;
  if (int e = fs.Open(name, platform::OpenMode::kReadOnly, handle)) return e;
  std::int64_t size = 0;
  int e = fs.Size(handle, size);
  text.assign(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (e == 0) e = fs.ReadAt(handle, 0, text.data(), text.size(), got);
  text.resize(got);
  const int closed = fs.Close(handle);
  return e != 0 ? e : closed;
}

bool Exists(const platform::FileSystem& fs, const std::string& name) {
  std::string path;
  return fs.Resolve(name, true, path) == 0;
}

// Each step can be done twice: a rename whose source is gone was done.
int CarryOut(platform::FileSystem& fs, const RenamePlan& plan) {
  for (const auto& [from, to] : plan.renames)
    if (Exists(fs, from))
      if (int e = fs.Rename(from, to)) return e;
  for (const std::string& name : plan.removals)
    if (Exists(fs, name))
      if (int e = fs.Remove(name)) return e;
  if (int e = fs.SyncDirectory()) return e;
  // The manifest's removal needs no sync: come back after a cut, it only
  // has its steps done again, each of which finds itself done.
  return fs.Remove(kManifestName);
}

}  // namespace

std::string TemporaryName(int n) {
  return std::string(kTemporaryStem) + std::to_string(n) + std::string(kTemporaryExtension);
}

int CommitRenames(platform::FileSystem& fs, const RenamePlan& plan) {
  // A committed journal whose invalidation is not on the disk would, after
  // a power cut, no longer find its commit write in a replaced file.
  if (int e = SettleJournal(fs)) return e;
  // A directory keeps its changes in no promised order until it is
  // synced: the draft's name is on the disk before any temporary that only
  // the draft can clear away, and every temporary before the manifest that
  // names it.
  if (int e = WriteDurably(fs, kManifestDraftName, ManifestText(plan))) return e;
  if (int e = fs.SyncDirectory()) return e;
  for (const auto& [from, to] : plan.staging)
    if (int e = fs.Rename(from, to)) return e;
  if (int e = fs.SyncDirectory()) return e;
  if (int e = fs.Rename(kManifestDraftName, kManifestName)) return e;
  if (int e = fs.SyncDirectory()) return e;  // the commit point
  return CarryOut(fs, plan);
}

int FinishLeftRenames(platform::FileSystem& fs, bool& done) {
  done = false;
  const bool draft = Exists(fs, kManifestDraftName);
  if (!Exists(fs, kManifestName)) {
    if (!draft) return 0;
    // Never committed: the old files are all in place. The temporaries go
    // before the draft, so that a stop in between still leaves the sign.
    if (int e = RemoveStrayTemporaries(fs)) return e;
    if (int e = fs.SyncDirectory()) return e;
    return fs.Remove(kManifestDraftName);
  }
  if (draft)
    if (int e = fs.Remove(kManifestDraftName)) return e;
  std::string text;
  if (int e = ReadText(fs, kManifestName, text)) return e;
  RenamePlan plan;
  if (!ParseManifest(text, plan)) return fs.Remove(kManifestName);  // cannot happen after the rename
  done = true;
  return CarryOut(fs, plan);
}

}  // namespace qeb::storage
