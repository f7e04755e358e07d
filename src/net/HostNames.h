#pragma once
// Name lookups the tools make, behind an interface so tests can answer them.

#include <netinet/in.h>

#include <optional>
#include <string>

#include <vector>

class CStopSignal;

// A host as a resolver describes it: its official name, its aliases and its addresses.
struct CHostEntry {
  std::string name;
  std::vector<std::string> aliases;
  std::vector<in_addr> addresses;
};

// The platform resolver's entry for `host`: a dotted quad is looked up by address, anything
// else by name. nullopt when there is none, when it is larger than 1 MiB, or `stop` came
// first.
std::optional<CHostEntry> LookUpHostEntry(const std::string& host, const CStopSignal* stop);

class IHostNames {
 public:
  virtual ~IHostNames() = default;
  // First IPv4 address of `host` (a dotted quad as it is); nullopt when it does not resolve
  // or `stop` came first.
  virtual std::optional<in_addr> Resolve(const std::string& host, const CStopSignal* stop) = 0;
  // The name of `address` (reverse lookup); nullopt when there is none or `stop` came first.
  virtual std::optional<std::string> NameOf(in_addr address, const CStopSignal* stop) = 0;
};

// The platform resolver (getaddrinfo, getnameinfo), interruptible by a stop.
class CSystemHostNames final : public IHostNames {
 public:
  std::optional<in_addr> Resolve(const std::string& host, const CStopSignal* stop) override;
  std::optional<std::string> NameOf(in_addr address, const CStopSignal* stop) override;
};
