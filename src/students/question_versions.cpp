/*
 * Describes each question of a section by fingerprints of its identity, stem and choices plus an
 * answer letter, and gathers them as a SectionVersion. Versions are stored in the versions file as
 * entries padded to whole kVersionBlockSize blocks. Each entry holds the marker, its length, the
 * version's fingerprint, the Body bytes and an FNV-1a check of everything before it.
 * UnpackVersionList walks the file block by block and steps over damaged blocks, and VersionsFile
 * indexes what it finds. VersionAppend::Announce packs only versions the file lacks and protects
 * the file's end in the transaction; Write then appends them.
 */
#include "students/question_versions.h"

#include <algorithm>
#include <set>

#include "itemdb/item_fetch.h"
#include "platform/checksum.h"
#include "platform/io_error.h"
#include "platform/little_endian.h"
#include "storage/data_file.h"
#include "students/small_file.h"
#include "students/test_details.h"

namespace qeb::students {

namespace {

constexpr std::string_view kMarker = "VER1";
// Made of 4 bytes of marker, 4 of length, 8 of version fingerprint, 8 of section fingerprint and 2
// of question count.
constexpr std::size_t kHeaderBytes = 26;
// Per question: 8 bytes of identity, 8 of stem, 1 answer byte and 1 choice count, followed by 4
// bytes for each choice.
constexpr std::size_t kPositionBytes = 18;
constexpr std::size_t kMaxChoices = 10;
constexpr std::size_t kHeaderLines = 3;  // "#key", the answer line, the note
// Far more versions than a directory ever gathers; the rest is not read.
constexpr std::size_t kMaxFileBytes = 64u << 20;

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Only spaces are trimmed, and an all-space line gives an empty string.
std::string Trimmed(const std::string& line) {
  const std::size_t from = line.find_first_not_of(' ');
  if (from == std::string::npos) return {};
  return line.substr(from, line.find_last_not_of(' ') + 1 - from);
}

// The kind byte is hashed first, so the same text hashed as a stem ('S'), a name ('N') or a body
// ('V') gives different values.
std::uint64_t Hash64(char kind, const std::string& text) {
  platform::Fnv1a64 hash;
  hash.Add(std::string_view(&kind, 1));
  hash.Add(text);
  return hash.Value();
}

void Put(std::string& out, std::uint64_t value, int bytes) {
  std::uint8_t buffer[8];
  platform::WriteUnsigned(buffer, value, bytes);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(bytes));
}

// The positions of a version as they lie in its entry.
std::string Body(const SectionVersion& version) {
  std::string body;
  Put(body, version.sectionFingerprint, 8);
  Put(body, version.questions.size(), 2);
  for (const QuestionVersion& q : version.questions) {
    Put(body, q.identity, 8);
    Put(body, q.stem, 8);
    body += q.answer;
    // Choices beyond kMaxChoices are cut here, the limit that EntryAt enforces when it reads the
    // body back.
    const std::size_t choices = std::min(q.choices.size(), kMaxChoices);
    body += static_cast<char>(choices);
    for (std::size_t c = 0; c < choices; ++c) Put(body, q.choices[c], 4);
  }
  return body;
}

// The entry at bytes[at, end): its version when it is whole, and its
// length in whole blocks.
std::optional<SectionVersion> EntryAt(const std::string& bytes, std::size_t at, std::size_t& blocks) {
  // A damaged entry counts as one block, so the walk looks for an entry again at the very next
  // block.
  blocks = 1;
  const std::size_t left = bytes.size() - at;
  if (left < kHeaderBytes + 4 || bytes.compare(at, 4, kMarker) != 0) return std::nullopt;
  const std::uint8_t* entry = Bytes(bytes) + at;
  const std::size_t length = platform::ReadUnsigned(entry + 4, 4);
  // The length covers the entry from its marker to its check, without padding. An empty version
  // has 30 bytes, the least allowed.
  if (length < kHeaderBytes + 4 || length > left) return std::nullopt;
  if (platform::ReadUnsigned(entry + length - 4, 4) != platform::Fnv1a32(entry, length - 4))
    return std::nullopt;
  SectionVersion version;
  version.sectionFingerprint = platform::ReadUnsigned(entry + 16, 8);
  const std::size_t count = platform::ReadUnsigned(entry + 24, 2);
  std::size_t p = kHeaderBytes;
  const std::size_t end = length - 4;
  for (std::size_t n = 0; n < count; ++n) {
    if (p + kPositionBytes > end) return std::nullopt;
    QuestionVersion q;
    q.identity = platform::ReadUnsigned(entry + p, 8);
    q.stem = platform::ReadUnsigned(entry + p + 8, 8);
    q.answer = static_cast<char>(entry[p + 16]);
    const std::size_t choices = entry[p + 17];
    p += kPositionBytes;
    if (choices > kMaxChoices || p + 4 * choices > end) return std::nullopt;
    for (std::size_t c = 0; c < choices; ++c)
      q.choices.push_back(static_cast<std::uint32_t>(platform::ReadUnsigned(entry + p + 4 * c, 4)));
    p += 4 * choices;
    version.questions.push_back(std::move(q));
  }
  // The stored fingerprint must equal the one recomputed from the fields just read. Any field that
  // does not read back as Body wrote it rejects the entry.
  if (p != end || platform::ReadUnsigned(entry + 8, 8) != VersionFingerprint(version)) return std::nullopt;
  // Rounding the length up to whole blocks steps over the zero padding behind the check.
  blocks = (length + kVersionBlockSize - 1) / kVersionBlockSize;
  return version;
}

std::set<std::uint64_t> RecordedIn(platform::FileSystem& fs) {
  std::string bytes;
  std::set<std::uint64_t> recorded;
  if (ReadSmallFile(fs, kVersionsFileName, kMaxFileBytes, bytes) != 0) return recorded;
  for (const auto& [fingerprint, version] : UnpackVersions(bytes)) recorded.insert(fingerprint);
  return recorded;
}

}  // namespace

std::uint64_t VersionFingerprint(const SectionVersion& version) {
  return Hash64('V', Body(version));
}

std::uint32_t ChoiceFingerprint(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  return platform::Fnv1a32(Bytes(trimmed), trimmed.size());
}

// A choice begins at a line that starts with the next expected letter ("A. ", then "B. "); a
// letter out of order is plain text. A choice runs on over longer lines, joined with a space,
// until a line shorter than three characters. Lines before the first choice form the stem. After
// the choices begin, lines that do not continue a choice are dropped. For example, "What?", "A.
// one", "  more", "B. two", "", "note" give the stem "What?" and the choices "one more" and "two".
QuestionText SplitQuestion(const std::vector<std::string>& body) {
  QuestionText text;
  char next = 'A';
  bool inChoice = false;
  for (const std::string& line : body) {
    if (line.size() < 3) {
      inChoice = false;
      if (text.choices.empty() && !Trimmed(line).empty()) {
        if (!text.stem.empty()) text.stem += '\n';
        text.stem += Trimmed(line);
      }
      continue;
    }
    if (line[0] == next && line[1] == '.' && line[2] == ' ') {
      text.choices.push_back(Trimmed(line.substr(3)));
      ++next;
      inChoice = true;
    } else if (text.choices.empty()) {
      const std::string t = Trimmed(line);
      if (!t.empty()) {
        if (!text.stem.empty()) text.stem += '\n';
        text.stem += t;
      }
    } else if (inChoice) {
      const std::string t = Trimmed(line);
      if (!t.empty()) text.choices.back() += " " + t;
    }
  }
  return text;
}

QuestionVersion DescribeQuestion(const std::string& key, const std::vector<std::string>& item,
                                 const std::optional<QuestionNames>& names) {
  QuestionVersion q;
  // An item with kHeaderLines lines or fewer has no body, so its stem is the hash of an empty
  // stem.
  const std::vector<std::string> body(item.size() > kHeaderLines ? item.begin() + kHeaderLines : item.end(),
                                      item.end());
  const QuestionText text = SplitQuestion(body);
  q.stem = Hash64('S', text.stem);
  // A key listed in the names file gives an identity that survives rewording. Any other question
  // is identified by its stem, so changing its text makes it a different question.
  q.identity = names && names->count(key) != 0 ? Hash64('N', key) : q.stem;
  for (std::size_t c = 0; c < text.choices.size() && c < kMaxChoices; ++c)
    q.choices.push_back(ChoiceFingerprint(text.choices[c]));
  // The answer line's first character, upper-cased, is kept only when it names one of the choices
  // read; with three choices, only A to C qualify.
  if (item.size() > 1 && !item[1].empty()) {
    char letter = item[1][0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter >= 'A' && letter < static_cast<char>('A' + q.choices.size())) q.answer = letter;
  }
  return q;
}

SectionVersion ReadSectionVersion(itemdb::ItemDb& db, const common::LineNode* questions,
                                  const std::optional<QuestionNames>& names) {
  SectionVersion version;
  version.sectionFingerprint = SectionFingerprint(questions);
  for (const common::LineNode* node = questions; node != nullptr; node = node->Next) {
    common::LineList lines = nullptr;
    int count = 0;
    itemdb::FetchItem(db, node->Text, 0, lines, count);
    std::vector<std::string> item;
    // The lines are copied before FreeLineList hands the list back to db.nodes.
    for (const common::LineNode* line = lines; line != nullptr; line = line->Next) item.push_back(line->Text);
    common::FreeLineList(db.nodes, lines);
    version.questions.push_back(DescribeQuestion(node->Text, item, names));
  }
  return version;
}

std::string PackVersion(const SectionVersion& version) {
  std::string entry(kMarker);
  const std::string body = Body(version);
  // The length counts the marker and length (8), the fingerprint (8), the body and the check (4).
  // One question with two choices gives a body of 10 + 18 + 8 = 36 and a length of 56.
  Put(entry, 8 + 8 + body.size() + 4, 4);
  Put(entry, VersionFingerprint(version), 8);
  entry += body;
  Put(entry, platform::Fnv1a32(Bytes(entry), entry.size()), 4);
  // Zero padding to whole blocks lets the reader step from entry to entry in block units.
  entry.resize((entry.size() + kVersionBlockSize - 1) / kVersionBlockSize * kVersionBlockSize, '\0');
  return entry;
}

std::vector<SectionVersion> UnpackVersionList(const std::string& bytes, VersionListDamage* damage) {
  std::vector<SectionVersion> versions;
  VersionListDamage passed;
  std::size_t at = 0;
  // Only whole blocks are walked; a shorter tail is reported as trailingBytes.
  while (at + kVersionBlockSize <= bytes.size()) {
    std::size_t blocks = 1;
    if (std::optional<SectionVersion> version = EntryAt(bytes, at, blocks))
      versions.push_back(std::move(*version));
    else
      passed.skippedBlocks += blocks;
    at += blocks * kVersionBlockSize;
  }
  // A file cut inside an entry's padding leaves at past the end, and the min then gives 0.
  passed.trailingBytes = bytes.size() - std::min(at, bytes.size());
  if (damage != nullptr) *damage = passed;
  return versions;
}

std::map<std::uint64_t, SectionVersion> UnpackVersions(const std::string& bytes) {
  std::map<std::uint64_t, SectionVersion> versions;
  // emplace keeps the first of versions with equal fingerprints.
  for (SectionVersion& version : UnpackVersionList(bytes)) {
    const std::uint64_t fingerprint = VersionFingerprint(version);
    versions.emplace(fingerprint, std::move(version));
  }
  return versions;
}

void VersionsFile::Read(platform::FileSystem& fs) {
  std::string bytes;
  versions_.clear();
  firstOfSection_.clear();
  damage_ = {};
  // A missing or unreadable file leaves no versions and no damage reported.
  if (ReadSmallFile(fs, kVersionsFileName, kMaxFileBytes, bytes) != 0) return;
  for (SectionVersion& version : UnpackVersionList(bytes, &damage_)) {
    const std::uint64_t fingerprint = VersionFingerprint(version);
    // emplace keeps the earliest version of each section in file order, the one FirstOfSection
    // returns.
    firstOfSection_.emplace(version.sectionFingerprint, fingerprint);
    versions_.emplace(fingerprint, std::move(version));
  }
}

const SectionVersion* VersionsFile::FirstOfSection(std::uint64_t sectionFingerprint) const {
  const auto found = firstOfSection_.find(sectionFingerprint);
  return found == firstOfSection_.end() ? nullptr : Find(found->second);
}

const SectionVersion* VersionsFile::Find(std::uint64_t fingerprint) const {
  const auto found = versions_.find(fingerprint);
  return found == versions_.end() ? nullptr : &found->second;
}

void VersionAppend::Announce(storage::WriteTransaction& tx, platform::FileSystem& fs,
                             const std::vector<SectionVersion>& versions) {
  entries_.clear();
  const std::set<std::uint64_t> recorded = RecordedIn(fs);
  std::set<std::uint64_t> adding;
  for (const SectionVersion& version : versions) {
    const std::uint64_t fingerprint = VersionFingerprint(version);
    // Versions the file already holds are skipped, and repeats in the list are packed once. With
    // nothing new, the file is neither opened nor protected.
    if (recorded.count(fingerprint) != 0 || !adding.insert(fingerprint).second) continue;
    entries_ += PackVersion(version);
  }
  if (entries_.empty()) return;
  file_.Assign(fs, kVersionsFileName, kVersionBlockSize);
  // If the file cannot be opened or made, nothing is appended and no error is raised.
  if (storage::TryOpenOrCreateDataFile(fs, file_) != platform::kIoOk) {
    entries_.clear();
    return;
  }
  // New entries go at the file's end, counted in blocks. Protecting from there makes the journal
  // record the old size, so a roll-back cuts the file back to it.
  at_ = file_.Size();
  // entries_ is a whole number of blocks, since each packed entry is padded.
  tx.WillWrite(file_, at_, static_cast<std::int32_t>(entries_.size() / kVersionBlockSize));
}

void VersionAppend::Write() {
  if (entries_.empty()) return;
  // Writes at the block where the file ended at Announce, one block per Write call.
  file_.Seek(at_);
  for (std::size_t at = 0; at < entries_.size(); at += kVersionBlockSize) file_.Write(entries_.data() + at);
  file_.Close();
}

}  // namespace qeb::students
