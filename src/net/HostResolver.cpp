#include "HostResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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

// Shared by the waiting caller and the lookup thread; whichever leaves last frees it.
struct CLookup {
  std::mutex lock;
  std::optional<in_addr> address;
  int doneFd = -1;
  ~CLookup() {
    if (doneFd >= 0) close(doneFd);
  }
};

}  // namespace

std::optional<in_addr> ResolveHostIPv4(const std::string& host, const CStopSignal* stop) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
  if (stop == nullptr) return LookUp(host);
  if (stop->IsStopped()) return std::nullopt;

  auto lookup = std::make_shared<CLookup>();
  lookup->doneFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (lookup->doneFd < 0) return LookUp(host);
  std::thread([lookup, host] {
    const auto found = LookUp(host);
    const std::lock_guard guard(lookup->lock);
    lookup->address = found;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(lookup->doneFd, &one, sizeof one);
  }).detach();

  pollfd fds[2] = {{lookup->doneFd, POLLIN, 0}, {stop->Descriptor(), POLLIN, 0}};
  for (;;) {
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN) || stop->IsStopped()) return std::nullopt;
    if (fds[0].revents & POLLIN) break;
  }
  const std::lock_guard guard(lookup->lock);
  return lookup->address;
}

std::string AddressToText(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}
