// The caps on the room's sessions and on the connections that are not
// sessions yet: in all and per address, with each place given back once.
#include <gtest/gtest.h>

#include "connection_limits.h"
#include "session_limits.h"

namespace qeb::web {
namespace {

TEST(SessionLimits, TheRoomAndEachAddressHoldSoManyAndAPlaceGivenBackIsTakenAgain) {
  SessionLimits limits(3, 2);
  EXPECT_EQ(limits.TryAdmit("10.0.0.1"), Admission::kAdmitted);
  EXPECT_EQ(limits.TryAdmit("10.0.0.1"), Admission::kAdmitted);
  EXPECT_EQ(limits.TryAdmit("10.0.0.1"), Admission::kAddressFull);
  EXPECT_EQ(limits.TryAdmit("10.0.0.2"), Admission::kAdmitted);
  EXPECT_EQ(limits.TryAdmit("10.0.0.3"), Admission::kRoomFull);
  // An address that holds no place gives none back.
  limits.Release("10.0.0.3");
  EXPECT_EQ(limits.Count(), 3);
  limits.Release("10.0.0.1");
  EXPECT_EQ(limits.Count(), 2);
  EXPECT_EQ(limits.TryAdmit("10.0.0.1"), Admission::kAdmitted);
}

TEST(ConnectionLimits, AProxyCountsOnlyAgainstTheTotal) {
  ConnectionLimits limits(ConnectionCaps{.total = 4, .perAddress = 2});
  EXPECT_TRUE(limits.TryOpen("10.0.0.1", false));
  EXPECT_TRUE(limits.TryOpen("10.0.0.1", false));
  EXPECT_FALSE(limits.TryOpen("10.0.0.1", false));
  EXPECT_TRUE(limits.TryOpen("127.0.0.1", true));
  EXPECT_TRUE(limits.TryOpen("127.0.0.1", true));
  EXPECT_FALSE(limits.TryOpen("10.0.0.2", false)) << "the total is reached";
  limits.Close("10.0.0.2");  // holds none
  EXPECT_EQ(limits.Open(), 4);
  limits.Close("127.0.0.1");
  EXPECT_TRUE(limits.TryOpen("10.0.0.2", false));
  EXPECT_EQ(limits.Open(), 4);
}

}  // namespace
}  // namespace qeb::web
