#include "DnsLookup.h"

#include <strings.h>

#include <arpa/inet.h>

#include <charconv>
#include <chrono>

#include "core/HostInput.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "net/HostNames.h"
#include "net/HostResolver.h"
#include "net/IpAddress.h"
#include "net/dns/DnsMessage.h"
#include "net/dns/DnsResolver.h"
#include "tools/dns/DnsReport.h"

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
    {"AAAA - IPv6 Host Address", 28},
    {"SRV - Service Location", 33},
    {"CAA - Certification Authority Authorization", 257},
    {"NAPTR - Naming Authority Pointer", 35},
    {"DS - Delegation Signer", 43},
    {"DNSKEY - DNS Public Key", 48},
    {"RRSIG - Resource Record Signature", 46},
    {"NSEC - Next Secure Record", 47},
    {"NSEC3 - Next Secure Record, Hashed", 50},
    {"TLSA - TLS Certificate Association", 52},
    {"SSHFP - SSH Key Fingerprint", 44},
    {"HTTPS - HTTPS Service Binding", 65},
    {"SVCB - Service Binding", 64},
    {"OPT - EDNS Option Pseudo-record", 41},
};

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

std::optional<std::string> PlatformLookupText(const std::string& host, const CStopSignal& stop) {
  // An IPv6 address is looked up by address in its own family; a name in both, its IPv6
  // addresses after the IPv4 ones. A dotted quad asks IPv4 alone.
  in_addr dotted{};
  const bool ipv6Only = LooksLikeIpv6(host);
  std::optional<CHostEntry> entry = ipv6Only ? std::nullopt : LookUpHostEntry(host, &stop);
  if (!ipv6Only && inet_pton(AF_INET, host.c_str(), &dotted) != 1 && !stop.IsStopped()) {
    if (std::optional<CHostEntry> v6 = LookUpIpv6HostEntry(host, &stop)) {
      if (!entry)
        entry = std::move(v6);
      else
        entry->addresses6 = std::move(v6->addresses6);
    }
  }
  if (ipv6Only) entry = LookUpIpv6HostEntry(host, &stop);
  if (!entry) return std::nullopt;
  std::string text = LoadString(ids::kOfficialName) + "\r\n\t" + entry->name + "\r\n";
  text += LoadString(ids::kAliases) + "\r\n";
  for (const std::string& alias : entry->aliases) text += "\t" + alias + "\r\n";
  if (entry->aliases.empty()) text += "\t" + LoadString(ids::kNone) + "\r\n";
  text += LoadString(ids::kAddresses) + "\r\n";
  for (const in_addr address : entry->addresses) text += "\t" + AddressToText(address) + "\r\n";
  for (const in6_addr& address : entry->addresses6) {
    text += "\t" + AddressToText(CIpAddress(address)) + "\r\n";
  }
  if (entry->addresses.empty() && entry->addresses6.empty()) {
    text += LoadString(ids::kNone) + "\r\n";
  }
  return text;
}

std::string ResponseCodeName(uint32_t code) {
  static constexpr const char* kNames[] = {"NOERROR", "FORMERR", "SERVFAIL", "NXDOMAIN",
                                           "NOTIMP",  "REFUSED", "YXDOMAIN", "YXRRSET",
                                           "NXRRSET", "NOTAUTH", "NOTZONE"};
  if (code < std::size(kNames)) return kNames[code];
  if (code == 16) return "BADVERS";
  return "RCODE" + std::to_string(code);
}

CDnsQueryText DnsQueryText(CDnsResolver& resolver, const std::string& server,
                           const std::string& host, int row, const CDnsQueryOptions& options) {
  resolver.SetDnssec(options.dnssec);
  CDnsQueryText answer{};
  // A server that cannot be used ends here: the query must not go to another one.
  if (resolver.SetServer(server) == 1) {
    const auto start = std::chrono::steady_clock::now();
    answer.held =
        resolver.QueryCurrent(host, SearchType(row).type) == 1 && resolver.Message().IsHeld();
    answer.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    answer.server = resolver.CurrentServer();
  }
  const CDnsMessage& message = answer.held ? resolver.Message() : CDnsMessage();
  if (answer.held) answer.responseCode = ResponseCodeName(message.ResponseCode());
  answer.text = options.shortAnswer && answer.held ? FormatDnsShortAnswer(message)
                                                   : FormatDnsReport(message, options.verbose);
  ConvertLfToCrLf(answer.text);
  return answer;
}

CSystemDnsServices::CSystemDnsServices(CStopSignal& stop)
    : m_resolver(std::make_unique<CDnsResolver>(stop)) {}
CSystemDnsServices::~CSystemDnsServices() = default;
CDnsServices CSystemDnsServices::Get() { return {*m_resolver}; }

const CToolIdentity CDnsLookupTool::kIdentity{
    ids::kCaptionDnsLookup, ids::kCommandDnsLookup, "NSLookup", "dns",
    "looks a host up through the system resolver, or asks one name server for one record type"};

namespace {
std::vector<std::string> SearchTypeTexts() {
  std::vector<std::string> texts;
  for (int row = 0; row < kSearchTypeCount; ++row) texts.emplace_back(SearchType(row).text);
  return texts;
}
std::optional<uint32_t> SearchTypeOption(std::string_view text) {
  const std::optional<int> row = ParseSearchType(text);
  if (!row) return std::nullopt;
  return static_cast<uint32_t>(*row);
}
// Like dig, the command line asks the first configured name server by default.
std::string FirstNameServer() { return CDnsResolver().CurrentServer(); }
}  // namespace

std::vector<CInputField<CDnsLookupTool::Input>> CDnsLookupTool::Inputs() {
  return {{{.name = "HOST",
            .labelKey = "5009.1064",
            .help = "host name or IPv4 address (an address is asked as its PTR name; a web "
                    "address or user@host stands for its host)",
            .required = true},
           &Input::host},
          {{"SERVER", "5009.1076", "server",
            "name server (default: the first of /etc/resolv.conf); not with row 0", false,
            FirstNameServer},
           &Input::server}};
}

namespace {
constexpr const char* kResponseCodeReadout = "rcode";
constexpr const char* kQueryTimeReadout = "queryTime";
constexpr const char* kServerReadout = "server";

// An IPv6 text that cannot be what it looks like; empty when it is fine or no IPv6 text.
std::string Ipv6HostProblem(const std::string& host) {
  if (!LooksLikeIpv6(host)) return {};
  if (host.front() == '[') {
    return FormatMessageText(UiText("icmp6.bracketed"), std::vector<std::string>{host});
  }
  if (host.find('%') != std::string::npos) {
    return FormatMessageText(UiText("5009.zone"), std::vector<std::string>{host});
  }
  return {};
}

std::string Ipv6ServerProblem(const std::string& server) {
  if (!LooksLikeIpv6(server)) return {};
  in6_addr address{};
  if (inet_pton(AF_INET6, server.c_str(), &address) == 1 && IN6_IS_ADDR_V4MAPPED(&address)) {
    const std::string v4 = server.substr(server.rfind(':') + 1);
    return FormatMessageText(UiText("5009.mapped"), std::vector<std::string>{v4});
  }
  std::string problem;
  const std::optional<CIpAddress> parsed = ParseIpv6Host(server, problem);
  if (!parsed && problem.empty()) {
    return FormatMessageText(UiText("5009.notipv6"), std::vector<std::string>{server});
  }
  return problem;
}
}  // namespace

std::vector<CSettingField<CDnsLookupTool::Settings>> CDnsLookupTool::SettingFields() {
  return {
      {{"Verbose", ESettingKind::kFlag, ESettingControl::kCheckBox, "1098", 0, 0, 1, "5009.1098",
        nullptr, "header, questions and every record's data"},
       &Settings::verbose},
      {{"SearchType", ESettingKind::kChoice, ESettingControl::kList, "1096", 0, 0,
        kSearchTypeCount - 1, "5009.1099", "ROW|TYPE",
        "0 system resolver, or A NS MD MF CNAME SOA MB MG MR NULL WKS PTR HINFO MINFO MX TXT "
        "AXFR MAILB MAILA ALL AAAA SRV CAA NAPTR DS DNSKEY RRSIG NSEC NSEC3 TLSA SSHFP HTTPS "
        "SVCB OPT (or their row numbers)",
        SearchTypeTexts, SearchTypeOption},
       &Settings::searchType},
      {{"DNSSEC", ESettingKind::kFlag, ESettingControl::kCheckBox, "dnssec", 0, 0, 1, "5009.dnssec",
        nullptr, "ask for the DNSSEC records too (EDNS DO bit); the header shows AD and DO"},
       &Settings::dnssec},
      {{"Short", ESettingKind::kFlag, ESettingControl::kNone, "", 0, 0, 1, "", nullptr,
        "the answers' record data alone, one per line, as dig +short"},
       &Settings::shortAnswer}};
}

std::vector<std::string> CDnsLookupTool::Columns() { return {}; }

std::vector<CReadoutDeclaration> CDnsLookupTool::Readouts() { return {}; }

CResult CDnsLookupTool::Check(Input& input, const Settings& settings) {
  if (!NormalizeHostInput(input.host)) return CResult::Failed(ids::kHostInvalid, "HOST");
  if (input.host.empty()) return CResult::Failed(ids::kHostMissing, "HOST");
  const int row = settings.searchType;
  if (row < 0 || row >= kSearchTypeCount) {
    return CResult::Failed(ids::kSearchTypeMissing, "SearchType");
  }
  if (const std::string problem = Ipv6HostProblem(input.host); !problem.empty()) {
    return CResult::FailedWithText(problem);
  }
  if (row > 0) {
    if (input.server.empty()) return CResult::Failed(ids::kDnsServerMissing, "SERVER");
    if (!NormalizeHostInput(input.server)) {
      return CResult::Failed(ids::kDnsServerInvalid, "SERVER");
    }
    if (const std::string problem = Ipv6ServerProblem(input.server); !problem.empty()) {
      return CResult::FailedWithText(problem);
    }
  }
  return CResult::Ok();
}

std::string CDnsLookupTool::UsageProblem(const std::vector<bool>& given, const Settings& settings) {
  const bool serverGiven = given.size() > 1 && given[1];
  if (serverGiven && settings.searchType == 0) {
    return "--server goes with a record type (--search-type): row 0 asks the system resolver";
  }
  return {};
}

CResult CDnsLookupTool::Run(const Input& input, const Settings& settings, Services& services,
                            const CStopSignal& stop, IRunListener& listener) {
  if (settings.searchType == 0) {
    const std::optional<std::string> text = PlatformLookupText(input.host, stop);
    if (stop.IsStopped()) return CResult::Stopped();  // a stopped lookup shows nothing
    if (!text) return CResult::Failed(ids::kHostUnresolved, input.host);
    listener.OnText(*text);
    return CResult::Ok();
  }
  const CDnsQueryText answer =
      DnsQueryText(services.resolver, input.server, input.host, settings.searchType,
                   {settings.verbose, settings.dnssec, settings.shortAnswer});
  listener.OnText(answer.text);
  if (stop.IsStopped()) return CResult::Stopped();
  if (answer.held && !settings.shortAnswer) {
    listener.OnReadout(kResponseCodeReadout, answer.responseCode, EReadoutColor::kDefault);
    listener.OnReadout(kQueryTimeReadout, std::to_string(answer.milliseconds),
                       EReadoutColor::kDefault);
    listener.OnReadout(kServerReadout, answer.server, EReadoutColor::kDefault);
  }
  // No response held: the text says so; the command line's status tells scripts.
  return answer.held ? CResult::Ok() : CResult::Failed(0);
}

std::string CDnsLookupTool::Report(const Input& input, const Settings& settings,
                                   const CRunOutput& output) {
  // Like dig +short: the data lines alone, for scripts.
  if (settings.shortAnswer && settings.searchType > 0) return output.text;
  const int row =
      settings.searchType >= 0 && settings.searchType < kSearchTypeCount ? settings.searchType : 0;
  std::string text = LoadString(ids::kCaptionDnsLookup) + "\r\n" + UiText("5009.1064") + " " +
                     input.host + "\r\n" + UiText("5009.1099") + " " + SearchType(row).text +
                     "\r\n";
  if (row > 0) text += UiText("5009.1076") + " " + input.server + "\r\n";
  return text + "\r\n\r\n" + output.text;
}

std::string CDnsLookupTool::CommandLineSummary(const CRunOutput& output) {
  const std::string code = output.Readout(kResponseCodeReadout, {});
  if (code.empty()) return {};
  return FormatMessageText(UiText("5009.status"),
                           std::vector<std::string>{code, output.Readout(kQueryTimeReadout, {}),
                                                    output.Readout(kServerReadout, {})});
}

const CToolDescriptor& DnsLookupTool() { return DescriptorOf<CDnsLookupTool>(); }
