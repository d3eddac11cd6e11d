// A text field of the students' files: a length byte, then the field's
// whole capacity of character bytes, zeros behind the text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qeb::students {

// Writes text, cut to capacity, at offset; the bytes behind it stay as they
// were (zero, where the caller starts from zeros).
inline void PutText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t capacity,
                    const std::string& text) {
  const std::size_t length = std::min(text.size(), capacity);
  bytes[offset] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// The text at offset; a length past capacity reads as capacity.
inline std::string GetText(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t capacity) {
  const std::size_t length = std::min<std::size_t>(bytes[offset], capacity);
  const auto* first = bytes.data() + offset + 1;
  return std::string(first, first + length);
}

}  // namespace qeb::students
