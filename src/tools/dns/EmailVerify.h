#pragma once
// The e-mail verifier: finds a domain's mail exchangers through the system's DNS client and
// walks an SMTP dialogue with each of them in turn (greeting, HELO, optionally VRFY, MAIL
// FROM, RCPT TO, QUIT), judging every reply by its first digit, with the whole exchange
// appended to the result text as it happens. A verdict for the command line sums it up.

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/HostNameCache.h"
#include "tools/ToolDefinition.h"

class CStopSignal;
class IRunListener;

// The SMTP client names itself so in HELO.
inline constexpr const char* kHeloName = "Morvane";
// A reply line with its CR LF fits in this many bytes; the rest of a longer line is read as
// the next line.
inline constexpr size_t kMaxReplyLine = 254;
// Lines of one multi-line reply taken at most: a server that never ends its reply must not
// keep the run reading.
inline constexpr size_t kMaxReplyLines = 100;
// Mail exchangers one run walks at most, with every address of each.
inline constexpr int kMaxMailHosts = 15;

struct CSmtpTimeouts {
  // What sending servers allow a connect (the usual MTA default; the system's own is two
  // minutes).
  std::chrono::milliseconds connect{std::chrono::seconds(30)};
  // Each reply line, and each command sent.
  std::chrono::milliseconds line{std::chrono::seconds(300)};
};

// What a mail administrator calls the fate of a message to the address.
enum class EMailVerdict {
  kDeliverable,         // a server took RCPT TO
  kRejected,            // a 5xx reply to RCPT TO
  kTemporarilyRefused,  // a 4xx reply (greylisting, a full queue)
  kNoMailServer,        // no mail exchanger, or none that resolves
  kUnreachable,         // no connection, or no SMTP reply worth the name
  kNoDnsAnswer,         // the MX query got no response
  kStopped,             // stopped before any server decided
  kRefusedEarly,        // a 5xx reply to the greeting, HELO or MAIL FROM: nothing about the user
  kMisconfigured,       // the exchanger's address cannot be reached from outside (loopback)
};
// "deliverable", "rejected", ...: the verdict read-out and the command line's word for it.
std::string VerdictWord(EMailVerdict verdict);

// The read-outs the run reports the verdict through; the page shows neither.
inline constexpr const char* kVerdictReadout = "verdict";
// The server and the reply (or the failure) that decided; absent when none did.
inline constexpr const char* kVerdictDetailReadout = "verdict detail";
// The DNS server the run asked (the typed one, else the system's first), for the report.
inline constexpr const char* kDnsServerReadout = "DNS server";

// Whether an exchanger's address can be a mail server for others: not "this network"
// (0.0.0.0/8), loopback (127.0.0.0/8), multicast or the reserved 240.0.0.0/4. Such an
// address in a domain's mail records is a misconfiguration, and connecting to it would
// reach this machine (or nothing).
bool IsRoutableMailAddress(in_addr address);

// How the dialogue with one server ended.
struct CSmtpAttempt {
  EMailVerdict verdict = EMailVerdict::kStopped;
  std::string detail;       // the deciding reply line, or why the connection failed
  bool vrfyPassed = false;  // VRFY answered positively: no further server is asked
  bool endsRun = false;     // the QUIT reply was negative, or a stop came
};

// The dialogue with the mail server `hostName` at `address` about `emailAddress` (and `user`
// for the second VRFY), from the connection message (153) to the QUIT reply; every text goes
// to `listener.OnText` with CR LF line ends, replies and commands only when `verbose`.
CSmtpAttempt VerifyAtServer(const sockaddr_in& address, const std::string& hostName,
                            const std::string& emailAddress, const std::string& user, bool verbose,
                            bool useVrfy, const CSmtpTimeouts& timeouts, const CStopSignal& stop,
                            IRunListener& listener);

// Whether a reply line is positive: its first character is 1, 2 or 3.
bool IsPositiveReply(const std::string& line);

// The run's verdict from its attempts in preference order, as a sending server would reach
// it: the first server that answered RCPT TO (accepted or refused for good) decides;
// without one, a temporary refusal beats a refusal before the recipient, which beats an
// unreachable server, which beats a misconfigured one.
struct CVerdictInput {
  std::vector<CSmtpAttempt> attempts;
  std::vector<std::string> servers;  // "host address" of each attempt
  bool dnsFailed = false;
  bool stopped = false;
};
struct CVerdict {
  EMailVerdict verdict;
  std::string detail;  // "host address: reply"; empty when no server decided
};
CVerdict DecideVerdict(const CVerdictInput& input);

// The host name cache of one verification: host names and mail exchangers from the system's
// DNS client with the page's server, the walk's progress into the result text, and the run's
// stop as its cancel.
class CMailHostCache : public CHostNameCache {
 public:
  CMailHostCache(CStopSignal& stop, const CHostNameCacheOptions& options, std::string server,
                 IRunListener& listener);

 protected:
  bool ConfigureResolver(CDnsResolver& resolver) override;
  void ReportProgress(const std::string& text) override;
  bool IsCancelled() override;

 private:
  const CStopSignal& m_runStop;
  std::string m_server;
  IRunListener& m_listener;
};

// What a run needs besides its inputs: the stop the resolvers and the cache are given (the
// run's own), where they read name servers and hosts, and the dialogue's time-outs.
struct CEmailServices {
  CStopSignal& stop;
  CHostNameCacheOptions dns{};
  CSmtpTimeouts timeouts{};
};
class CSystemEmailServices {
 public:
  explicit CSystemEmailServices(CStopSignal& stop) : m_stop(stop) {}
  CEmailServices Get() { return {m_stop}; }

 private:
  CStopSignal& m_stop;
};

struct CEmailVerifyTool {
  struct Input {
    std::string address;  // as typed; the check makes it user@domain, the history's form
    std::string user;     // the user field, used when the address names none
    std::string server;   // DNS server asked alone; empty: the system's first
    std::string domain;   // taken from the address by the check
  };
  // As wide as the widest setting type: the shared setter's branches for wider fields are
  // compiled for this struct too, and GCC's bounds check objects to a struct of two bytes.
  struct alignas(uint32_t) Settings {
    bool verbose;  // "Verbose": the replies and commands too
    bool useVrfy;  // "UseVrfy"
  };
  using Services = CEmailServices;
  using SystemServices = CSystemEmailServices;

  // Splits the address into user and domain; nothing to do when both are empty. Refuses
  // what InputProblem refuses.
  MORVANE_TOOL_MEMBERS
  // A control character (CR, LF, ...) in the address, the user or the server: such text
  // would be sent to a mail server as commands of its own.
  static std::string InputProblem(const Input& input);
  // "verdict: <word> (<server>: <reply>)", kept out of the report.
  static std::string CommandLineSummary(const CRunOutput& output);
};

// The user and domain of what was typed in the address field and the user field, and the
// address made of them (user@domain, or the user alone without a domain).
struct CEmailParts {
  std::string address;
  std::string user;
  std::string domain;
};
CEmailParts SplitEmailAddress(const std::string& typed, const std::string& userField);

const CToolDescriptor& EmailVerifyTool();
