// dns on the command line: the DNS lookup page's two kinds of lookup and its report.

#include "CliCommon.h"
#include "core/StopSignal.h"
#include "core/StringTable.h"
#include "net/dns/DnsResolver.h"
#include "tools/dns/DnsLookup.h"

namespace {

constexpr unsigned kDnsCaption = 5009;
constexpr unsigned kHostUnresolved = 144;

int RunDns(const CCommandArgs& args) {
  const std::optional<int> row =
      args.Has("search-type") ? ParseSearchType(args.Value("search-type")) : std::optional(0);
  if (!row) {
    std::fprintf(stderr,
                 "morvane-cli dns: --search-type takes a row (0 to 20), a record type "
                 "number or a type name (A, NS, MX, ..., ALL)\n");
    return kExitUsage;
  }
  CDnsResolver resolver;
  std::string host = args.Positional().empty() ? "" : args.Positional().front();
  // Without --server the first configured name server answers, as for dig.
  std::string server = args.Value("server", resolver.CurrentServer());
  if (const unsigned message = CheckDnsLookupInput(host, row, server); message != 0) {
    PrintMessage(LoadString(message));
    return kExitFailure;
  }

  std::string result;
  if (*row == 0) {
    const CStopSignal stop;
    const std::optional<std::string> text = PlatformLookupText(host, stop);
    if (!text) {
      PrintMessage(FormatString(kHostUnresolved, {host}));
      return kExitFailure;
    }
    result = *text;
  } else {
    result = DnsQueryText(resolver, server, host, *row, args.Has("verbose"));
  }
  PrintReport(args, FormatDnsLookupReport({LoadString(kDnsCaption), UiText("5009.1064"), host,
                                           UiText("5009.1099"), SearchType(*row).text, *row > 0,
                                           UiText("5009.1076"), server, result}));
  // No response held: the report says so, and scripts see it in the status.
  return *row > 0 && !resolver.Message().IsHeld() ? kExitFailure : kExitOk;
}

}  // namespace

std::vector<CCliCommand> DnsCommands() {
  return {{"dns",
           "[--search-type ROW|TYPE] [--server HOST] [--verbose] HOST",
           "looks a host up: row 0 (the default) through the system resolver, or a DNS query "
           "of one record type to one name server",
           {{"search-type", "ROW|TYPE",
             "0 system resolver, or A NS MD MF CNAME SOA MB MG MR NULL WKS PTR HINFO MINFO MX "
             "TXT AXFR MAILB MAILA ALL (or their numbers)"},
            {"server", "HOST", "name server (default: the first of /etc/resolv.conf)"},
            {"verbose", "", "header, questions and every record's data"}},
           1,
           RunDns}};
}
