#include "HostResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/StopSignal.h"

namespace {

std::optional<in_addr> LookUp(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
    return std::nullopt;
  }
  const in_addr address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return address;
}

// Shared by the waiting caller and the worker thread; whichever leaves last frees it.
struct CRun {
  std::mutex lock;  // the worker's effects happen before the caller takes it after `done`
  bool done = false;
  int doneFd = -1;
  ~CRun() {
    if (doneFd >= 0) close(doneFd);
  }
};

}  // namespace

bool RunInterruptibly(const std::function<void()>& work, const CStopSignal* stop) {
  if (stop == nullptr) {
    work();
    return true;
  }
  if (stop->IsStopped()) return false;

  auto run = std::make_shared<CRun>();
  run->doneFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (run->doneFd < 0) {
    work();
    return true;
  }
  std::thread([run, work] {
    work();
    const std::lock_guard guard(run->lock);
    run->done = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(run->doneFd, &one, sizeof one);
  }).detach();

  pollfd fds[2] = {{run->doneFd, POLLIN, 0}, {stop->Descriptor(), POLLIN, 0}};
  for (;;) {
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN) || stop->IsStopped()) return false;
    if (fds[0].revents & POLLIN) break;
  }
  const std::lock_guard guard(run->lock);
  return run->done;
}

std::optional<in_addr> ResolveHostIPv4(const std::string& host, const CStopSignal* stop) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
  auto found = std::make_shared<std::optional<in_addr>>();
  if (!RunInterruptibly([found, host] { *found = LookUp(host); }, stop)) return std::nullopt;
  return *found;
}

std::string AddressToText(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}
