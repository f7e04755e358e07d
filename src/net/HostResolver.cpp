#include "HostResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/StopSignal.h"
#include "core/Wait.h"

namespace {

// The first address of `family` that getaddrinfo gives for `host`, as TSocketAddress.
template <class TSocketAddress>
std::optional<TSocketAddress> LookUp(const std::string& host, int family) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
    return std::nullopt;
  }
  TSocketAddress address{};
  if (result->ai_addrlen >= sizeof address) std::memcpy(&address, result->ai_addr, sizeof address);
  freeaddrinfo(result);
  return address;
}

// One lookup handed to the pool; shared by the waiting caller and the pool thread.
struct CJob {
  std::function<void()> work;
  std::mutex lock;  // taken after `work`, so its effects are visible to whoever takes it next
  bool done = false;
  int doneFd = -1;  // readable once `work` has finished
  ~CJob() {
    if (doneFd >= 0) close(doneFd);
  }
};

// Threads running the lookups in order, one more whenever a job finds none free. It lives as
// long as the process: its threads may sit in a lookup the resolver cannot cut short, and
// exit must not wait for them.
class CLookupPool {
 public:
  static CLookupPool& Instance() {
    static CLookupPool* const pool = new CLookupPool;  // never destroyed, see above
    return *pool;
  }

  void Submit(const std::shared_ptr<CJob>& job) {
    const std::lock_guard guard(m_lock);
    m_queue.push_back(job);
    if (m_queue.size() > m_idle && m_threads < kMaxLookupThreads) {
      ++m_threads;
      std::thread([this] { Serve(); }).detach();
    }
    m_wake.notify_one();
  }

  // The caller gave up: a job still queued is dropped.
  void Withdraw(const std::shared_ptr<CJob>& job) {
    const std::lock_guard guard(m_lock);
    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), job), m_queue.end());
  }

 private:
  void Serve() {
    for (;;) {
      std::shared_ptr<CJob> job;
      {
        std::unique_lock lock(m_lock);
        ++m_idle;
        m_wake.wait(lock, [this] { return !m_queue.empty(); });
        --m_idle;
        job = std::move(m_queue.front());
        m_queue.pop_front();
      }
      job->work();
      const std::lock_guard done(job->lock);
      job->done = true;
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = write(job->doneFd, &one, sizeof one);
    }
  }

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::shared_ptr<CJob>> m_queue;
  int m_threads = 0;
  size_t m_idle = 0;  // threads waiting for a job
};

}  // namespace

bool RunInterruptibly(std::function<void()> work, const CStopSignal* stop) {
  if (stop == nullptr) {
    work();
    return true;
  }
  if (stop->IsStopped()) return false;
  auto job = std::make_shared<CJob>();
  job->doneFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (job->doneFd < 0) {
    work();
    return true;
  }
  job->work = std::move(work);
  CLookupPool::Instance().Submit(job);
  const CWaitOutcome outcome = WaitForEvents(job->doneFd, POLLIN, CDeadline::Never(), stop);
  if (outcome.result != EWaitResult::kReady) {
    CLookupPool::Instance().Withdraw(job);
    return false;
  }
  const std::lock_guard guard(job->lock);
  return job->done;
}

std::optional<in_addr> ResolveHostIPv4(const std::string& host, const CStopSignal* stop) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
  auto found = std::make_shared<std::optional<in_addr>>();
  auto work = [found, host] {
    if (const auto socketAddress = LookUp<sockaddr_in>(host, AF_INET)) {
      *found = socketAddress->sin_addr;
    }
  };
  if (!RunInterruptibly(work, stop)) return std::nullopt;
  return *found;
}

std::optional<in6_addr> ResolveHostIPv6(const std::string& host, const CStopSignal* stop) {
  auto found = std::make_shared<std::optional<in6_addr>>();
  auto work = [found, host] {
    if (const auto socketAddress = LookUp<sockaddr_in6>(host, AF_INET6)) {
      *found = socketAddress->sin6_addr;
    }
  };
  if (!RunInterruptibly(work, stop)) return std::nullopt;
  return *found;
}

std::string AddressToText(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}
