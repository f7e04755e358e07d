#pragma once
// The throughput test: fetches a web page and the objects its text embeds, or a file from an
// FTP server, through libcurl, one list row per item (per 4096-byte read for FTP) with its
// time and size, and running statistics: longest, shortest and average time, average rate,
// total time and total size. The status read-out follows the transfer (resolving,
// connecting, sending, receiving, closing) and ends with the run's elapsed time and items.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/ToolDefinition.h"

class CStopSignal;

// The read-outs, as the run reports them; the page's displays are named by their control ids.
inline constexpr const char* kThroughputMaximum = "maximum";       // 1020 "%u ms"
inline constexpr const char* kThroughputMinimum = "minimum";       // 1021 "%u ms"
inline constexpr const char* kThroughputAverage = "average";       // 1023 "%u ms"
inline constexpr const char* kThroughputRate = "rate";             // 1103 "%u bps" (bytes/s)
inline constexpr const char* kThroughputTotalTime = "total time";  // 1101 "%u.%03u sec"
inline constexpr const char* kThroughputTotalSize = "total size";  // 1102 "%u.%03u Kb"
inline constexpr const char* kThroughputStatus = "status";         // 1104, the "상태" group
// The page's URL after its redirects; reported only when it was redirected.
inline constexpr const char* kThroughputFinalUrl = "final url";

// An FTP server's reply line, as a failure shows it, at most this long.
inline constexpr size_t kThroughputMaxReplyShown = 256;
// Redirects followed for one item, as browsers allow.
inline constexpr long kThroughputMaxRedirects = 20;
// FTP rows: one per this many bytes of the file (the last may be shorter).
inline constexpr size_t kThroughputFtpRead = 4096;
// The page's body is kept for the scan of embedded objects up to this many bytes; the rest
// is still read and counted.
inline constexpr size_t kThroughputMaxScannedBody = 16 * 1024 * 1024;

// The statistics of one run, in 64 bits: a long run or a large file cannot wrap them.
class CThroughputStatistics {
 public:
  // A measured item: `milliseconds` (0 counts as 1) and its bytes.
  void Add(uint64_t milliseconds, uint64_t bytes);
  // An item without a measure (an HTTP error): only the average's divisor grows.
  void AddUnmeasured() { ++m_items; }

  uint64_t Items() const { return m_items; }
  uint64_t Longest() const { return m_longest; }
  uint64_t Shortest() const { return m_shortest; }
  uint64_t TotalMilliseconds() const { return m_totalMs; }
  uint64_t TotalBytes() const { return m_totalBytes; }

  // Reports the six statistics read-outs (yellow).
  void Report(IRunListener& listener) const;

 private:
  uint64_t m_items = 0;  // rows so far, error rows included
  uint64_t m_longest = 0;
  uint64_t m_shortest = 0;  // the first measured item sets it, however long it took
  bool m_measured = false;
  uint64_t m_totalMs = 0;
  uint64_t m_totalBytes = 0;
};

// "12 ms".
std::string ThroughputMilliseconds(uint64_t milliseconds);
// Bytes per second over the accumulated time, "%u bps"; "0 bps" for no time.
std::string ThroughputRate(uint64_t bytes, uint64_t milliseconds);
// Whole kilobytes, ".", and the remaining bytes as thousandths of a kilobyte in three digits
// (remainder × 1000 / 1024, cut): 1536 bytes → "1.500 Kb", 1023 → "0.999 Kb".
std::string ThroughputKilobytes(uint64_t bytes);
// Whole seconds, ".", the remaining milliseconds in three digits and " sec": "2.045 sec".
std::string ThroughputSeconds(uint64_t milliseconds);
// The final status line (string 227): elapsed time and item count.
std::string ThroughputEndStatus(uint64_t elapsedMilliseconds, uint64_t items);

// The URL of an object the page at `pageUrl` (its URL after redirects) refers to as
// `reference`, resolved as RFC 3986 says; the blanks around the reference are dropped, a
// fragment is not part of what is asked for. nullopt for a reference that is no http or https
// URL (data:, javascript:, mailto:, ftp:), which is not fetched.
std::optional<std::string> EmbeddedObjectUrl(const std::string& pageUrl,
                                             const std::string& reference);

// `url` as typed but without the password of its user part ("https://alice:pw@host/" →
// "https://alice@host/"): what the report, the history and the page show.
std::string UrlWithoutPassword(const std::string& url);

struct CThroughputTool {
  struct Input {
    std::string url;  // as typed; the check puts "http://" in front where it lacks a scheme
    std::string user;
    std::string password;  // the command line reads it from standard input
  };
  // The page stores the user itself and the password in the desktop's secret service.
  struct Settings {};
  using Services = CNoServices;
  using SystemServices = CNoSystemServices;

  // Check: http, https and ftp URLs as they stand, anything else with "http://" in front,
  // else message 228 (detail "URL").
  MORVANE_TOOL_MEMBERS
  // The transfer times of every item as curl splits them (name lookup, connect, first byte,
  // total), one line each, kept out of the report: "#2 a.gif: lookup 0.012 ms, connect
  // 0.105 ms, first byte 0.801 ms, total 0.950 ms".
  static std::string CommandLineSummary(const CRunOutput& output);
};

const CToolDescriptor& ThroughputTool();
