#include "IcmpRuns.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <limits>
#include <optional>
#include <tuple>

#include "core/AddressRange.h"
#include "core/BusyFlag.h"
#include "core/HostInput.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "net/HostNames.h"
#include "net/HostResolver.h"
#include "net/IcmpEcho.h"
#include "net/IcmpPacket.h"
#include "net/IpAddress.h"
#include "core/OpenFileLimit.h"
#include "core/OrderedProbes.h"
#include "tools/ScanRange.h"

namespace {

constexpr uint8_t kPingTtl = 255;
constexpr uint32_t kHighestHop = 255;  // the hop number is the one-byte time to live
CBusyFlag g_pingBusy;
CBusyFlag g_traceBusy;
CBusyFlag g_pingScanBusy;

// "%3d ms": the read-outs.
std::string Milliseconds(uint64_t value) { return PadNumber(value, 3) + " ms"; }

// " %3d ms": a response-time cell of the lists.
std::string TimeCell(uint64_t value) { return " " + Milliseconds(value); }

// The echo service for one run: opened once, closed on every way out, and every request
// carrying the same data (packet size bytes of 0xFF, the size a 16-bit quantity) and
// time-out.
class CEchoSession {
 public:
  CEchoSession(IIcmpEcho& icmp, uint32_t packetSize, uint32_t timeoutSeconds)
      : m_icmp(icmp),
        m_data(static_cast<uint16_t>(packetSize), 0xFF),
        m_timeoutMs(static_cast<uint32_t>(std::min<uint64_t>(
            uint64_t{timeoutSeconds} * 1000, std::numeric_limits<uint32_t>::max()))) {}
  ~CEchoSession() {
    if (m_open) m_icmp.Close();
  }
  CEchoSession(const CEchoSession&) = delete;
  CEchoSession& operator=(const CEchoSession&) = delete;

  // False, with the service's reason in `failure`, when no socket of `family` could be had.
  bool Open(sa_family_t family, CResult& failure) {
    m_open = m_icmp.Open(family) == 1;
    if (!m_open) failure = CResult::FailedWithText(m_icmp.OpenFailureText());
    return m_open;
  }

  // True when an answer arrived: an echo reply, whoever sent it, or a router's error about
  // the request (see reply.icmpType).
  bool Send(const CIpAddress& destination, uint8_t ttl, CEchoReply& reply) {
    return m_icmp.SendEcho(destination, m_data.data(), static_cast<uint16_t>(m_data.size()), ttl,
                           reply, m_timeoutMs) == 1;
  }

 private:
  IIcmpEcho& m_icmp;
  std::vector<uint8_t> m_data;
  uint32_t m_timeoutMs;
  bool m_open = false;
};

// What ping and ping scan count as a reply: an echo reply. A router's "unreachable" or
// "time exceeded" says the request went unanswered.
bool EchoReplied(CEchoSession& echo, const CIpAddress& destination, CEchoReply& reply) {
  return echo.Send(destination, kPingTtl, reply) && reply.icmpType == icmp::kEchoReply;
}

std::chrono::milliseconds Pause(uint32_t delay) { return std::chrono::milliseconds(delay); }

// "%s %d \r\n": a setting line of the reports.
std::string SettingLine(const std::string& label, uint32_t value) {
  return label + " " + PadNumber(value) + " \r\n";
}

// The five read-outs of a ping or ping scan report, TAB between them.
std::string ReadoutLine(unsigned templateId, const CRunOutput& output) {
  const CPingReadouts cleared = CPingStatistics::ClearedReadouts();
  const auto item = [&](const char* control, const char* name, const std::string& fallback) {
    return PageLabel(templateId, control) + " " + output.Readout(name, fallback);
  };
  return item("1069", kReadoutMaximum, cleared.maximum) + "\t" +
         item("1070", kReadoutMinimum, cleared.minimum) + "\t" +
         item("1071", kReadoutAverage, cleared.average) + "\t" +
         item("1072", kReadoutLoss, cleared.loss) + "\t" +
         item("1073", kReadoutLostCount, cleared.lostCount) + "\r\n\r\n";
}

// The echo settings every ICMP tool has, with their page controls and labels.
template <class TSettings>
std::vector<CSettingField<TSettings>> EchoSettingFields(unsigned templateId, const char* delayId,
                                                        uint32_t minimumDelay,
                                                        const char* delayHelp) {
  const std::string page = std::to_string(templateId) + ".";
  return {
      {{"NSLookup", ESettingKind::kFlag, ESettingControl::kCheckBox, "1028", 0, 0, 1, page + "1028",
        nullptr, "look up the names of the addresses"},
       &TSettings::nsLookup},
      {{"PacketSize", ESettingKind::kNumber, ESettingControl::kNumberField, "1007", 32, 0, 4096,
        page + "1067", "BYTES", "echo data size"},
       &TSettings::packetSize},
      {{"Delay", ESettingKind::kNumber, ESettingControl::kNumberField, delayId, 1000, minimumDelay,
        32000, page + "1066", "MS", delayHelp},
       &TSettings::delay},
      {{"Timeout", ESettingKind::kNumber, ESettingControl::kNumberField, "1001", 10, 0, 360,
        page + "1065", "SECONDS", "reply time-out"},
       &TSettings::timeout},
  };
}

// The family -4 or -6 asks for.
EAddressFamily FamilyOf(bool ipv4, bool ipv6) {
  if (ipv4) return EAddressFamily::kIPv4;
  return ipv6 ? EAddressFamily::kIPv6 : EAddressFamily::kAny;
}

// What ping and trace route do first: the host's address (an IPv6 address as typed, anything
// else through the resolver) and an echo service open for its family; nullopt with the
// reason in `failure` when either cannot be had or a stop came.
std::optional<CIpAddress> ReachHost(const std::string& host, EAddressFamily family,
                                    CIcmpServices& services, const CStopSignal& stop,
                                    CEchoSession& echo, CResult& failure) {
  failure = CResult::Failed(ids::kHostUnresolved, host);
  std::string problem;
  std::optional<CIpAddress> address = ParseIpv6Host(host, problem);
  if (!address && problem.empty()) {
    address = services.names.ResolveAddress(host, family, &stop);
  }
  if (!address) {
    if (!problem.empty()) failure = CResult::FailedWithText(problem);
    if (stop.IsStopped()) failure = CResult::Stopped();
    return std::nullopt;
  }
  if (stop.IsStopped()) {
    failure = CResult::Stopped();
    return std::nullopt;
  }
  if (!echo.Open(address->family, failure)) return std::nullopt;
  return address;
}

// The host of a ping or trace: 139 when empty or blank; an IPv6 address that cannot be used
// as typed, or an address of the family -4 or -6 rules out, with the reason.
CResult CheckHost(std::string& host, bool ipv4, bool ipv6) {
  if (!NormalizeHostInput(host)) return CResult::Failed(ids::kServerMissing);
  std::string problem;
  const bool isIpv6 = ParseIpv6Host(host, problem).has_value();
  if (!problem.empty()) return CResult::FailedWithText(problem);
  in_addr dotted{};
  const bool isIpv4 = inet_pton(AF_INET, host.c_str(), &dotted) == 1;
  if ((ipv4 && isIpv6) || (ipv6 && isIpv4)) {
    const std::string args[] = {host, ipv4 ? "IPv4" : "IPv6"};
    return CResult::FailedWithText(FormatMessageText(UiText("icmp.familyMismatch"), args));
  }
  return CResult::Ok();
}

// -4 and -6, the command line's choice of a name's family; the page asks for neither.
template <class TSettings>
void AddFamilyFields(std::vector<CSettingField<TSettings>>& fields) {
  for (const auto& [name, option, letter, member, help] :
       {std::tuple{"IPv4", "ipv4", '4', &TSettings::ipv4, "use the host's IPv4 address only"},
        std::tuple{"IPv6", "ipv6", '6', &TSettings::ipv6,
                   "use the host's IPv6 address only (ICMPv6)"}}) {
    fields.push_back({{.name = name,
                       .kind = ESettingKind::kFlag,
                       .control = ESettingControl::kNone,
                       .controlId = "",
                       .defaultValue = 0,
                       .help = help,
                       .option = option,
                       .shortOption = letter},
                      member});
  }
}

std::string FamilyUsageProblem(bool ipv4, bool ipv6) {
  return ipv4 && ipv6 ? "-4 and -6 exclude each other" : "";
}

}  // namespace

void CPingStatistics::Add(bool replied, uint32_t roundTripMs) {
  ++m_sent;
  if (replied) {
    m_maximum = std::max(m_maximum, roundTripMs);
    m_minimum = std::min(m_minimum, roundTripMs);
    m_sum += roundTripMs;
  } else {
    ++m_lost;
    m_lostPercentSum += 100;
  }
}

CPingReadouts CPingStatistics::Readouts() const {
  if (m_sent == 0) return ClearedReadouts();
  // The average divides by every request sent, lost ones included.
  return {Milliseconds(m_maximum),
          Milliseconds(m_minimum),
          Milliseconds(m_sum / m_sent),
          PadNumber(m_lostPercentSum / m_sent, 2) + " %",
          PadNumber(m_lost),
          m_lostPercentSum != 0};
}

CPingReadouts CPingStatistics::ClearedReadouts() {
  return {"0 ms", "0 ms", "0 ms", "0 %", "0", false};
}

void ReportReadouts(IRunListener& listener, const CPingReadouts& readouts) {
  const EReadoutColor loss = readouts.lossRed ? EReadoutColor::kRed : EReadoutColor::kGreen;
  listener.OnReadout(kReadoutMaximum, readouts.maximum, EReadoutColor::kYellow);
  listener.OnReadout(kReadoutMinimum, readouts.minimum, EReadoutColor::kYellow);
  listener.OnReadout(kReadoutAverage, readouts.average, EReadoutColor::kYellow);
  listener.OnReadout(kReadoutLoss, readouts.loss, loss);
  listener.OnReadout(kReadoutLostCount, readouts.lostCount, loss);
}

struct CSystemIcmpServices::CState {
  explicit CState(CStopSignal& signal) : stop(&signal), icmp(EIcmpSocketKind::Automatic, &signal) {}
  CStopSignal* stop;
  CIcmpEcho icmp;
  CSystemHostNames names;
};

CSystemIcmpServices::CSystemIcmpServices(CStopSignal& stop)
    : m_state(std::make_unique<CState>(stop)) {}
CSystemIcmpServices::~CSystemIcmpServices() = default;
CIcmpServices CSystemIcmpServices::Get() {
  CStopSignal* stop = m_state->stop;
  return {m_state->icmp, m_state->names, [stop]() -> std::unique_ptr<IIcmpEcho> {
            return std::make_unique<CIcmpEcho>(EIcmpSocketKind::Automatic, stop);
          }};
}

namespace {

std::vector<std::string> PingColumnHeadings() {
  return {LoadString(ids::kColumnOrdinal), LoadString(ids::kColumnAddress),
          LoadString(ids::kColumnHostName), LoadString(ids::kColumnResponseTime)};
}

// The read-outs of the ping and ping scan pages, keyed by the page's label ids.
std::vector<CReadoutDeclaration> PingReadoutDeclarations(unsigned templateId) {
  const std::string page = std::to_string(templateId) + ".";
  const CPingReadouts cleared = CPingStatistics::ClearedReadouts();
  return {{kReadoutMaximum, page + "1069", "1019", cleared.maximum, EReadoutColor::kYellow},
          {kReadoutMinimum, page + "1070", "1020", cleared.minimum, EReadoutColor::kYellow},
          {kReadoutAverage, page + "1071", "1023", cleared.average, EReadoutColor::kYellow},
          {kReadoutLoss, page + "1072", "1022", cleared.loss, EReadoutColor::kGreen},
          {kReadoutLostCount, page + "1073", "1024", cleared.lostCount, EReadoutColor::kGreen}};
}

// "%s %d \r\n" lines of the echo settings: time-out, delay, packet size.
template <class TSettings>
std::string EchoSettingLines(unsigned templateId, const TSettings& s) {
  return SettingLine(PageLabel(templateId, "1065"), s.timeout) +
         SettingLine(PageLabel(templateId, "1066"), s.delay) +
         SettingLine(PageLabel(templateId, "1067"), s.packetSize);
}

}  // namespace

// --- ping -------------------------------------------------------------------------------

const CToolIdentity CPingTool::kIdentity{
    ids::kCaptionPing, ids::kCommandPing, "Ping", "ping",
    "sends ICMP echo requests to a host and shows the round-trip times"};

std::vector<CInputField<CPingTool::Input>> CPingTool::Inputs() {
  return {{{.name = "HOST",
            .labelKey = "5001.1064",
            .help = "host name, IPv4 or IPv6 address (fe80::1%eth0 with its interface); a web "
                    "address or user@host stands for its host",
            .required = true},
           &Input::host}};
}

std::vector<CSettingField<CPingTool::Settings>> CPingTool::SettingFields() {
  auto fields =
      EchoSettingFields<Settings>(kIdentity.templateId, "1004", 1, "pause after each request");
  fields.insert(fields.begin() + 1,
                {{"NumPings", ESettingKind::kNumber, ESettingControl::kNumberField, "1003", 5, 0,
                  999, "5001.1068", "COUNT", "requests to send"},
                 &Settings::numPings});
  fields.push_back({{"Endless", ESettingKind::kFlag, ESettingControl::kToggleButton, "1038", 0, 0,
                     1, "5001.1038", nullptr, "ping until stopped (Ctrl-C)"},
                    &Settings::endless});
  AddFamilyFields(fields);
  return fields;
}

std::string CPingTool::UsageProblem(const std::vector<bool>& /*given*/, const Settings& settings) {
  return FamilyUsageProblem(settings.ipv4, settings.ipv6);
}

std::vector<std::string> CPingTool::Columns() { return PingColumnHeadings(); }

std::vector<CReadoutDeclaration> CPingTool::Readouts() {
  return PingReadoutDeclarations(kIdentity.templateId);
}

CResult CPingTool::Check(Input& input, const Settings& settings) {
  return CheckHost(input.host, settings.ipv4, settings.ipv6);
}

CResult CPingTool::Run(const Input& input, const Settings& settings, Services& services,
                       const CStopSignal& stop, IRunListener& listener) {
  const CBusyFlag::CGuard busy(g_pingBusy);
  if (!busy || stop.IsStopped()) return Ended(stop);
  CEchoSession echo(services.icmp, settings.packetSize, settings.timeout);
  CResult failure;
  const std::optional<CIpAddress> destination = ReachHost(
      input.host, FamilyOf(settings.ipv4, settings.ipv6), services, stop, echo, failure);
  if (!destination) return failure;

  CPingStatistics statistics;
  std::optional<std::string> name;  // looked up on the first reply, kept for the whole run
  for (uint64_t n = 0; settings.endless || n < settings.numPings; ++n) {
    if (stop.IsStopped()) break;
    CEchoReply reply;
    const bool replied = EchoReplied(echo, *destination, reply);
    if (stop.IsStopped()) break;
    statistics.Add(replied, reply.roundTripMs);
    ReportReadouts(listener, statistics.Readouts());

    std::vector<std::string> row{Ordinal(n + 1), "", "", ""};
    if (replied) {
      if (settings.nsLookup && !name) name = NameCell(services.names, reply.address, stop);
      row[1] = AddressToText(reply.address);
      row[2] = name.value_or("");
      row[3] = TimeCell(reply.roundTripMs);
    } else {
      row[1] = LoadString(ids::kNoReply);
    }
    listener.OnRow(row);
    if (stop.WaitFor(Pause(settings.delay))) break;
  }
  return Ended(stop);
}

std::string CPingTool::Report(const Input& input, const Settings& settings,
                              const CRunOutput& output) {
  return LoadString(ids::kCaptionPing) + "\r\n" + PageLabel(kIdentity.templateId, "1064") + " " +
         input.host + "\r\n" + EchoSettingLines(kIdentity.templateId, settings) +
         ReadoutLine(kIdentity.templateId, output) + ListToText(Columns(), output.rows);
}

// --- trace route ------------------------------------------------------------------------

const CToolIdentity CTraceRouteTool::kIdentity{
    ids::kCaptionTraceRoute, ids::kCommandTraceRoute, "TraceRoute", "trace",
    "lists the routers on the way to a host (ICMP echo with a growing time to live)"};

std::vector<CInputField<CTraceRouteTool::Input>> CTraceRouteTool::Inputs() {
  return {{{.name = "HOST",
            .labelKey = "5002.1064",
            .help = "host name, IPv4 or IPv6 address (fe80::1%eth0 with its interface); a web "
                    "address or user@host stands for its host",
            .required = true},
           &Input::host}};
}

std::vector<CSettingField<CTraceRouteTool::Settings>> CTraceRouteTool::SettingFields() {
  auto fields = EchoSettingFields<Settings>(kIdentity.templateId, "1006", 0, "pause between hops");
  fields.push_back({{"MaxHops", ESettingKind::kNumber, ESettingControl::kNumberField, "1003", 30, 0,
                     999, "5002.1074", "COUNT", "highest time to live; 255 at most is tried"},
                    &Settings::maxHops});
  AddFamilyFields(fields);
  return fields;
}

std::string CTraceRouteTool::UsageProblem(const std::vector<bool>& /*given*/,
                                          const Settings& settings) {
  return FamilyUsageProblem(settings.ipv4, settings.ipv6);
}

std::vector<std::string> CTraceRouteTool::Columns() { return PingColumnHeadings(); }

std::vector<CReadoutDeclaration> CTraceRouteTool::Readouts() { return {}; }

CResult CTraceRouteTool::Check(Input& input, const Settings& settings) {
  return CheckHost(input.host, settings.ipv4, settings.ipv6);
}

CResult CTraceRouteTool::Run(const Input& input, const Settings& settings, Services& services,
                             const CStopSignal& stop, IRunListener& listener) {
  const CBusyFlag::CGuard busy(g_traceBusy);
  if (!busy) return Ended(stop);
  CEchoSession echo(services.icmp, settings.packetSize, settings.timeout);
  CResult failure;
  const std::optional<CIpAddress> destination = ReachHost(
      input.host, FamilyOf(settings.ipv4, settings.ipv6), services, stop, echo, failure);
  if (!destination) return failure;

  const uint32_t lastHop = std::min(settings.maxHops, kHighestHop);
  for (uint32_t hop = 1; hop <= lastHop; ++hop) {
    // Between hops, not after the last one: a trace that is over does not wait.
    if (hop > 1 && stop.WaitFor(Pause(settings.delay))) break;
    CEchoReply reply;
    const bool replied = echo.Send(*destination, static_cast<uint8_t>(hop), reply);

    // A hop cut short by a stop is still listed, as unanswered.
    std::vector<std::string> row{Ordinal(hop), "", "", ""};
    if (replied) {
      row[1] = AddressToText(reply.address);
      if (settings.nsLookup) row[2] = NameCell(services.names, reply.address, stop);
      row[3] = TimeCell(reply.roundTripMs);
    } else {
      row[2] = LoadString(ids::kNoReply);
    }
    listener.OnRow(row);
    if (replied && reply.address.SameHost(*destination)) break;
    // An unreachable answer is the end of the path, whoever sends it.
    if (replied && reply.icmpType == icmp::kUnreachable) break;
    if (stop.IsStopped()) break;
  }
  return Ended(stop);
}

std::string CTraceRouteTool::Report(const Input& input, const Settings& settings,
                                    const CRunOutput& output) {
  return LoadString(ids::kCaptionTraceRoute) + "\r\n" + PageLabel(kIdentity.templateId, "1064") + " " +
         input.host + "\r\n" + EchoSettingLines(kIdentity.templateId, settings) +
         SettingLine(PageLabel(kIdentity.templateId, "1074"), settings.maxHops) +
         ListToText(Columns(), output.rows);
}

// --- ping scan --------------------------------------------------------------------------

const CToolIdentity CPingScanTool::kIdentity{
    ids::kCaptionPingScan, ids::kCommandPingScan, "PingScan", "pingscan",
    "sends one ICMP echo request to every address from START to END"};

std::vector<CInputField<CPingScanTool::Input>> CPingScanTool::Inputs() {
  return {{{.name = "START",
            .labelKey = "5016.1064",
            .help = "first host name or IPv4 address",
            .required = true},
           &Input::start},
          {{"END", "5016.end", nullptr, "last host (default: START alone)"}, &Input::end}};
}

std::vector<CSettingField<CPingScanTool::Settings>> CPingScanTool::SettingFields() {
  auto fields = EchoSettingFields<Settings>(kIdentity.templateId, "1004", 0,
                                            "pause after each request (of each probe in flight)");
  fields.push_back(ParallelProbesField(&Settings::parallelProbes));
  return fields;
}

std::vector<std::string> CPingScanTool::Columns() {
  std::vector<std::string> columns = PingColumnHeadings();
  columns.push_back(LoadString(ids::kColumnReplyAddress));
  return columns;
}

std::vector<CReadoutDeclaration> CPingScanTool::Readouts() {
  return PingReadoutDeclarations(kIdentity.templateId);
}

CResult CPingScanTool::Check(Input& input, const Settings& /*settings*/) {
  if (input.end.empty()) input.end = input.start;
  if (input.start.empty()) return CResult::Failed(ids::kServerMissing, "START");
  if (!NormalizeHostInput(input.start)) return CResult::Failed(ids::kHostInvalid, "START");
  if (!NormalizeHostInput(input.end)) return CResult::Failed(ids::kHostInvalid, "END");
  // An IPv6 range would be a sweep of up to 2^128 addresses, and a single /64 link already
  // holds 2^64: IPv6 hosts are found by asking (ff02::1, neighbour tables), not by sweeping.
  for (const std::string* host : {&input.start, &input.end}) {
    if (LooksLikeIpv6(*host)) {
      const std::string args[] = {*host};
      return CResult::FailedWithText(FormatMessageText(UiText("pingscan.ipv6"), args));
    }
  }
  return CResult::Ok();
}

CResult CPingScanTool::Run(const Input& input, const Settings& settings, Services& services,
                           const CStopSignal& stop, IRunListener& listener) {
  const CBusyFlag::CGuard busy(g_pingScanBusy);
  if (!busy || stop.IsStopped()) return Ended(stop);
  CResult failure;
  const std::optional<CAddressRange> range =
      ResolveScanRange(services.names, input.start, input.end, stop, listener, failure);
  if (!range) return failure;

  // One echo session per probe in flight: the run's service, then new ones as far as the
  // system gives sockets (at least the first must open).
  const uint64_t wanted = std::min<uint64_t>(ProbesWithinDescriptorLimit(settings.parallelProbes), range->Count());
  std::vector<std::unique_ptr<IIcmpEcho>> extraServices;
  std::vector<std::unique_ptr<CEchoSession>> sessions;
  sessions.push_back(
      std::make_unique<CEchoSession>(services.icmp, settings.packetSize, settings.timeout));
  if (!sessions.front()->Open(AF_INET, failure)) return failure;
  while (sessions.size() < wanted && services.makeEcho) {
    extraServices.push_back(services.makeEcho());
    auto session =
        std::make_unique<CEchoSession>(*extraServices.back(), settings.packetSize, settings.timeout);
    CResult ignored;
    if (!session->Open(AF_INET, ignored)) break;
    sessions.push_back(std::move(session));
  }

  struct CProbe {
    bool replied = false;
    CEchoReply reply;
    std::string name;
  };
  CPingStatistics statistics;
  RunProbesInOrder<CProbe>(
      range->Count(), static_cast<unsigned>(sessions.size()), stop,
      [&](uint64_t index, unsigned slot) {
        CProbe probe;
        const in_addr address{htonl(range->At(index))};
        probe.replied = EchoReplied(*sessions[slot], address, probe.reply);
        if (settings.nsLookup && !stop.IsStopped()) {
          probe.name = NameCell(services.names, address, stop);
        }
        return probe;
      },
      [&](uint64_t index, const CProbe& probe) {
        statistics.Add(probe.replied, probe.reply.roundTripMs);
        ReportReadouts(listener, statistics.Readouts());
        listener.OnRow({Ordinal(index + 1), AddressToText(in_addr{htonl(range->At(index))}),
                        probe.name,
                        probe.replied ? TimeCell(probe.reply.roundTripMs) : LoadString(ids::kNoReply),
                        probe.replied ? AddressToText(probe.reply.address) : std::string()});
        return true;
      },
      [](uint64_t /*index*/) {}, Pause(settings.delay));
  return Ended(stop);
}

std::string CPingScanTool::Report(const Input& input, const Settings& settings,
                                  const CRunOutput& output) {
  const unsigned page = kIdentity.templateId;
  return LoadString(ids::kCaptionPingScan) + "\r\n" + PageLabel(page, "1064") + " " + input.start +
         "\r\n" + PageLabel(page, "end") + " " + input.end + "\r\n" + EchoSettingLines(page, settings) +
         ReadoutLine(page, output) + ListToText(Columns(), output.rows);
}

const CToolDescriptor& PingTool() { return DescriptorOf<CPingTool>(); }
const CToolDescriptor& TraceRouteTool() { return DescriptorOf<CTraceRouteTool>(); }
const CToolDescriptor& PingScanTool() { return DescriptorOf<CPingScanTool>(); }
