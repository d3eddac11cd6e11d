// Integers as the files store them: little-endian, low byte first. The
// data files' 16-bit numbers are read and written as two's complement; the
// extra files of a shared directory (lock, journal) hold unsigned numbers
// of other widths.
#pragma once

#include <cstdint>

namespace qeb::platform {

inline std::int16_t ReadInt16(const std::uint8_t* at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

inline void WriteInt16(std::uint8_t* at, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  at[0] = static_cast<std::uint8_t>(bits & 0xFF);
  at[1] = static_cast<std::uint8_t>(bits >> 8);
}

// An unsigned number of `bytes` bytes (at most 8).
inline std::uint64_t ReadUnsigned(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return value;
}

inline void WriteUnsigned(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace qeb::platform
