#include "net/HostResolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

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

// Lookups that block (a silent DNS server) all run at once, as many as wait for them, rather
// than a few at a time; a stopped one leaves at most its thread, which serves again once its
// lookup ends.
TEST(HostResolverTest, AsManyLookupsRunAsCallersWaitFor) {
  constexpr int kCallers = 64;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  std::vector<std::unique_ptr<CStopSignal>> stops;
  std::vector<std::jthread> callers;
  for (int i = 0; i < kCallers; ++i) {
    stops.push_back(std::make_unique<CStopSignal>());
    callers.emplace_back([&, stop = stops.back().get()] {
      EXPECT_FALSE(RunInterruptibly(
          [released, &running] {
            ++running;
            released.wait();
          },
          stop));
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;  // hang guard
  while (running.load() < kCallers && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(running.load(), kCallers);  // a fixed pool of 8 ran 8
  for (const auto& stop : stops) stop->Stop();
  callers.clear();
  release.set_value();

  // The released threads serve the next lookups: one after another adds none.
  std::this_thread::sleep_for(100ms);  // for the released threads to be back for work
  CStopSignal stop;
  bool ran = false;
  EXPECT_TRUE(RunInterruptibly([&ran] { ran = true; }, &stop));
  const size_t after = ThreadCount();
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(RunInterruptibly([] {}, &stop));
  EXPECT_TRUE(ran);
  EXPECT_EQ(ThreadCount(), after);
}

}  // namespace
