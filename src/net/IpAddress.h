#pragma once
// An IPv4 or IPv6 address, as the ICMP tools send to and list it.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>

struct CIpAddress {
  sa_family_t family = AF_INET;
  in_addr v4{};
  in6_addr v6{};
  uint32_t scopeId = 0;  // IPv6: the interface of a link-local address, 0 for none

  CIpAddress() = default;
  // Implicit: IPv4 code passes its in_addr as it always has.
  CIpAddress(in_addr address) : v4(address) {}
  explicit CIpAddress(const in6_addr& address, uint32_t scope = 0)
      : family(AF_INET6), v6(address), scopeId(scope) {}

  bool IsV6() const { return family == AF_INET6; }
  // Same family and address; the scope of an IPv6 address is not compared (an answer's
  // source carries the interface it came in on, the typed address may not).
  bool SameHost(const CIpAddress& other) const;
};

// Dotted quad, or an IPv6 address in its compressed form (RFC 5952), without a zone.
std::string AddressToText(const CIpAddress& address);

// Whether `text` is an IPv6 address literal: it holds a colon (a host name never does).
bool LooksLikeIpv6(const std::string& text);

// Why an IPv6 text cannot be used, or its address. The forms refused are a bracketed
// address, an IPv4-mapped one, a zone on an address that is not link-local, a link-local
// address without its zone, an interface that does not exist; `problem` then holds the
// message to show. nullopt with an empty `problem` when `text` is no IPv6 address at all.
std::optional<CIpAddress> ParseIpv6Host(const std::string& text, std::string& problem);
