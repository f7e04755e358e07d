// finger and whois on the command line: the pages' runs and reports without a window.

#include "CliCommon.h"
#include "core/StopSignal.h"
#include "core/StringTable.h"
#include "tools/textservice/TextQuery.h"
#include "tools/textservice/TextServiceClient.h"

namespace {

constexpr unsigned kFingerCaption = 5003;
constexpr unsigned kWhoisCaption = 5004;
constexpr unsigned kCannotConnect = 112;
constexpr unsigned kServerMissing = 139;

std::string FirstPositional(const CCommandArgs& args) {
  return args.Positional().empty() ? std::string() : args.Positional().front();
}

int RunFinger(const CCommandArgs& args) {
  const CQueryParts parts = SplitFingerQuery(FirstPositional(args), args.Value("user"));
  if (parts.user.empty() && parts.host.empty()) return kExitOk;  // the page does nothing
  const CStopSignal stop;
  const std::string target = FingerTarget(parts.host);
  const CTextAnswer answer = AskTextService(stop, target, kFingerPort, QueryLine(parts.user));
  if (!answer.connected) {
    PrintMessage(FormatString(kCannotConnect, {target}));
    return kExitFailure;
  }
  PrintReport(args,
              FormatFingerReport({LoadString(kFingerCaption), parts.query, UiText("5003.1064"),
                                  parts.host, UiText("5003.1110"), parts.user, answer.text}));
  return kExitOk;
}

int RunWhois(const CCommandArgs& args) {
  const std::string server = args.Value("server");
  if (server.empty()) {
    PrintMessage(LoadString(kServerMissing));
    return kExitFailure;
  }
  const CQueryParts parts = SplitWhoisQuery(FirstPositional(args), args.Value("user"));
  const CStopSignal stop;
  const CTextAnswer answer = AskTextService(stop, server, kWhoisPort, QueryLine(parts.query));
  if (!answer.connected) {
    PrintMessage(FormatString(kCannotConnect, {server}));
    return kExitFailure;
  }
  PrintReport(args, FormatWhoisReport({LoadString(kWhoisCaption), parts.query, UiText("5004.1064"),
                                       parts.host, UiText("5004.1110"), parts.user,
                                       UiText("5004.1075"), server, answer.text}));
  return kExitOk;
}

}  // namespace

std::vector<CCliCommand> TextServiceCommands() {
  return {
      {"finger",
       "[--user USER] [QUERY]",
       "asks a finger server (TCP 79) about a user; QUERY is user@host, @host, user or "
       "\"Name <user@host>\"",
       {{"user", "USER", "user name, when QUERY has none"}},
       1,
       RunFinger},
      {"whois",
       "--server HOST [--user USER] [DOMAIN]",
       "asks a whois server (TCP 43) about a domain or handle",
       {{"server", "HOST", "whois server"}, {"user", "USER", "user or handle part of the query"}},
       1,
       RunWhois},
  };
}
