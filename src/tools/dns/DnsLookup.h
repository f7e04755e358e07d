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

inline constexpr int kSearchTypeCount = 21;
const CSearchType& SearchType(int row);

// A row from what a user typed: a type name of the table ("MX", "ALL", case ignored), a row
// number (0 to 20) or a record type number (1 to 16, 252 to 255); nullopt otherwise.
std::optional<int> ParseSearchType(std::string_view text);

// Row 0: the platform resolver's official name, aliases and addresses as report text;
// nullopt when the host does not resolve or the stop came first.
std::optional<std::string> PlatformLookupText(const std::string& host, const CStopSignal& stop);

// Rows 1 to 20: the response of `server` to a query for `host`, as report text with CR LF
// line ends ("도메인을 조회할 수 없음" when none came, also when `server` cannot be used:
// then nothing is sent anywhere).
struct CDnsQueryText {
  std::string text;
  bool held;  // a response came
};
CDnsQueryText DnsQueryText(CDnsResolver& resolver, const std::string& server,
                           const std::string& host, int row, bool verbose);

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
    bool verbose;    // "Verbose"
    int searchType;  // "SearchType": the row of the type list
  };
  using Services = CDnsServices;
  using SystemServices = CSystemDnsServices;

  // Normalises host and server; the messages, with the input they concern as the detail
  // ("HOST", "SearchType" or "SERVER"): 106 host refused, 103 no host left, 104 no search
  // type, 105 no server, 107 server refused. The server is looked at only for rows above 0.
  // Row 0 fails with 144 when the host does not resolve; rows above 0 fail without a message
  // when no response came (the text says so).
  MORVANE_TOOL_MEMBERS
  // --server with row 0: that row asks the system resolver, never a server.
  static std::string UsageProblem(const std::vector<bool>& given, const Settings& settings);
};
