#pragma once
// The probes of a scan, several in flight at once, their results handed on in probe order:
// a parallel scan lists exactly what the one-at-a-time scan lists, in the same order.
//
// `probe(index, slot)` runs on a worker thread; `slot` (below `parallel`) names the worker,
// for resources a worker keeps between its probes (an ICMP socket). `emit(index, result)` and
// `current(index)` run on the calling thread, one index after the other, never after a stop;
// emit returns false to end the run there (a probe that found the scan cannot go on).
// With `parallel` 1 everything runs on the calling thread: current, probe, emit, pause.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/StopSignal.h"

// Where a run of probes ended.
struct CProbesEnd {
  uint64_t emitted = 0;      // results handed to emit: indexes 0 .. emitted-1
  bool nextStarted = false;  // the probe at `emitted` had begun when the run ended (a stop)
};

// Results held ahead of the next to emit, per probe in flight: behind a slow probe the others
// run on this far and no further, so memory stays bounded over any range.
inline constexpr uint64_t kProbeLookahead = 16;

// `current(index)`: probe `index` is the next to hand on, called for every index before its
// result is emitted or waited for, ready or not (the current-probe display).
// `pause`: how long a worker rests after each probe (a scan's delay between requests).
template <class TResult, class TProbe, class TEmit, class TCurrent>
CProbesEnd RunProbesInOrder(uint64_t count, unsigned parallel, const CStopSignal& stop,
                            TProbe&& probe, TEmit&& emit, TCurrent&& current,
                            std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
  CProbesEnd end;
  const auto oneAtATime = [&] {
    for (uint64_t index = 0; index < count; ++index) {
      if (stop.IsStopped()) return end;
      current(index);
      TResult result = probe(index, 0u);
      if (stop.IsStopped()) {
        end.nextStarted = true;
        return end;
      }
      end.emitted = index + 1;
      if (!emit(index, result)) return end;
      if (index + 1 < count && pause.count() > 0 && stop.WaitFor(pause)) return end;
    }
    return end;
  };
  if (parallel <= 1 || count <= 1) return oneAtATime();

  const uint64_t workers = std::min<uint64_t>(parallel, count);
  const uint64_t window = uint64_t{parallel} * kProbeLookahead;
  std::vector<std::optional<TResult>> ready(static_cast<size_t>(std::min(window, count)));
  std::mutex lock;
  std::condition_variable resultReady;
  std::condition_variable spaceFree;
  uint64_t nextClaim = 0;
  uint64_t nextEmit = 0;
  bool finished = false;

  const auto work = [&](unsigned slot) {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      spaceFree.wait(guard, [&] {
        return finished || nextClaim >= count || nextClaim < nextEmit + ready.size();
      });
      if (finished || nextClaim >= count || stop.IsStopped()) return;
      const uint64_t index = nextClaim++;
      guard.unlock();
      TResult result = probe(index, slot);
      const bool rest = pause.count() > 0 && !stop.IsStopped();
      guard.lock();
      ready[static_cast<size_t>(index % ready.size())] = std::move(result);
      resultReady.notify_one();
      if (rest) {
        guard.unlock();
        stop.WaitFor(pause);
        guard.lock();
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  try {
    for (unsigned slot = 0; slot < workers; ++slot) threads.emplace_back(work, slot);
  } catch (const std::system_error&) {
    // Out of threads: go on with those there are, or one at a time without any.
    if (threads.empty()) return oneAtATime();
  }

  {
    std::unique_lock<std::mutex> guard(lock);
    while (nextEmit < count && !stop.IsStopped()) {
      std::optional<TResult>& next = ready[static_cast<size_t>(nextEmit % ready.size())];
      // Shown even when the result is there already: probes that all finish ahead of the
      // caller would otherwise never be shown at all.
      guard.unlock();
      current(nextEmit);
      guard.lock();
      if (!next) {
        // Probes end at a stop (their waits watch it), but poll too so no wait is missed.
        while (!next && !stop.IsStopped()) {
          resultReady.wait_for(guard, std::chrono::milliseconds(50));
        }
        if (!next) break;
      }
      TResult result = std::move(*next);
      next.reset();
      const uint64_t index = nextEmit++;
      spaceFree.notify_one();
      guard.unlock();
      if (stop.IsStopped()) {
        guard.lock();
        --nextEmit;
        break;
      }
      const bool goOn = emit(index, result);
      guard.lock();
      if (!goOn) break;
    }
    end.emitted = nextEmit;
    end.nextStarted = nextEmit < nextClaim;
    finished = true;
    spaceFree.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  return end;
}
