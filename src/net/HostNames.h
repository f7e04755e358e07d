#pragma once
// Name lookups the tools make, behind an interface so tests can answer them.

#include <netinet/in.h>

#include <optional>
#include <string>

class CStopSignal;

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
