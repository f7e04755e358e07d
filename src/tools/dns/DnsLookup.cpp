#include "DnsLookup.h"

#include <strings.h>
#include <charconv>

#include "core/HostInput.h"
#include "core/StopSignal.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "net/HostNames.h"
#include "net/HostResolver.h"
#include "net/dns/DnsMessage.h"
#include "net/dns/DnsResolver.h"

namespace {

constexpr CSearchType kSearchTypes[kSearchTypeCount] = {
    {"Use Winsock GetHostByX function", 0},
    {"A - Host Address", 1},
    {"NS - Name Server", 2},
    {"MD - Mail Destination ( Obsolete )", 3},
    {"MF - Mail Forwarder ( Obsolete )", 4},
    {"CNAME - Canonical Name", 5},
    {"SOA - Start of Zone Authority", 6},
    {"MB - Mailbox Domain Name (EXPERIMENTAL)", 7},
    {"MG - Mail Group Member (EXPERIMENTAL)", 8},
    {"MR - Mail Rename Domain Name (EXPERIMENTAL)", 9},
    {"NULL - Null RR (EXPERIMENTAL)", 10},
    {"WKS - Well Known Service Description", 11},
    {"PTR - Domain Name Pointer", 12},
    {"HINFO - Host Information", 13},
    {"MINFO - Mailbox or Mail List Information", 14},
    {"MX - Mail Exchange", 15},
    {"TXT - Text Strings", 16},
    {"AXFR - A request for a transfer of an entire zone", 252},
    {"MAILB - Mailbox-related records (MB, MG or MR)", 253},
    {"MAILA - Mail Agent RRs (Obsolete - see MX)", 254},
    {"ALL - All Records", 255},
};

constexpr unsigned kHostInvalid = 106;
constexpr unsigned kHostMissing = 103;
constexpr unsigned kTypeMissing = 104;
constexpr unsigned kServerMissing = 105;
constexpr unsigned kServerInvalid = 107;
constexpr unsigned kOfficialName = 131;
constexpr unsigned kAliases = 135;
constexpr unsigned kAddresses = 137;
constexpr unsigned kNone = 150;

}  // namespace

const CSearchType& SearchType(int row) { return kSearchTypes[row]; }

std::optional<int> ParseSearchType(std::string_view text) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc() && end == text.data() + text.size()) {
    if (number < kSearchTypeCount) return static_cast<int>(number);
    for (int row = 0; row < kSearchTypeCount; ++row) {
      if (kSearchTypes[row].type == number) return row;
    }
    return std::nullopt;
  }
  for (int row = 1; row < kSearchTypeCount; ++row) {
    if (strcasecmp(TypeName(kSearchTypes[row].type).c_str(), std::string(text).c_str()) == 0) {
      return row;
    }
  }
  return std::nullopt;
}

unsigned CheckDnsLookupInput(std::string& host, std::optional<int> row, std::string& server) {
  if (!NormalizeHostInput(host)) return kHostInvalid;
  if (host.empty()) return kHostMissing;
  if (!row || *row < 0 || *row >= kSearchTypeCount) return kTypeMissing;
  if (*row > 0) {
    if (server.empty()) return kServerMissing;
    if (!NormalizeHostInput(server)) return kServerInvalid;
  }
  return 0;
}

std::optional<std::string> PlatformLookupText(const std::string& host, const CStopSignal& stop) {
  const std::optional<CHostEntry> entry = LookUpHostEntry(host, &stop);
  if (!entry) return std::nullopt;
  std::string text = LoadString(kOfficialName) + "\r\n\t" + entry->name + "\r\n";
  text += LoadString(kAliases) + "\r\n";
  for (const std::string& alias : entry->aliases) text += "\t" + alias + "\r\n";
  if (entry->aliases.empty()) text += "\t" + LoadString(kNone) + "\r\n";
  text += LoadString(kAddresses) + "\r\n";
  for (const in_addr address : entry->addresses) text += "\t" + AddressToText(address) + "\r\n";
  if (entry->addresses.empty()) text += LoadString(kNone) + "\r\n";
  return text;
}

std::string DnsQueryText(CDnsResolver& resolver, const std::string& server, const std::string& host,
                         int row, bool verbose) {
  resolver.SetServer(server);
  resolver.QueryCurrent(host, SearchType(row).type);
  std::string report = resolver.Message().FormatReport(verbose);
  ConvertLfToCrLf(report);
  return report;
}

std::string FormatDnsLookupReport(const CDnsLookupReport& r) {
  std::string text = r.caption + "\r\n" + r.hostLabel + " " + r.host + "\r\n" + r.typeLabel + " " +
                     r.typeText + "\r\n";
  if (r.withServer) text += r.serverLabel + " " + r.server + "\r\n";
  return text + "\r\n\r\n" + r.result;
}
