/*
 * Tests the seeded random source and the clock: equal seeds must give equal draws spread over the
 * whole range, bounds of 1 or less give 0, and SeedFromTime packs second, hundredths, hour and
 * minute into one byte each of the seed.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <array>

namespace qeb::platform {
namespace {

TEST(StandardRandom, SameSeedSameDrawsAndEveryValueReached) {
  StandardRandom a, b;
  a.Seed(1234);
  b.Seed(1234);
  std::array<int, 7> counts{};
  for (int i = 0; i < 7000; ++i) {
    const int value = a.Draw(7);
    ASSERT_EQ(value, b.Draw(7));
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 7);
    ++counts[static_cast<std::size_t>(value)];
  }
  // 7000 draws over 7 values average 1000 each, so 800 leaves room for normal spread.
  for (int count : counts) EXPECT_GT(count, 800);  // about 1000 each
}

TEST(StandardRandom, DifferentSeedsDiffer) {
  StandardRandom a, b;
  a.Seed(1);
  b.Seed(2);
  int same = 0;
  // Independent draws from 1000 values match about once in 1000, so 50 draws should almost never
  // match 5 times.
  for (int i = 0; i < 50; ++i) same += a.Draw(1000) == b.Draw(1000);
  EXPECT_LT(same, 5);
}

TEST(StandardRandom, DegenerateBoundsGiveZero) {
  StandardRandom r;
  EXPECT_EQ(r.Draw(1), 0);
  EXPECT_EQ(r.Draw(0), 0);
  EXPECT_EQ(r.Draw(-3), 0);
}

TEST(SeedFromTime, UsesEveryField) {
  // Each field fills its own byte, so for 13:45:30.99 the seed is 30 << 24 | 99 << 16 | 13 << 8 |
  // 45.
  EXPECT_EQ(SeedFromTime(TimeOfDay{13, 45, 30, 99}), (30u << 24) | (99u << 16) | (13u << 8) | 45u);
  EXPECT_NE(SeedFromTime(TimeOfDay{13, 45, 30, 98}), SeedFromTime(TimeOfDay{13, 45, 30, 99}));
}

TEST(SystemClock, GivesAValidTimeOfDay) {
  const TimeOfDay t = SystemClock().Now();
  EXPECT_GE(t.hour, 0);
  EXPECT_LT(t.hour, 24);
  EXPECT_LT(t.minute, 60);
  // 60 is allowed for a leap second.
  EXPECT_LT(t.second, 61);
  EXPECT_LT(t.hundredths, 100);
}

}  // namespace
}  // namespace qeb::platform
