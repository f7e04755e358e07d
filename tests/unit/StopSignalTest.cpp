#include "core/StopSignal.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Hang guard, not a speed requirement: a wait that ignores the stop runs into it.
constexpr auto kLongWait = 20s;
constexpr auto kGuard = 10s;

bool IsReadable(int fd) {
  pollfd pfd{fd, POLLIN, 0};
  return poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN) != 0;
}

TEST(StopSignalTest, StopSetsFlagAndDescriptorUntilReset) {
  CStopSignal stop;
  EXPECT_FALSE(stop.IsStopped());
  EXPECT_FALSE(IsReadable(stop.Descriptor()));

  stop.Stop();
  stop.Stop();  // a second stop changes nothing, and one Reset still clears it
  EXPECT_TRUE(stop.IsStopped());
  EXPECT_TRUE(IsReadable(stop.Descriptor()));

  stop.Reset();
  EXPECT_FALSE(stop.IsStopped());
  EXPECT_FALSE(IsReadable(stop.Descriptor()));

  stop.Stop();  // reusable for the next run
  EXPECT_TRUE(stop.IsStopped());
  EXPECT_TRUE(IsReadable(stop.Descriptor()));
}

TEST(StopSignalTest, WaitFor) {
  CStopSignal stop;
  EXPECT_FALSE(stop.WaitFor(10ms));  // runs out without a stop

  stop.Stop();
  const auto start = Clock::now();
  EXPECT_TRUE(stop.WaitFor(kLongWait));  // already stopped: no wait
  EXPECT_LT(Clock::now() - start, kGuard);
}

TEST(StopSignalTest, WaitForEndsOnStopFromAnotherThread) {
  CStopSignal stop;
  const auto start = Clock::now();
  std::jthread stopper([&stop] {
    std::this_thread::sleep_for(50ms);
    stop.Stop();
  });
  EXPECT_TRUE(stop.WaitFor(kLongWait));
  EXPECT_LT(Clock::now() - start, kGuard);
}

}  // namespace
