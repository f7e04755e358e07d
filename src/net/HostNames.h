#pragma once
// Name lookups the tools make, behind an interface so tests can answer them.

#include <netinet/in.h>

#include <optional>
#include <string>

#include <vector>

#include "IpAddress.h"

class CStopSignal;

// Which address of a name a tool wants.
enum class EAddressFamily {
  kAny,   // the first IPv4 address, or the first IPv6 one when the name has none
  kIPv4,
  kIPv6,
};

// A host as a resolver describes it: its official name, its aliases and its addresses.
struct CHostEntry {
  std::string name;
  std::vector<std::string> aliases;
  std::vector<in_addr> addresses;
  std::vector<in6_addr> addresses6 = {};  // of an AF_INET6 lookup
};

// The platform resolver's entry for `host`: a dotted quad is looked up by address, anything
// else by name. nullopt when there is none, when it is larger than 1 MiB, or `stop` came
// first.
std::optional<CHostEntry> LookUpHostEntry(const std::string& host, const CStopSignal* stop);
// The same in IPv6: an IPv6 address by address, a name for its IPv6 addresses (addresses6).
std::optional<CHostEntry> LookUpIpv6HostEntry(const std::string& host, const CStopSignal* stop);

// How a platform lookup of a name by gethostbyname ended.
enum class ENameLookup {
  kFound,
  kNoSuchName,  // HOST_NOT_FOUND: the name does not exist
  kFailed,      // any other failure: the server failed or refused, no address record, ...
  kStopped,
};

struct CNameLookup {
  ENameLookup outcome = ENameLookup::kFailed;
  std::vector<in_addr> addresses;  // every IPv4 address of the answer, in its order, when found
};

// The IPv4 addresses of `name` as the platform's gethostbyname gives them, telling a name
// that does not exist from other failures; interruptible by `stop`.
CNameLookup LookUpAddresses(const std::string& name, const CStopSignal* stop);

class IHostNames {
 public:
  virtual ~IHostNames() = default;
  // First IPv4 address of `host` (a dotted quad as it is); nullopt when it does not resolve
  // or `stop` came first.
  virtual std::optional<in_addr> Resolve(const std::string& host, const CStopSignal* stop) = 0;
  // The name of `address` (reverse lookup); nullopt when there is none or `stop` came first.
  virtual std::optional<std::string> NameOf(in_addr address, const CStopSignal* stop) = 0;
  // The address of `host` (a dotted quad as it is) in `family`; nullopt as Resolve. A
  // resolver that knows only IPv4 has no IPv6 address for any name.
  virtual std::optional<CIpAddress> ResolveAddress(const std::string& host, EAddressFamily family,
                                                   const CStopSignal* stop) {
    if (family == EAddressFamily::kIPv6) return std::nullopt;
    const std::optional<in_addr> address = Resolve(host, stop);
    return address ? std::optional<CIpAddress>(*address) : std::nullopt;
  }
  // The name of an IPv6 address; none from a resolver that knows only IPv4.
  virtual std::optional<std::string> NameOf6(const in6_addr& /*address*/,
                                             const CStopSignal* /*stop*/) {
    return std::nullopt;
  }
};

// The platform resolver (getaddrinfo, getnameinfo), interruptible by a stop.
class CSystemHostNames final : public IHostNames {
 public:
  std::optional<in_addr> Resolve(const std::string& host, const CStopSignal* stop) override;
  std::optional<std::string> NameOf(in_addr address, const CStopSignal* stop) override;
  std::optional<std::string> NameOf6(const in6_addr& address, const CStopSignal* stop) override;
  std::optional<CIpAddress> ResolveAddress(const std::string& host, EAddressFamily family,
                                           const CStopSignal* stop) override;
};
