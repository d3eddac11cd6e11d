/*
 * Makes a set of renames and removals all-or-nothing by way of a manifest file. CommitRenames
 * writes the plan to a draft, syncs it, renames the draft to the manifest name and syncs the
 * directory; from then on the plan counts as done, and CarryOut performs each step, syncs the
 * directory, removes the manifest and syncs again. FinishLeftRenames discards a leftover draft and
 * replays any manifest still present. A manifest holds lines "R from<TAB>to" and "D name", closed
 * by a line "END".
 */
#include "platform/rename_manifest.h"

#include "platform/io_error.h"

namespace qeb::platform {

namespace {

constexpr const char* kEndLine = "END";

// Renaming A to B and removing C gives "R A\tB\nD C\nEND\n".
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
    // END ends the parse even when more bytes follow it; reaching the end of the text without END,
    // a last line without its newline, or an unknown line all count as a bad manifest.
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

int WriteDurably(FileSystem& fs, const char* name, const std::string& text) {
  int handle = -1;
  if (int e = fs.Open(name, OpenMode::kCreate, handle)) return e;
  int e = fs.Write(handle, text.data(), text.size());
  // The content is synced before the close, so it is on disk before a later rename can publish it;
  // a write or sync error is returned in preference to a close error, and the handle is closed in
  // every case.
  if (e == 0) e = fs.Sync(handle);
  const int closed = fs.Close(handle);
  return e != 0 ? e : closed;
}

int ReadText(FileSystem& fs, const char* name, std::string& text) {
  int handle = -1;
  if (int e = fs.Open(name, OpenMode::kReadOnly, handle)) return e;
  std::int64_t size = 0;
  int e = fs.Size(handle, size);
  // The buffer is sized from the file's length and then trimmed to what ReadAt returned.
  text.assign(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (e == 0) e = fs.ReadAt(handle, 0, text.data(), text.size(), got);
  text.resize(got);
  const int closed = fs.Close(handle);
  return e != 0 ? e : closed;
}

bool Exists(const FileSystem& fs, const std::string& name) {
  std::string path;
  return fs.Resolve(name, true, path) == 0;
}

// Each step can be done twice: a rename whose source is gone was done.
int CarryOut(FileSystem& fs, const RenamePlan& plan) {
  // Renames run before removals, each in plan order; the manifest is removed only after a
  // directory sync makes every step durable, and the second sync makes that removal durable too.
  for (const auto& [from, to] : plan.renames)
    if (Exists(fs, from))
      if (int e = fs.Rename(from, to)) return e;
  for (const std::string& name : plan.removals)
    if (Exists(fs, name))
      if (int e = fs.Remove(name)) return e;
  if (int e = fs.SyncDirectory()) return e;
  if (int e = fs.Remove(kManifestName)) return e;
  return fs.SyncDirectory();
}

}  // namespace

int CommitRenames(FileSystem& fs, const RenamePlan& plan) {
  // The draft is written and synced before it takes the manifest name, so that name is only ever
  // given to content that was already synced.
  if (int e = WriteDurably(fs, kManifestDraftName, ManifestText(plan))) return e;
  if (int e = fs.Rename(kManifestDraftName, kManifestName)) return e;
  if (int e = fs.SyncDirectory()) return e;  // the commit point
  return CarryOut(fs, plan);
}

int FinishLeftRenames(FileSystem& fs, bool& done) {
  done = false;
  // A leftover draft never reached the commit point, so its plan is dropped; done stays false when
  // no manifest follows.
  if (Exists(fs, kManifestDraftName))
    if (int e = fs.Remove(kManifestDraftName)) return e;
  if (!Exists(fs, kManifestName)) return 0;
  std::string text;
  if (int e = ReadText(fs, kManifestName, text)) return e;
  RenamePlan plan;
  if (!ParseManifest(text, plan)) return fs.Remove(kManifestName);  // cannot happen after the rename
  done = true;
  return CarryOut(fs, plan);
}

}  // namespace qeb::platform
