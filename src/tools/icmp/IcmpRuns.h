#pragma once
// The runs of the ping, trace route and ping scan tools, their statistics and their reports.
// A run reports through a listener: the page puts the texts into its widgets, the command
// line prints them, tests record them. Every text (cells, read-outs, messages) is made here.

#include <cstdint>
#include <string>
#include <vector>

class CStopSignal;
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

class IIcmpRunListener {
 public:
  virtual ~IIcmpRunListener() = default;
  // A new list row, every column's text.
  virtual void OnRow(const std::vector<std::string>& cells) = 0;
  // New read-out texts (ping and ping scan).
  virtual void OnReadouts(const CPingReadouts& readouts) = 0;
  // A message box: `text` titled "Morvane - <caption>".
  virtual void OnMessage(const std::string& text) = 0;
};

struct CPingSettings {
  bool nsLookup = false;     // "NSLookup"
  uint32_t numPings = 5;     // "NumPings"
  uint32_t packetSize = 32;  // "PacketSize"
  uint32_t delay = 1000;     // "Delay", ms
  uint32_t timeout = 10;     // "Timeout", s
  bool endless = false;      // "Endless"
};

struct CTraceSettings {
  bool nsLookup = false;
  uint32_t packetSize = 32;
  uint32_t delay = 1000;
  uint32_t timeout = 10;
  uint32_t maxHops = 30;  // "MaxHops"
};

struct CPingScanSettings {
  bool nsLookup = false;
  uint32_t packetSize = 32;
  uint32_t delay = 1000;
  uint32_t timeout = 10;
};

// Column headings of the lists (strings 140, 142, 141, 143, and 152 for the scan).
std::vector<std::string> PingColumns();
std::vector<std::string> TraceColumns();
std::vector<std::string> PingScanColumns();

// The runs. Each returns when done, on stop, or at once, touching nothing, when a run of the
// same tool is already going on in the process. A host that does not resolve or an ICMP
// socket that cannot be opened ends the run with a message.
void RunPing(const std::string& host, const CPingSettings& settings, IIcmpEcho& icmp,
             IHostNames& names, const CStopSignal& stop, IIcmpRunListener& listener);
// Trace route pauses "Delay" ms between hops and stops at hop 255 whatever "MaxHops" says
// above it: the hop number is the one-byte time to live.
void RunTraceRoute(const std::string& host, const CTraceSettings& settings, IIcmpEcho& icmp,
                   IHostNames& names, const CStopSignal& stop, IIcmpRunListener& listener);
// An empty `endHost` scans `startHost` alone.
void RunPingScan(const std::string& startHost, const std::string& endHost,
                 const CPingScanSettings& settings, IIcmpEcho& icmp, IHostNames& names,
                 const CStopSignal& stop, IIcmpRunListener& listener);

// Reports. `labels` are the texts of the page's label controls; `listText` is ListToText of
// the result list.
struct CPingReport {
  std::string caption;
  std::string hostLabel, host;
  std::string timeoutLabel, delayLabel, packetSizeLabel;
  CPingSettings settings;
  std::string maximumLabel, minimumLabel, averageLabel, lossLabel, lostCountLabel;
  CPingReadouts readouts;
  std::string listText;
};
std::string FormatPingReport(const CPingReport& report);

struct CTraceReport {
  std::string caption;
  std::string hostLabel, host;
  std::string timeoutLabel, delayLabel, packetSizeLabel, maxHopsLabel;
  CTraceSettings settings;
  std::string listText;
};
std::string FormatTraceReport(const CTraceReport& report);

struct CPingScanReport {
  std::string caption;
  std::string startLabel, startHost, endLabel, endHost;
  std::string timeoutLabel, delayLabel, packetSizeLabel;
  CPingScanSettings settings;
  std::string maximumLabel, minimumLabel, averageLabel, lossLabel, lostCountLabel;
  CPingReadouts readouts;
  std::string listText;
};
std::string FormatPingScanReport(const CPingScanReport& report);
