/*
 * Turns a set of item keys into the names file's bytes and back. Packing drops keys that cannot be
 * stored. Unpacking accepts only a whole file whose check passes, and otherwise returns no names.
 * Reading hands the file's bytes to the unpacker.
 */
#include "students/question_names.h"

#include "platform/checksum.h"
#include "platform/little_endian.h"
#include "students/small_file.h"

namespace qeb::students {

namespace {

constexpr std::string_view kMarker = "QNM1";
constexpr std::size_t kMaxName = 32;
// Far more than any course's questions; a longer file is no names file.
constexpr std::size_t kMaxFileBytes = 4u << 20;

std::uint32_t Check(const std::string& bytes, std::size_t length) {
  return platform::Fnv1a32(reinterpret_cast<const std::uint8_t*>(bytes.data()), length);
}

}  // namespace

std::string PackQuestionNames(const QuestionNames& names) {
  std::string bytes(kMarker);
  std::string list;
  std::uint32_t count = 0;
  for (const std::string& name : names) {
    // Skipped keys are not counted, so the count always matches the list: packing {"Q1", ""}
    // stores a count of 1.
    if (name.empty() || name.size() > kMaxName) continue;
    list += static_cast<char>(name.size());
    list += name;
    ++count;
  }
  std::uint8_t number[4];
  platform::WriteUnsigned(number, count, 4);
  bytes.append(reinterpret_cast<const char*>(number), 4);
  bytes += list;
  // For {"AB"} the bytes are the marker (4), the count (4) and 0x02 'A' 'B', so this check covers
  // 11 bytes and the file has 15.
  platform::WriteUnsigned(number, Check(bytes, bytes.size()), 4);
  bytes.append(reinterpret_cast<const char*>(number), 4);
  return bytes;
}

std::optional<QuestionNames> UnpackQuestionNames(const std::string& bytes) {
  // Twelve bytes is a file with no names: the marker, the count and the check.
  if (bytes.size() < 12 || bytes.compare(0, 4, kMarker) != 0) return std::nullopt;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t end = bytes.size() - 4;
  // The check is tested before the count is trusted.
  if (platform::ReadUnsigned(data + end, 4) != Check(bytes, end)) return std::nullopt;
  const std::uint64_t count = platform::ReadUnsigned(data + 4, 4);
  QuestionNames names;
  std::size_t at = 8;
  for (std::uint64_t n = 0; n < count; ++n) {
    // A count larger than the list runs out of bytes here. Each name takes at least two bytes, so
    // the loop ends within the file's length.
    if (at >= end) return std::nullopt;
    const std::size_t length = data[at];
    if (length == 0 || length > kMaxName || at + 1 + length > end) return std::nullopt;
    // A key stored twice yields one set member.
    names.insert(bytes.substr(at + 1, length));
    at += 1 + length;
  }
  // Bytes left over after count names mean the file is not whole.
  if (at != end) return std::nullopt;
  return names;
}

std::optional<QuestionNames> ReadQuestionNames(platform::FileSystem& fs) {
  std::string bytes;
  if (ReadSmallFile(fs, kQuestionNamesFileName, kMaxFileBytes, bytes) != 0) return std::nullopt;
  return UnpackQuestionNames(bytes);
}

}  // namespace qeb::students
