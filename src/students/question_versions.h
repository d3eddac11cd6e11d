// The versions file "QEB~VER.DAT": for every version of a section that a
// saved test was taken on, once, what each of its positions held, so that
// a saved letter can be followed to its question and its choice after the
// course has changed (a key put right, choices reordered or reworded,
// questions added, moved or removed). A test's details entry names its
// version by the version's fingerprint (test_details.h).
//
// A question's identity is its name where the course source gave one (the
// names file, question_names.h), else its stem: the fingerprint of the
// text before its choices. So inserting a question before an unnamed one,
// which renumbers its made-up key, leaves its identity as it was.
//
// The file is a run of entries, each taking whole 64-byte blocks, zeros
// behind its end (integers little-endian):
//   0   4  marker "VER1"
//   4   4  the entry's length in bytes, from its marker to its check
//   8   8  the version's fingerprint (VersionFingerprint)
//  16   8  the section's fingerprint (SectionFingerprint of its keys)
//  24   2  n, the number of positions
//  26  ..  n positions, in the section's order, each:
//           8  the question's identity
//           8  the fingerprint of its stem
//           1  the letter of its answer ('A' to 'J'; 0: it names no choice)
//           1  c, the number of its choices (at most 10)
//           4c the fingerprint (FNV-1a) of each choice's text, in the order shown
//  then 4  entry check: FNV-1a of the entry's bytes before it
// An entry that fails its check or its fingerprint is skipped, and the
// next block that starts an entry read on: its version, and any a torn or
// missing file would have held, is unknown, which is never an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/line_list.h"
#include "itemdb/item_db.h"
#include "platform/file_system.h"
#include "platform/record_file.h"
#include "storage/write_transaction.h"
#include "students/question_names.h"

namespace qeb::students {

inline constexpr const char* kVersionsFileName = "QEB~VER.DAT";
inline constexpr std::size_t kVersionBlockSize = 64;

struct QuestionVersion {
  std::uint64_t identity = 0;
  std::uint64_t stem = 0;
  char answer = 0;  // 'A' to 'J'; 0 when the answer line names none of its choices
  std::vector<std::uint32_t> choices;
  bool operator==(const QuestionVersion&) const = default;
};

struct SectionVersion {
  std::uint64_t sectionFingerprint = 0;
  std::vector<QuestionVersion> questions;  // by position, from 1
  bool operator==(const SectionVersion&) const = default;
};

// The fingerprint of a version: of everything it holds. It never equals a
// SectionFingerprint but by chance.
std::uint64_t VersionFingerprint(const SectionVersion& version);

// The fingerprint of a choice's text (its lines joined by blanks, trimmed).
std::uint32_t ChoiceFingerprint(const std::string& text);

// A question item's text as the program shows it: lines from line 4 on.
struct QuestionText {
  std::string stem;                  // the lines before the first choice, trimmed, joined by line ends
  std::vector<std::string> choices;  // each choice's text, "A. " left out, lines joined by blanks
};
QuestionText SplitQuestion(const std::vector<std::string>& body);

// The version of the question item key, whose lines (all of them, "#key"
// first) are item; names none: nobody knows which questions are named.
QuestionVersion DescribeQuestion(const std::string& key, const std::vector<std::string>& item,
                                 const std::optional<QuestionNames>& names);

// The version of a section: questions is its first question line (the one
// after the item's header lines); every question item is fetched.
SectionVersion ReadSectionVersion(itemdb::ItemDb& db, const common::LineNode* questions,
                                  const std::optional<QuestionNames>& names);

// The entry of version, in whole blocks.
std::string PackVersion(const SectionVersion& version);
// Every whole entry of the bytes of a versions file, in the file's order.
// What a reading of the file passed over: blocks that start no sound
// entry (torn or overwritten), and bytes after the last whole block.
struct VersionListDamage {
  std::size_t skippedBlocks = 0;
  std::size_t trailingBytes = 0;
};
std::vector<SectionVersion> UnpackVersionList(const std::string& bytes, VersionListDamage* damage = nullptr);
// The same by fingerprint.
std::map<std::uint64_t, SectionVersion> UnpackVersions(const std::string& bytes);

// The versions file as the tools read it.
class VersionsFile {
 public:
  // Reads the file of fs's current directory; missing or unreadable, it
  // knows no version.
  void Read(platform::FileSystem& fs);
  const SectionVersion* Find(std::uint64_t fingerprint) const;
  // The first version the file holds of a section whose question keys have
  // sectionFingerprint: for tests saved before versions were kept, which
  // hold that fingerprint, the version in place when versions began to be
  // kept (the program records a section's version with its first test, and
  // qeb-make records the version a rebuild replaces). None when it has none.
  const SectionVersion* FirstOfSection(std::uint64_t sectionFingerprint) const;
  const std::map<std::uint64_t, SectionVersion>& All() const { return versions_; }
  // What the last Read passed over, for the inspector's check.
  const VersionListDamage& Damage() const { return damage_; }

 private:
  std::map<std::uint64_t, SectionVersion> versions_;
  VersionListDamage damage_;
  std::map<std::uint64_t, std::uint64_t> firstOfSection_;  // section fingerprint -> version fingerprint
};

// Adding a version inside a write transaction: Announce before the
// transaction's first write, Write with the others. A version already in
// the file, or a file that can be neither opened nor made, writes nothing
// (the version stays unknown; the test is saved all the same).
class VersionAppend {
 public:
  void Announce(storage::WriteTransaction& tx, platform::FileSystem& fs,
                const std::vector<SectionVersion>& versions);
  void Write();
  bool Writes() const { return !entries_.empty(); }

 private:
  platform::RecordFile file_;
  std::string entries_;
  std::int32_t at_ = 0;
};

}  // namespace qeb::students
