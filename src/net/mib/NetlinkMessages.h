#pragma once
// The kernel's netlink answers behind the MIB-II agent, read from their bytes: links and
// routes (rtnetlink, as ip reads them) and sockets (sock_diag, as ss reads them). Each
// parser takes one message's payload and checks every length it reads, so a short or
// malformed message gives nothing, never a read past its end.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/mib/MibTypes.h"

// A link's 64-bit counters (IFLA_STATS64).
struct CLinkCounters {
  uint64_t rxPackets = 0;
  uint64_t txPackets = 0;
  uint64_t rxBytes = 0;
  uint64_t txBytes = 0;
  uint64_t rxErrors = 0;
  uint64_t txErrors = 0;
  uint64_t rxDropped = 0;
  uint64_t txDropped = 0;
  uint64_t multicast = 0;
  bool operator==(const CLinkCounters&) const = default;
};

// RTM_NEWLINK.
struct CLinkInfo {
  int32_t index = 0;
  uint16_t type = 0;  // ARPHRD_*
  uint32_t flags = 0;  // IFF_*
  std::string name;
  uint32_t mtu = 0;
  std::vector<uint8_t> address;  // empty when the link has none, or only zeros
  uint8_t operState = 0;         // IF_OPER_*
  CLinkCounters counters;
  bool operator==(const CLinkInfo&) const = default;
};

// One next hop of RTM_NEWROUTE: a route over several (multipath) gives one of these each.
struct CRouteInfo {
  uint32_t table = 0;  // RT_TABLE_*: 254 main, 255 local
  uint8_t type = 0;    // RTN_*: 1 unicast, 2 local, 7 unreachable...
  uint8_t prefixLength = 0;
  CInetAddress destination;  // the family's unspecified address for a default route
  CInetAddress gateway;      // unspecified without one
  int32_t interfaceIndex = 0;
  uint32_t priority = 0;  // the metric
  bool operator==(const CRouteInfo&) const = default;
};

// SOCK_DIAG_BY_FAMILY's inet_diag_msg. Ports in host order; state as the kernel numbers it.
struct CSocketInfo {
  CInetAddress local;
  uint16_t localPort = 0;
  CInetAddress remote;
  uint16_t remotePort = 0;
  uint8_t state = 0;
  uint32_t inode = 0;
  bool v6Only = false;  // an IPv6 socket that takes no IPv4 peers
  bool operator==(const CSocketInfo&) const = default;
};

// Walks the netlink messages in `bytes` (one recv of a dump): `message` gets each one's
// type and payload. Returns false on a malformed header; `done` turns true at NLMSG_DONE and
// `error` takes an NLMSG_ERROR's errno (positive).
bool ForEachNetlinkMessage(std::span<const uint8_t> bytes, bool& done, int& error,
                           const std::function<void(uint16_t, std::span<const uint8_t>)>& message);

std::optional<CLinkInfo> ParseLinkMessage(std::span<const uint8_t> payload);
// Appends the route's next hops; routes of families other than IPv4 and IPv6 add nothing.
void ParseRouteMessage(std::span<const uint8_t> payload, std::vector<CRouteInfo>& routes);
std::optional<CSocketInfo> ParseSocketMessage(std::span<const uint8_t> payload);
