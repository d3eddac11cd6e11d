#include "platform/clock.h"

#include <time.h>

#include <bit>
#include <chrono>

namespace qeb::platform {

namespace {

// Spreads a 32-bit seed over the generator's whole state.
std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t Next(std::uint64_t (&s)[2]) {
  const std::uint64_t s0 = s[0];
  std::uint64_t s1 = s[1];
  const std::uint64_t result = std::rotl(s0 + s1, 17) + s0;
  s1 ^= s0;
  s[0] = std::rotl(s0, 49) ^ s1 ^ (s1 << 21);
  s[1] = std::rotl(s1, 28);
  return result;
}

}  // namespace

TimeOfDay SystemClock::Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
  const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(hundredths % 100)};
}

std::int64_t SystemClock::UtcSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void StandardRandom::Seed(std::uint32_t seed) {
  std::uint64_t x = seed;
  state_[0] = SplitMix64(x);
  state_[1] = SplitMix64(x);
}

// Rejection keeps every value equally likely: draws from the incomplete
// last run of `bound` values are thrown away.
int StandardRandom::Draw(int bound) {
  if (bound <= 1) return 0;
  const auto range = static_cast<std::uint64_t>(bound);
  const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % range + 1) % range;
  std::uint64_t value = Next(state_);
  while (value > limit) value = Next(state_);
  return static_cast<int>(value % range);
}

// The old runtime's Randomize took the DOS time registers: seconds and
// hundredths in the high word, hour and minute in the low one.
std::uint32_t SeedFromTime(const TimeOfDay& t) {
  const auto high = static_cast<std::uint32_t>(((t.second & 0xFF) << 8) | (t.hundredths & 0xFF));
  const auto low = static_cast<std::uint32_t>(((t.hour & 0xFF) << 8) | (t.minute & 0xFF));
  return (high << 16) | low;
}

}  // namespace qeb::platform
