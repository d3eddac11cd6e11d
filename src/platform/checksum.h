// FNV-1a, the check of the extra files of a shared directory: cheap, and
// good enough to tell a torn or foreign entry from one written whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qeb::platform {

inline constexpr std::uint32_t kFnv1a32Start = 2166136261u;

// From = the hash of the bytes before these, to hash a piece that follows.
inline std::uint32_t Fnv1a32(const std::uint8_t* data, std::size_t length,
                             std::uint32_t from = kFnv1a32Start) {
  std::uint32_t h = from;
  for (std::size_t i = 0; i < length; ++i) {
    h ^= data[i];
    h *= 16777619u;
  }
  return h;
}

// The 64-bit form, fed piece by piece.
class Fnv1a64 {
 public:
  void Add(const std::uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      hash_ ^= data[i];
      hash_ *= 1099511628211ull;
    }
  }
  void Add(std::string_view text) { Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace qeb::platform
