#include "net/HostResolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "core/StopSignal.h"

namespace {

using namespace std::chrono_literals;

size_t ThreadCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Lookups that never finish by themselves, each stopped by its caller: a scan stopped again and
// again must not leave a thread behind per stop.
TEST(HostResolverTest, StoppedLookupsShareAFixedPool) {
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<int> started{0};
  const size_t before = ThreadCount();
  for (int i = 0; i < 3 * kLookupThreads; ++i) {
    CStopSignal stop;
    std::jthread stopper([&stop] {
      std::this_thread::sleep_for(5ms);
      stop.Stop();
    });
    EXPECT_FALSE(RunInterruptibly(
        [released, &started] {
          ++started;
          released.wait();
        },
        &stop));
  }
  EXPECT_LE(ThreadCount(), before + kLookupThreads);
  // Jobs still queued when their caller gave up were dropped, not run later.
  EXPECT_LE(started.load(), kLookupThreads);

  release.set_value();
  CStopSignal stop;
  bool ran = false;
  EXPECT_TRUE(RunInterruptibly([&ran] { ran = true; }, &stop));
  EXPECT_TRUE(ran);
}

}  // namespace
