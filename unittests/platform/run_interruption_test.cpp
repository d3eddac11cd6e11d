// A signal is only recorded by its handler; the next key read unwinds with it.
#include "platform/run_interruption.h"

#include <gtest/gtest.h>

#include <csignal>

namespace qeb::platform {
namespace {

TEST(RunInterruption, ARecordedSignalIsThrownOnceOutsideTheHandler) {
  struct sigaction action {};
  struct sigaction saved {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGINT, &action, &saved), 0);
  std::raise(SIGINT);  // the process goes on
  sigaction(SIGINT, &saved, nullptr);
  try {
    ThrowIfSignalled();
    FAIL() << "the signal was lost";
  } catch (const TerminalSignal& caught) {
    EXPECT_EQ(caught.number, SIGINT);
  }
  EXPECT_NO_THROW(ThrowIfSignalled());
}

}  // namespace
}  // namespace qeb::platform
