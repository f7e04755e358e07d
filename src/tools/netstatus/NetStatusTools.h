#pragma once
// The network status tools: statistics of the stack's counters, the active connections and
// the routing table, read from the MIB agent.

#include <cstdint>
#include <string>
#include <vector>

#include "MibQueries.h"
#include "tools/ToolDefinition.h"

// Statistics sections as bits of "Check".
inline constexpr uint32_t kNetStatUdp = 0x01;
inline constexpr uint32_t kNetStatTcp = 0x02;
inline constexpr uint32_t kNetStatIp = 0x04;
inline constexpr uint32_t kNetStatInterfaces = 0x08;
inline constexpr uint32_t kNetStatIcmp = 0x10;
inline constexpr uint32_t kNetStatAll = 0x1F;

// Prints the chosen sections as text, in the order TCP, UDP, ICMP, IP, interfaces; a stop
// is seen between sections.
struct CNetStatsTool {
  struct Input {};
  struct Settings {
    uint32_t check;
  };
  using Services = CMibServices;
  using SystemServices = CMibSystemServices;
  MORVANE_TOOL_MEMBERS
};

// Which tables the connections list walks ("Proto").
inline constexpr uint32_t kConnectionsBoth = 0;
inline constexpr uint32_t kConnectionsTcp = 1;
inline constexpr uint32_t kConnectionsUdp = 2;

// Lists TCP connections and UDP listeners with host and service names, once or every
// "RetryTime" seconds until stopped; IPv6 ones after the IPv4 ones when asked.
struct CConnectionsTool {
  struct Input {};
  struct Settings {
    bool retry;
    uint32_t retryTime;
    bool clearPoll;
    uint32_t proto;
    bool ipv6;
  };
  using Services = CMibServices;
  using SystemServices = CMibSystemServices;
  MORVANE_TOOL_MEMBERS
};

// The interfaces (the second list) and the routes (the list) of this computer: every route of
// the main routing table (of every table when asked), IPv6 ones after the IPv4 ones when asked.
struct CRouteTableTool {
  struct Input {};
  struct Settings {
    bool ipv6;
    bool allTables;
  };
  using Services = CMibServices;
  using SystemServices = CMibSystemServices;
  MORVANE_TOOL_MEMBERS
  static std::vector<std::string> SecondListColumns();
};

// The name of tcpConnState `state`; "?" for a value outside the table.
std::string ConnectionStateName(int64_t state);

const CToolDescriptor& NetStatsTool();
const CToolDescriptor& ConnectionsTool();
const CToolDescriptor& RouteTableTool();
