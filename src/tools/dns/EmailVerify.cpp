#include "EmailVerify.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "core/HostInput.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "net/HostResolver.h"
#include "net/ToolSocket.h"
#include "net/dns/DnsMessage.h"
#include "net/dns/DnsResolver.h"
#include "tools/RunListener.h"

namespace {

constexpr uint16_t kTypeMx = 15;

// The strings' line ends are LF; the result text's are CR LF.
void Append(IRunListener& listener, std::string text) {
  ConvertLfToCrLf(text);
  listener.OnText(text);
}

// A scheme such as "mailto:" before the user: our host normaliser knows only URLs with "://".
std::string WithoutScheme(std::string user) {
  if (const size_t colon = user.find(':'); colon != std::string::npos) user.erase(0, colon + 1);
  return user;
}

std::string ServerText(const std::string& host, in_addr address) {
  return host + " [" + AddressToText(address) + "]";
}

// A reply line as read: its text without the CR LF, whether a LF ended it, and whether the
// connection can give no more.
struct CReplyLine {
  std::string text;
  bool got = false;       // something was read, or an empty line came
  bool complete = false;  // ended by its LF (not cut at the length limit, not cut short)
  bool over = false;      // closed, failed or timed out: no further line follows
};

struct CReply {
  bool positive = false;
  std::string deciding;  // the first negative line, else the last line
  int error = 0;         // why nothing usable came (errno), 0 when lines came or it closed
};

// One SMTP session on a connected socket: commands out, replies in, each shown when verbose.
class CSmtpSession {
 public:
  CSmtpSession(CToolSocket& socket, bool verbose, const CSmtpTimeouts& timeouts,
               const CStopSignal& stop, IRunListener& listener)
      : m_socket(socket),
        m_verbose(verbose),
        m_timeouts(timeouts),
        m_stop(stop),
        m_listener(listener) {}

  // Reads a line, waiting up to the line time-out; with `waitingOnly`, takes only a line that
  // has already arrived whole.
  CReplyLine ReadLine(bool waitingOnly = false) {
    CReplyLine line;
    const CDeadline deadline =
        waitingOnly ? CDeadline::In(std::chrono::milliseconds(0)) : CDeadline::In(m_timeouts.line);
    switch (m_socket.ReceiveLine(line.text, kMaxReplyLine - 2, deadline)) {
      case ELineResult::kLine:
        line.got = line.complete = true;
        break;
      case ELineResult::kTooLong:
        line.got = true;
        break;
      case ELineResult::kClosed:
        line.got = !line.text.empty();
        line.over = true;
        break;
      case ELineResult::kFailed:
        // A partial line is no line yet while only looking at what is there; after the wait
        // it ends with what it holds, which then leaves the socket's buffer.
        if (waitingOnly) return {};
        line.over = true;
        line.got = !line.text.empty();
        if (line.got) {
          std::string consumed(line.text.size(), '\0');
          m_socket.Receive(consumed.data(), consumed.size(), deadline);
        }
        m_lastError = m_socket.LastError();
        break;
    }
    if (m_verbose && line.got) Append(m_listener, line.text + "\r\n");
    return line;
  }

  // A whole reply: continuation lines ("250-") to the last line, and further lines that have
  // already arrived with it (a greeting of several lines sent at once). Negative when any
  // line is.
  CReply ReadReply() {
    CReply reply;
    reply.positive = true;
    m_lastError = 0;
    bool continued = true;  // the first line is always waited for
    for (size_t count = 0;; ++count) {
      if (count == kMaxReplyLines) {
        // A reply still going on at the cap never answered the command.
        if (continued) reply.positive = false;
        break;
      }
      const CReplyLine line = ReadLine(!continued);
      if (!continued && !line.got) break;
      if (reply.positive) {
        reply.deciding = line.text;
        reply.positive = IsPositiveReply(line.text);
      }
      if (line.over || m_stop.IsStopped()) break;
      continued = line.complete && line.text.size() > 3 && line.text[3] == '-';
      if (continued) continue;
      if (!reply.positive) break;
      std::this_thread::yield();  // let lines sent together arrive together
      if (!m_socket.IsReadable()) break;
    }
    if (reply.deciding.empty()) reply.error = m_lastError;
    return reply;
  }

  // Sends `command` (CR LF included) and reads its reply; a command that cannot be sent has
  // a negative reply.
  CReply Exchange(const std::string& command) {
    if (!Send(command)) return {false, {}, m_socket.LastError()};
    return ReadReply();
  }

  bool Send(const std::string& command) {
    if (m_verbose) Append(m_listener, command);
    return m_socket.Send(command, CDeadline::In(m_timeouts.line));
  }

 private:
  CToolSocket& m_socket;
  bool m_verbose;
  const CSmtpTimeouts& m_timeouts;
  const CStopSignal& m_stop;
  IRunListener& m_listener;
  int m_lastError = 0;
};

// The verdict a negative reply stands for. A permanent refusal says something of the address
// only as the answer to RCPT TO; before it, the server refused us, not the recipient.
EMailVerdict NegativeVerdict(const std::string& line, bool toRecipient) {
  if (!line.empty() && line[0] == '5') {
    return toRecipient ? EMailVerdict::kRejected : EMailVerdict::kRefusedEarly;
  }
  if (!line.empty() && line[0] == '4') return EMailVerdict::kTemporarilyRefused;
  return EMailVerdict::kUnreachable;
}

std::string ReplyDetail(const CReply& reply) {
  if (!reply.deciding.empty()) return reply.deciding;
  return reply.error != 0 ? std::string(std::strerror(reply.error)) : UiText("5018.closed");
}

}  // namespace

bool IsRoutableMailAddress(in_addr address) {
  const uint32_t host = ntohl(address.s_addr);
  const uint32_t first = host >> 24;
  return first != 0 && first != 127 && first < 224;
}

bool IsPositiveReply(const std::string& line) {
  return !line.empty() && line[0] >= '1' && line[0] <= '3';
}

std::string VerdictWord(EMailVerdict verdict) {
  switch (verdict) {
    case EMailVerdict::kDeliverable:
      return UiText("5018.deliverable");
    case EMailVerdict::kRejected:
      return UiText("5018.rejected");
    case EMailVerdict::kTemporarilyRefused:
      return UiText("5018.temporary");
    case EMailVerdict::kNoMailServer:
      return UiText("5018.nomx");
    case EMailVerdict::kUnreachable:
      return UiText("5018.unreachable");
    case EMailVerdict::kNoDnsAnswer:
      return UiText("5018.nodns");
    case EMailVerdict::kRefusedEarly:
      return UiText("5018.refusedearly");
    case EMailVerdict::kMisconfigured:
      return UiText("5018.misconfigured");
    case EMailVerdict::kStopped:
      break;
  }
  return UiText("5018.stopped");
}

CSmtpAttempt VerifyAtServer(const sockaddr_in& address, const std::string& hostName,
                            const std::string& emailAddress, const std::string& user, bool verbose,
                            bool useVrfy, const CSmtpTimeouts& timeouts, const CStopSignal& stop,
                            IRunListener& listener) {
  CSmtpAttempt attempt;
  const auto stopped = [&] {
    if (!stop.IsStopped()) return false;
    attempt.verdict = EMailVerdict::kStopped;
    attempt.endsRun = true;
    return true;
  };
  if (stopped()) return attempt;
  Append(listener,
         FormatString(ids::kConnectingToMailServer, {hostName, AddressToText(address.sin_addr)}));
  CToolSocket socket(stop);
  if (!socket.Create(SOCK_STREAM) || !socket.Connect(address, CDeadline::In(timeouts.connect))) {
    if (stopped()) return attempt;
    Append(listener, FormatString(ids::kCannotConnectToMailServer, {hostName}));
    attempt.verdict = EMailVerdict::kUnreachable;
    attempt.detail = std::strerror(socket.LastError());
    return attempt;
  }

  CSmtpSession session(socket, verbose, timeouts, stop, listener);
  // Ends the dialogue at a negative reply, which decides the verdict; false at a stop too.
  const auto passes = [&](const CReply& reply, bool toRecipient = false) {
    if (stopped()) return false;
    if (reply.positive) return true;
    attempt.verdict = NegativeVerdict(reply.deciding, toRecipient);
    attempt.detail = ReplyDetail(reply);
    return false;
  };
  if (passes(session.ReadReply()) &&
      passes(session.Exchange(std::string("HELO ") + kHeloName + "\r\n"))) {
    if (useVrfy) {
      CReply vrfy = session.Exchange("VRFY " + emailAddress + "\r\n");
      if (!vrfy.positive && !stopped()) vrfy = session.Exchange("VRFY " + user + "\r\n");
      attempt.vrfyPassed = vrfy.positive && !stopped();
      if (attempt.vrfyPassed) {
        Append(listener, FormatString(ids::kVrfyPassed, {emailAddress}));
      }
    }
    if (!stopped() && passes(session.Exchange("MAIL FROM:<" + emailAddress + ">\r\n"))) {
      const CReply rcpt = session.Exchange("RCPT TO:<" + emailAddress + ">\r\n");
      if (passes(rcpt, true)) {
        attempt.verdict = EMailVerdict::kDeliverable;
        attempt.detail = rcpt.deciding;
        Append(listener, FormatString(ids::kRcptPassed, {emailAddress}));
      }
    }
  }
  if (stopped()) return attempt;
  // QUIT is answered by one line; a negative one (the server gone, say) ends the whole run.
  const bool sent = session.Send("QUIT\r\n");
  const CReplyLine bye = sent ? session.ReadLine() : CReplyLine{};
  if (!IsPositiveReply(bye.text) || stop.IsStopped()) attempt.endsRun = true;
  return attempt;
}

CVerdict DecideVerdict(const CVerdictInput& input) {
  if (input.dnsFailed) return {EMailVerdict::kNoDnsAnswer, {}};
  const auto decided = [&](size_t i) {
    const std::string server = i < input.servers.size() ? input.servers[i] : std::string();
    return CVerdict{input.attempts[i].verdict, server + ": " + input.attempts[i].detail};
  };
  for (size_t i = 0; i < input.attempts.size(); ++i) {
    const EMailVerdict verdict = input.attempts[i].verdict;
    if (verdict == EMailVerdict::kDeliverable || verdict == EMailVerdict::kRejected) {
      return decided(i);
    }
  }
  if (input.stopped) return {EMailVerdict::kStopped, {}};
  for (const EMailVerdict wanted : {EMailVerdict::kTemporarilyRefused, EMailVerdict::kRefusedEarly,
                                    EMailVerdict::kUnreachable, EMailVerdict::kMisconfigured}) {
    for (size_t i = 0; i < input.attempts.size(); ++i) {
      if (input.attempts[i].verdict == wanted) return decided(i);
    }
  }
  return {EMailVerdict::kNoMailServer, {}};
}

CMailHostCache::CMailHostCache(CStopSignal& stop, const CHostNameCacheOptions& options,
                               std::string server, IRunListener& listener)
    : CHostNameCache(stop, options),
      m_runStop(stop),
      m_server(std::move(server)),
      m_listener(listener) {}

bool CMailHostCache::ConfigureResolver(CDnsResolver& resolver) {
  // The run's server (a dotted address by now) answers alone, as the report says.
  if (!m_server.empty()) resolver.UseServerAlone(m_server);
  return true;
}

void CMailHostCache::ReportProgress(const std::string& text) { Append(m_listener, text + "\r\n"); }

bool CMailHostCache::IsCancelled() { return m_runStop.IsStopped(); }

CEmailParts SplitEmailAddress(const std::string& typed, const std::string& userField) {
  CEmailParts parts;
  std::string host = typed;
  if (NormalizeHostInput(host, &parts.user)) parts.domain = TrimBlanks(host);
  parts.user = TrimBlanks(WithoutScheme(parts.user));
  if (parts.user.empty()) parts.user = TrimBlanks(userField);
  if (parts.user.empty()) {
    const std::string text = TrimBlanks(typed);
    if (const size_t at = text.find('@'); at != std::string::npos) {
      parts.user = TrimBlanks(WithoutScheme(text.substr(0, at)));
    }
  }
  parts.address = parts.user;
  if (!parts.domain.empty()) parts.address += "@" + parts.domain;
  return parts;
}

const CToolIdentity CEmailVerifyTool::kIdentity{
    ids::kCaptionEmailVerify, ids::kCommandEmailVerify, "EMailVerify", "email",
    "asks a domain's mail servers (SMTP, TCP 25) whether they take an address"};

namespace {
// The server the report names when none is given: the one a lookup would use.
std::string FirstNameServer() { return CDnsResolver().CurrentServer(); }
}  // namespace

std::vector<CInputField<CEmailVerifyTool::Input>> CEmailVerifyTool::Inputs() {
  return {
      {{"ADDRESS", "5018.domain", nullptr,
        "user@domain, \"Name <user@domain>\", mailto:user@domain, or a domain with --user"},
       &Input::address},
      {{"USER", "5018.user", "user", "user part, when ADDRESS names none"}, &Input::user},
      {{"SERVER", "5018.1076", "server",
        "DNS server asked alone for every lookup (default: the first in /etc/resolv.conf)", false,
        FirstNameServer},
       &Input::server},
      {{"DOMAIN", "5018.domain", nullptr, "", true}, &Input::domain},
  };
}

std::vector<CSettingField<CEmailVerifyTool::Settings>> CEmailVerifyTool::SettingFields() {
  return {{{"Verbose", ESettingKind::kFlag, ESettingControl::kCheckBox, "1098", 0, 0, 1,
            "5018.1098", nullptr, "show the mail exchangers, every command and every reply"},
           &Settings::verbose},
          {{.name = "UseVrfy",
            .kind = ESettingKind::kFlag,
            .control = ESettingControl::kCheckBox,
            .controlId = "1051",
            .defaultValue = 0,
            .minimum = 0,
            .maximum = 1,
            .labelKey = "5018.1051",
            .help = "ask VRFY with the address, then with the user alone, before MAIL FROM",
            .option = "vrfy"},
           &Settings::useVrfy}};
}

std::vector<std::string> CEmailVerifyTool::Columns() { return {}; }
std::vector<CReadoutDeclaration> CEmailVerifyTool::Readouts() { return {}; }

std::string CEmailVerifyTool::InputProblem(const Input& input) {
  const struct {
    const std::string& text;
    const char* field;
  } fields[] = {
      {input.address, "5018.domain"}, {input.user, "5018.user"}, {input.server, "5018.1076"}};
  for (const auto& [text, field] : fields) {
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte == 0x7F;
    });
    if (control) {
      std::string label = UiText(field);
      if (label.ends_with(":")) label.pop_back();
      return FormatMessageText(UiText("5018.control"), std::vector<std::string>{label});
    }
  }
  return {};
}

CResult CEmailVerifyTool::Check(Input& input, const Settings& /*settings*/) {
  if (std::string problem = InputProblem(input); !problem.empty()) {
    return CResult::FailedWithText(std::move(problem));
  }
  const CEmailParts parts = SplitEmailAddress(input.address, input.user);
  input.server = TrimBlanks(input.server);
  if (parts.user.empty() && parts.domain.empty()) return CResult::Failed(0);
  input.address = parts.address;
  input.user = parts.user;
  input.domain = parts.domain;
  return CResult::Ok();
}

CResult CEmailVerifyTool::Run(const Input& input, const Settings& settings, Services& services,
                              const CStopSignal& stop, IRunListener& listener) {
  CVerdictInput verdict;
  std::string server = input.server;  // the one asked, once known
  const auto finish = [&](CResult result) {
    verdict.stopped = stop.IsStopped();
    const CVerdict decided = DecideVerdict(verdict);
    const EReadoutColor color =
        decided.verdict == EMailVerdict::kDeliverable          ? EReadoutColor::kGreen
        : decided.verdict == EMailVerdict::kRejected           ? EReadoutColor::kRed
        : decided.verdict == EMailVerdict::kTemporarilyRefused ? EReadoutColor::kYellow
                                                               : EReadoutColor::kDefault;
    listener.OnReadout(kVerdictReadout, VerdictWord(decided.verdict), color);
    if (!decided.detail.empty()) {
      listener.OnReadout(kVerdictDetailReadout, decided.detail, EReadoutColor::kDefault);
    }
    if (!server.empty()) listener.OnReadout(kDnsServerReadout, server, EReadoutColor::kDefault);
    return stop.IsStopped() ? CResult::Stopped() : result;
  };
  // The stop comes first so a stopped run sends nothing at all.
  if (stop.IsStopped()) return finish(CResult::Stopped());
  Append(listener, FormatString(ids::kVerifyingAddress, {input.address}));

  const CHostNameCacheOptions& dns = services.dns;
  CDnsResolver resolver(services.stop, dns.resolvConf, dns.hosts, dns.budget);
  // One server answers every lookup of the run: the typed one, else the system's first (the
  // built-in one when the system names none). A server that cannot be used is asked nothing,
  // nor is another in its place.
  if (server.empty()) {
    server = resolver.Servers().empty() ? resolver.CurrentServer() : resolver.Servers().front();
  }
  if (resolver.UseServerAlone(server) != 1 || resolver.QueryAny(input.domain, kTypeMx) != 1 ||
      !resolver.Message().IsHeld()) {
    if (stop.IsStopped()) return finish(CResult::Stopped());
    Append(listener, LoadString(ids::kDnsServerNotAnswering));
    verdict.dnsFailed = true;
    return finish(CResult::Failed(0));
  }
  const CDnsMessage& message = resolver.Message();
  struct CListed {
    uint32_t preference;
    std::string exchange;
  };
  std::vector<CListed> listed;  // the MX records among the answers (aliases are none)
  CDnsRecordView record;
  for (uint32_t i = 0;
       i < message.Count(kAnswerSection) && message.ReadRecord(kAnswerSection, i, record) == 1;
       ++i) {
    CListed mx{};
    if (record.type != kTypeMx || message.ReadMx(record, mx.preference, mx.exchange) != 1) continue;
    listed.push_back(std::move(mx));
  }

  CMailHostCache cache(services.stop, dns, resolver.CurrentServer(), listener);
  if (listed.empty()) {
    // No exchanger: the domain's own address takes its mail (RFC 5321 5.1).
    if (!cache.LookupHost(input.domain)) {
      if (stop.IsStopped()) return finish(CResult::Stopped());
      Append(listener, FormatString(ids::kNoMxRecords, {input.domain}));
      return finish(CResult::Ok());
    }
    Append(listener,
           FormatMessageText(UiText("5018.implicitmx"), std::vector<std::string>{input.domain}));
  } else {
    Append(listener,
           FormatString(ids::kMailServersFound, {std::to_string(listed.size()), input.domain}));
    if (settings.verbose) {
      for (const CListed& mx : listed) {
        Append(listener,
               FormatString(ids::kMailHostListed, {mx.exchange, std::to_string(mx.preference)}));
      }
    }
    Append(listener, "\r\n");
  }

  // Every address of every exchanger in turn, as a sending server goes, until one answers
  // RCPT TO for good.
  CMailServerCursor cursor(kMaxMailHosts);
  bool vrfyPassed = false;
  for (int number = 1; cursor.IsValid(); ++number) {
    if (vrfyPassed || stop.IsStopped()) break;
    Append(listener, FormatString(ids::kVerificationStart, {std::to_string(number)}));
    const std::optional<sockaddr_in> address = cache.NextMailServer(input.domain, cursor);
    if (!address) {
      if (!stop.IsStopped()) {
        Append(listener, FormatString(ids::kNoMailServerRecords, {input.domain}));
      }
      break;
    }
    verdict.servers.push_back(ServerText(cursor.hostName, address->sin_addr));
    if (!IsRoutableMailAddress(address->sin_addr)) {
      // Mail sent there by anyone would stay on the sender's own machine: nothing to ask.
      const std::string dotted = AddressToText(address->sin_addr);
      Append(listener, FormatMessageText(UiText("5018.unroutable"),
                                         std::vector<std::string>{cursor.hostName, dotted}));
      verdict.attempts.push_back(
          {EMailVerdict::kMisconfigured, UiText("5018.unroutabledetail"), false, false});
      continue;
    }
    const CSmtpAttempt attempt =
        VerifyAtServer(*address, cursor.hostName, input.address, input.user, settings.verbose,
                       settings.useVrfy, services.timeouts, stop, listener);
    verdict.attempts.push_back(attempt);
    vrfyPassed = attempt.vrfyPassed;
    if (attempt.endsRun || attempt.verdict == EMailVerdict::kDeliverable ||
        attempt.verdict == EMailVerdict::kRejected) {
      break;
    }
  }
  return finish(CResult::Ok());
}

std::string CEmailVerifyTool::Report(const Input& input, const Settings& /*settings*/,
                                     const CRunOutput& output) {
  return LoadString(ids::kCaptionEmailVerify) + "\r\n" + UiText("5018.1076") + " " +
         output.Readout(kDnsServerReadout, input.server) + "\r\n\r\n" + output.text;
}

std::string CEmailVerifyTool::CommandLineSummary(const CRunOutput& output) {
  const std::string word = output.Readout(kVerdictReadout, {});
  if (word.empty()) return {};
  const std::string detail = output.Readout(kVerdictDetailReadout, {});
  return FormatMessageText(UiText("5018.verdict"), std::vector<std::string>{word}) +
         (detail.empty() ? std::string() : " (" + detail + ")");
}

const CToolDescriptor& EmailVerifyTool() { return DescriptorOf<CEmailVerifyTool>(); }
