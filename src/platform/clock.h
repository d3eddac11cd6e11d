// The time of day and the random generator of the old machine, and the
// calendar time a saved test is stamped with; all replaceable so that a
// test can fix them.
#pragma once

#include <cstdint>

namespace qeb::platform {

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Now() = 0;
  // Seconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t UtcSeconds() = 0;
};

// A uniform generator of integers 0 .. bound - 1.
class Random {
 public:
  virtual ~Random() = default;
  virtual void Seed(std::uint32_t seed) = 0;
  virtual int Draw(int bound) = 0;
};

// The host's local time.
class SystemClock : public Clock {
 public:
  TimeOfDay Now() override;
  std::int64_t UtcSeconds() override;
};

// A small seeded generator (xoroshiro128++) with an unbiased bounded draw.
class StandardRandom : public Random {
 public:
  void Seed(std::uint32_t seed) override;
  int Draw(int bound) override;

 private:
  std::uint64_t state_[2] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull};
};

// A seed taken from the time of day, as the old runtime's Randomize did.
std::uint32_t SeedFromTime(const TimeOfDay& t);

}  // namespace qeb::platform
