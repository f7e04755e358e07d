#include "HostNames.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "HostResolver.h"
#include "core/StopSignal.h"

std::optional<in_addr> CSystemHostNames::Resolve(const std::string& host, const CStopSignal* stop) {
  return ResolveHostIPv4(host, stop);
}

std::optional<CIpAddress> CSystemHostNames::ResolveAddress(const std::string& host,
                                                           EAddressFamily family,
                                                           const CStopSignal* stop) {
  // IPv4 first, as it always was: only a name without an IPv4 address goes to IPv6.
  if (family != EAddressFamily::kIPv6) {
    if (const std::optional<in_addr> address = ResolveHostIPv4(host, stop)) return *address;
    if (family == EAddressFamily::kIPv4 || (stop != nullptr && stop->IsStopped())) {
      return std::nullopt;
    }
  }
  in_addr dotted{};
  if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) return std::nullopt;
  const std::optional<in6_addr> address = ResolveHostIPv6(host, stop);
  return address ? std::optional<CIpAddress>(CIpAddress(*address)) : std::nullopt;
}

namespace {

// getnameinfo's name of `address` (NI_NAMEREQD: no name is a failure, not the address as text).
template <class TSocketAddress>
std::optional<std::string> ReverseLookUp(const TSocketAddress& address, const CStopSignal* stop) {
  auto name = std::make_shared<std::optional<std::string>>();
  const bool finished = RunInterruptibly(
      [name, address] {
        char host[NI_MAXHOST] = {};
        if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host,
                        sizeof host, nullptr, 0, NI_NAMEREQD) == 0) {
          *name = host;
        }
      },
      stop);
  if (!finished) return std::nullopt;
  return *name;
}

}  // namespace

std::optional<std::string> CSystemHostNames::NameOf(in_addr address, const CStopSignal* stop) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_addr = address;
  return ReverseLookUp(socketAddress, stop);
}

std::optional<std::string> CSystemHostNames::NameOf6(const in6_addr& address,
                                                     const CStopSignal* stop) {
  sockaddr_in6 socketAddress{};
  socketAddress.sin6_family = AF_INET6;
  socketAddress.sin6_addr = address;
  return ReverseLookUp(socketAddress, stop);
}

namespace {

constexpr size_t kFirstEntryBuffer = 16 * 1024;
// An entry beyond this is taken as missing rather than let one lookup take any memory.
constexpr size_t kLargestEntryBuffer = 1024 * 1024;

CHostEntry EntryOf(const hostent& host) {
  CHostEntry entry;
  entry.name = host.h_name ? host.h_name : "";
  for (char** alias = host.h_aliases; alias && *alias; ++alias) entry.aliases.emplace_back(*alias);
  if (host.h_addrtype == AF_INET && host.h_length == sizeof(in_addr)) {
    for (char** address = host.h_addr_list; address && *address; ++address) {
      in_addr value{};
      std::memcpy(&value, *address, sizeof value);
      entry.addresses.push_back(value);
    }
  }
  if (host.h_addrtype == AF_INET6 && host.h_length == sizeof(in6_addr)) {
    for (char** address = host.h_addr_list; address && *address; ++address) {
      in6_addr value{};
      std::memcpy(&value, *address, sizeof value);
      entry.addresses6.push_back(value);
    }
  }
  return entry;
}

// The entry of `host` in `family`: an address of that family by address, anything else by
// name.
std::optional<CHostEntry> LookUpEntry(const std::string& host, const CStopSignal* stop,
                                      int family) {
  auto found = std::make_shared<std::optional<CHostEntry>>();
  const bool finished = RunInterruptibly(
      [found, host, family] {
        in6_addr address{};  // room for either family
        const bool byAddress = inet_pton(family, host.c_str(), &address) == 1;
        const socklen_t addressLength = family == AF_INET6 ? sizeof(in6_addr) : sizeof(in_addr);
        // The entry, its name, aliases and addresses all go into the buffer: a hosts line
        // with many aliases, or a name with many addresses, needs more than the first size.
        for (size_t size = kFirstEntryBuffer; size <= kLargestEntryBuffer; size *= 2) {
          hostent entry{};
          hostent* result = nullptr;
          int error = 0;
          std::vector<char> buffer(size);
          // The _r forms: the plain ones share one static buffer between threads.
          const int status = byAddress
                                 ? gethostbyaddr_r(&address, addressLength, family, &entry,
                                                   buffer.data(), buffer.size(), &result, &error)
                                 : gethostbyname2_r(host.c_str(), family, &entry, buffer.data(),
                                                    buffer.size(), &result, &error);
          if (status == ERANGE) continue;
          if (status == 0 && result != nullptr) *found = EntryOf(*result);
          return;
        }
      },
      stop);
  if (!finished) return std::nullopt;
  return *found;
}

}  // namespace

std::optional<CHostEntry> LookUpHostEntry(const std::string& host, const CStopSignal* stop) {
  return LookUpEntry(host, stop, AF_INET);
}

std::optional<CHostEntry> LookUpIpv6HostEntry(const std::string& host, const CStopSignal* stop) {
  return LookUpEntry(host, stop, AF_INET6);
}

CNameLookup LookUpAddresses(const std::string& name, const CStopSignal* stop) {
  auto found = std::make_shared<CNameLookup>();
  const bool finished = RunInterruptibly(
      [found, name] {
        for (size_t size = kFirstEntryBuffer; size <= kLargestEntryBuffer; size *= 2) {
          hostent entry{};
          hostent* result = nullptr;
          int error = 0;
          std::vector<char> buffer(size);
          const int status =
              gethostbyname_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result, &error);
          if (status == ERANGE) continue;
          if (status == 0 && result != nullptr && result->h_addrtype == AF_INET &&
              result->h_length == sizeof(in_addr) && result->h_addr_list[0] != nullptr) {
            found->outcome = ENameLookup::kFound;
            found->addresses = EntryOf(*result).addresses;
          } else if (result == nullptr && error == HOST_NOT_FOUND) {
            found->outcome = ENameLookup::kNoSuchName;
          }
          return;
        }
      },
      stop);
  if (!finished) return {ENameLookup::kStopped, {}};
  return *found;
}
