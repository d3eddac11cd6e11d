// 16-bit integers as the data files store them: little-endian, low byte
// first, read and written as two's complement.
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

}  // namespace qeb::platform
