#pragma once
// The DNS lookup tool: its search types, its input checks, the two kinds of lookup (the
// platform resolver, or a query of a chosen type to a chosen server) and its report.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CDnsResolver;
class CStopSignal;

struct CSearchType {
  const char* text;  // the row as the list shows it
  uint16_t type;     // record type queried; 0 for the platform resolver
};

inline constexpr int kSearchTypeCount = 21;
const CSearchType& SearchType(int row);

// A row from what a user typed: a type name of the table ("MX", "ALL", case ignored), a row
// number (0 to 20) or a record type number (1 to 16, 252 to 255); nullopt otherwise.
std::optional<int> ParseSearchType(std::string_view text);

// Checks and normalises the inputs; 0 when they are usable, else the message to show:
// 106 host refused, 103 no host left, 104 no search type, 105 no server, 107 server refused.
// The server is looked at only for rows above 0.
unsigned CheckDnsLookupInput(std::string& host, std::optional<int> row, std::string& server);

// Row 0: the platform resolver's official name, aliases and addresses as report text;
// nullopt when the host does not resolve or the stop came first.
std::optional<std::string> PlatformLookupText(const std::string& host, const CStopSignal& stop);

// Rows 1 to 20: the response of `server` to a query for `host`, as report text with CR LF
// line ends ("도메인을 조회할 수 없음" when none came).
std::string DnsQueryText(CDnsResolver& resolver, const std::string& server, const std::string& host,
                         int row, bool verbose);

struct CDnsLookupReport {
  std::string caption;
  std::string hostLabel, host;
  std::string typeLabel, typeText;
  bool withServer = false;  // rows above 0
  std::string serverLabel, server;
  std::string result;
};
std::string FormatDnsLookupReport(const CDnsLookupReport& report);
