#pragma once
// The DNS lookup tool: its search types, its input checks, the two kinds of lookup (the
// platform resolver, or a query of a chosen type to a chosen server) and its report.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/ToolDefinition.h"

class CDnsResolver;
class CStopSignal;

struct CSearchType {
  const char* text;  // the row as the list shows it
  uint16_t type;     // record type queried; 0 for the platform resolver
};

// The first twenty-one rows, then the record types of today's DNS (stored rows 21 and up).
inline constexpr int kSearchTypeCount = 35;
const CSearchType& SearchType(int row);

// A row from what a user typed: a type name of the table ("MX", "AAAA", "ALL", case
// ignored), a row number (0 to 34) or another record type number of the table (252 for
// AXFR, 257 for CAA); nullopt otherwise.
std::optional<int> ParseSearchType(std::string_view text);

// Row 0: the platform resolver's official name, aliases and addresses as report text;
// nullopt when the host does not resolve or the stop came first.
std::optional<std::string> PlatformLookupText(const std::string& host, const CStopSignal& stop);

// Rows above 0: the response of `server` to a query for `host`, as report text with CR LF
// line ends ("도메인을 조회할 수 없음" when none came, also when `server` cannot be used:
// then nothing is sent anywhere); with `shortAnswer` the answers' data alone, as dig +short.
struct CDnsQueryText {
  std::string text;
  bool held;                 // a response came
  std::string responseCode;  // "NOERROR", "NXDOMAIN", ... when held
  int64_t milliseconds = 0;  // from sending the query to holding the answer
  std::string server;        // the server asked, as the resolver names it
};
struct CDnsQueryOptions {
  bool verbose = false;
  bool dnssec = false;  // the DO bit
  bool shortAnswer = false;
};
CDnsQueryText DnsQueryText(CDnsResolver& resolver, const std::string& server,
                           const std::string& host, int row, const CDnsQueryOptions& options);

// "NOERROR", "FORMERR", "SERVFAIL", "NXDOMAIN", "NOTIMP", "REFUSED", ..., "RCODE12".
std::string ResponseCodeName(uint32_t code);

struct CDnsServices {
  CDnsResolver& resolver;
};
// The system's resolver (resolv.conf, hosts) for one run, stopped by the run's signal.
class CSystemDnsServices {
 public:
  explicit CSystemDnsServices(CStopSignal& stop);
  ~CSystemDnsServices();
  CDnsServices Get();

 private:
  std::unique_ptr<CDnsResolver> m_resolver;
};

struct CDnsLookupTool {
  struct Input {
    std::string host;
    std::string server;  // rows above 0
  };
  struct Settings {
    bool verbose;      // "Verbose"
    int searchType;    // "SearchType": the row of the type list
    bool dnssec;       // "DNSSEC": queries ask for the DNSSEC records (the DO bit)
    bool shortAnswer;  // "Short": the command line's record data alone
  };
  using Services = CDnsServices;
  using SystemServices = CSystemDnsServices;

  // Normalises host and server; the messages, with the input they concern as the detail
  // ("HOST", "SearchType" or "SERVER"): 106 host refused, 103 no host left, 104 no search
  // type, 105 no server, 107 server refused. The server is looked at only for rows above 0.
  // An IPv6 text in brackets or with a zone index as the host, and one in brackets, mapped
  // from IPv4 or with a zone that does not fit as the server, fail with a text saying so.
  // Row 0 fails with 144 when the host does not resolve; rows above 0 fail without a message
  // when no response came (the text says so).
  MORVANE_TOOL_MEMBERS
  // --server with row 0: that row asks the system resolver, never a server.
  static std::string UsageProblem(const std::vector<bool>& given, const Settings& settings);
  // The response code, the query time and the server, as dig ends its output; nothing with
  // --short or when no response came.
  static std::string CommandLineSummary(const CRunOutput& output);
};
