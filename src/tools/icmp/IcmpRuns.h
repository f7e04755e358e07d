#pragma once
// Ping, trace route and ping scan: their statistics, runs and reports, declared as tools.
// Every text (cells, read-outs, messages, reports) is made here, so the window, the command
// line and the report agree to the byte.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/ToolDefinition.h"

class IIcmpEcho;
class IHostNames;

// The five read-outs of the ping and ping scan pages.
struct CPingReadouts {
  std::string maximum;    // "%3d ms"
  std::string minimum;    // "%3d ms"
  std::string average;    // "%3d ms"
  std::string loss;       // "%2d %"
  std::string lostCount;  // "%d"
  bool lossRed = false;   // once a request is lost
};

// Running statistics over the requests sent so far (integer arithmetic throughout).
class CPingStatistics {
 public:
  void Add(bool replied, uint32_t roundTripMs);
  // The read-outs after the requests added so far; the cleared ones before the first.
  CPingReadouts Readouts() const;
  // What a cleared page shows: "0 ms", "0 ms", "0 ms", "0 %", "0", green.
  static CPingReadouts ClearedReadouts();

 private:
  uint64_t m_sent = 0;  // an endless ping may outlast 32 bits
  uint64_t m_lost = 0;
  uint64_t m_lostPercentSum = 0;
  uint64_t m_sum = 0;
  uint32_t m_maximum = 0;
  uint32_t m_minimum = 64000;
};

// Read-out names, as the runs report them.
inline constexpr const char* kReadoutMaximum = "maximum";
inline constexpr const char* kReadoutMinimum = "minimum";
inline constexpr const char* kReadoutAverage = "average";
inline constexpr const char* kReadoutLoss = "loss";
inline constexpr const char* kReadoutLostCount = "lost";

// The read-outs as they are shown: maximum, minimum and average yellow; loss and lost count
// green, red once a request is lost.
void ReportReadouts(IRunListener& listener, const CPingReadouts& readouts);

// What the ICMP runs use: the echo service and the name lookups (from several threads when
// a scan keeps probes in flight), and more echo services for those further probes.
struct CIcmpServices {
  IIcmpEcho& icmp;
  IHostNames& names;
  std::function<std::unique_ptr<IIcmpEcho>()> makeEcho = {};
};
// The system's echo service and resolver for one run, both stopped by the run's signal.
class CSystemIcmpServices {
 public:
  explicit CSystemIcmpServices(CStopSignal& stop);
  ~CSystemIcmpServices();
  CIcmpServices Get();

 private:
  struct CState;
  std::unique_ptr<CState> m_state;
};

struct CPingTool {
  struct Input {
    std::string host;
  };
  struct Settings {
    bool nsLookup;      // "NSLookup"
    uint32_t numPings;  // "NumPings"
    uint32_t packetSize;
    uint32_t delay;    // ms
    uint32_t timeout;  // s
    bool endless;
    bool ipv4;  // -4: a name's IPv4 address only (the command line's)
    bool ipv6;  // -6: a name's IPv6 address only (the command line's)
  };
  using Services = CIcmpServices;
  using SystemServices = CSystemIcmpServices;

  // "대상 서버를 입력해야 합니다" for an empty or blank host; the host is normalised, and an
  // IPv6 address checked (see ParseIpv6Host) and held against -4 and -6. A name goes to its
  // IPv4 address, or to its IPv6 one when it has none (or with -6): ICMPv6 then.
  // NumPings requests (or until stopped when Endless), a row and new read-outs each; only an
  // echo reply counts as a reply, a router's unreachable or time-exceeded answer is a lost
  // request. Does nothing while another ping runs in the process. Fails when the host does
  // not resolve or no ICMP socket can be had.
  MORVANE_TOOL_MEMBERS
  // -4 and -6 together.
  static std::string UsageProblem(const std::vector<bool>& given, const Settings& settings);
};

struct CTraceRouteTool {
  struct Input {
    std::string host;
  };
  struct Settings {
    bool nsLookup;
    uint32_t packetSize;
    uint32_t delay;
    uint32_t timeout;
    uint32_t maxHops;  // "MaxHops"
    bool ipv4;
    bool ipv6;
  };
  using Services = CIcmpServices;
  using SystemServices = CSystemIcmpServices;

  // The host as ping takes it, IPv6 included. A row per hop, pausing "Delay" ms between hops; ends at the destination, at a hop
  // answered "unreachable" (listed with its sender), at "MaxHops", or at hop 255 whatever
  // "MaxHops" says above it (the hop number is the one-byte TTL or hop limit).
  MORVANE_TOOL_MEMBERS
  static std::string UsageProblem(const std::vector<bool>& given, const Settings& settings);
};

struct CPingScanTool {
  struct Input {
    std::string start;
    std::string end;  // empty: the start alone
  };
  struct Settings {
    bool nsLookup;
    uint32_t packetSize;
    uint32_t delay;
    uint32_t timeout;
    uint32_t parallelProbes;  // "ParallelProbes"
  };
  using Services = CIcmpServices;
  using SystemServices = CSystemIcmpServices;

  // "대상 서버를 입력해야 합니다" without a start; an empty end becomes the start; a host that
  // cannot be normalised gives "원격 호스트 주소가 잘못되었습니다." with its input's name
  // ("START" or "END") as the detail; an IPv6 address refuses the range, which is one of
  // IPv4 addresses.
  // One request to every address from the lower to the higher host, "ParallelProbes" in
  // flight at once, rows in address order; only an echo reply counts, and the reply address
  // column names its sender. A range of more than 65536
  // addresses asks the listener first; "no" ends the run, stopped, before any request.
  MORVANE_TOOL_MEMBERS
};
