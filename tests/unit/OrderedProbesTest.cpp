#include "core/OrderedProbes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Probe i sleeps a little, more for some indexes, so later probes often finish first.
std::chrono::microseconds ProbeTime(uint64_t index) {
  return std::chrono::microseconds((index * 7919) % 13 * 100);
}

struct CInFlight {
  std::atomic<int> now{0};
  std::atomic<int> most{0};
  void Enter() {
    const int current = ++now;
    int seen = most.load();
    while (current > seen && !most.compare_exchange_weak(seen, current)) {
    }
  }
  void Leave() { --now; }
};

TEST(OrderedProbesTest, HandsOnEveryResultOnceInProbeOrderWithAtMostParallelInFlight) {
  for (const unsigned parallel : {1u, 2u, 7u, 64u}) {
    SCOPED_TRACE(parallel);
    CStopSignal stop;
    CInFlight inFlight;
    std::vector<std::atomic<int>> probed(300);
    std::mutex slotsLock;
    std::vector<bool> slotBusy(parallel, false);
    bool slotShared = false;
    std::vector<uint64_t> emitted;
    std::vector<uint64_t> shownAsCurrent;
    const CProbesEnd end = RunProbesInOrder<uint64_t>(
        probed.size(), parallel, stop,
        [&](uint64_t index, unsigned slot) {
          {
            const std::lock_guard<std::mutex> guard(slotsLock);
            if (slot >= parallel || slotBusy[slot]) slotShared = true;
            if (slot < parallel) slotBusy[slot] = true;
          }
          inFlight.Enter();
          ++probed[index];
          std::this_thread::sleep_for(ProbeTime(index));
          inFlight.Leave();
          const std::lock_guard<std::mutex> guard(slotsLock);
          if (slot < parallel) slotBusy[slot] = false;
          return index * 10;
        },
        [&](uint64_t index, uint64_t result) {
          EXPECT_EQ(result, index * 10);
          emitted.push_back(index);
          return true;
        },
        [&](uint64_t index) {
          // Each index is current before its result is handed on.
          EXPECT_EQ(index, emitted.size());
          shownAsCurrent.push_back(index);
        });

    EXPECT_EQ(end.emitted, probed.size());
    EXPECT_FALSE(end.nextStarted);
    ASSERT_EQ(emitted.size(), probed.size());
    for (uint64_t i = 0; i < emitted.size(); ++i) {
      EXPECT_EQ(emitted[i], i);
      EXPECT_EQ(probed[i].load(), 1) << i;
    }
    EXPECT_LE(inFlight.most.load(), static_cast<int>(parallel));
    EXPECT_FALSE(slotShared) << "two probes at once in one slot";
    EXPECT_EQ(shownAsCurrent, emitted);
  }
}

// Probes that all finish before the caller looks at their results are each shown as current
// all the same: here the first emit holds the caller until every probe has ended.
TEST(OrderedProbesTest, EveryProbeIsShownAsCurrentWhenItsResultIsReadyAhead) {
  CStopSignal stop;
  const uint64_t count = 8;
  std::atomic<uint64_t> finished{0};
  std::vector<uint64_t> shownAsCurrent;
  RunProbesInOrder<int>(
      count, 4, stop,
      [&](uint64_t, unsigned) {
        ++finished;
        return 0;
      },
      [&](uint64_t index, int) {
        if (index == 0) {
          while (finished < count) std::this_thread::sleep_for(1ms);
          std::this_thread::sleep_for(20ms);  // and their results stored
        }
        return true;
      },
      [&](uint64_t index) { shownAsCurrent.push_back(index); });
  EXPECT_EQ(shownAsCurrent, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// A slow first probe holds back what is emitted; the others run on only a bounded way ahead.
TEST(OrderedProbesTest, ProbesRunOnlyABoundedWayAheadOfASlowOne) {
  CStopSignal stop;
  std::atomic<bool> release{false};
  const unsigned parallel = 4;
  std::thread releaser([&] {
    std::this_thread::sleep_for(200ms);
    release = true;
  });
  uint64_t emitted = 0;
  RunProbesInOrder<int>(
      100000, parallel, stop,
      [&](uint64_t index, unsigned) {
        while (index == 0 && !release) std::this_thread::sleep_for(1ms);
        // Until the first is released, the others may not pass the lookahead.
        if (!release) {
          EXPECT_LT(index, parallel * kProbeLookahead);
        }
        return 0;
      },
      [&](uint64_t, int) {
        ++emitted;
        return true;
      },
      [](uint64_t) {});
  releaser.join();
  EXPECT_EQ(emitted, 100000u);
}

TEST(OrderedProbesTest, AStopEndsTheRunWithoutHandingOnAnythingMore) {
  for (const unsigned parallel : {1u, 16u}) {
    SCOPED_TRACE(parallel);
    CStopSignal stop;
    std::atomic<uint64_t> emittedAfterStop{0};
    std::atomic<bool> stopped{false};
    const auto started = std::chrono::steady_clock::now();
    const CProbesEnd end = RunProbesInOrder<int>(
        1000000, parallel, stop,
        [&](uint64_t index, unsigned) {
          if (index == 50) {
            stop.Stop();
            stopped = true;
          }
          // A probe waits for its answer until the stop, as the real ones do.
          if (index >= 50) stop.WaitFor(10s);
          return 0;
        },
        [&](uint64_t, int) {
          if (stopped) ++emittedAfterStop;
          return true;
        },
        [](uint64_t) {});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(emittedAfterStop.load(), 0u);
    EXPECT_LE(end.emitted, 50u);
    EXPECT_TRUE(end.nextStarted);
  }
}

TEST(OrderedProbesTest, EmitCanEndTheRun) {
  for (const unsigned parallel : {1u, 8u}) {
    SCOPED_TRACE(parallel);
    CStopSignal stop;
    std::vector<uint64_t> emitted;
    const CProbesEnd end = RunProbesInOrder<int>(
        1000, parallel, stop, [](uint64_t, unsigned) { return 0; },
        [&](uint64_t index, int) {
          emitted.push_back(index);
          return index < 9;
        },
        [](uint64_t) {});
    EXPECT_EQ(emitted.size(), 10u);
    EXPECT_EQ(end.emitted, 10u);
  }
}

TEST(OrderedProbesTest, NothingToProbeReturnsAtOnce) {
  CStopSignal stop;
  int calls = 0;
  const CProbesEnd end = RunProbesInOrder<int>(
      0, 8, stop,
      [&](uint64_t, unsigned) {
        ++calls;
        return 0;
      },
      [&](uint64_t, int) { return ++calls > 0; }, [&](uint64_t) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(end.emitted, 0u);
}

}  // namespace
