#include "IcmpRuns.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <limits>
#include <optional>

#include "core/AddressRange.h"
#include "core/BusyFlag.h"
#include "core/StopSignal.h"
#include "core/StringTable.h"
#include "net/HostNames.h"
#include "net/HostResolver.h"
#include "net/IcmpEcho.h"

namespace {

constexpr unsigned kFirstHostUnresolved = 119;
constexpr unsigned kSecondHostUnresolved = 120;
constexpr unsigned kHostUnresolved = 144;
constexpr unsigned kNoReply = 145;
constexpr unsigned kNameUnknown = 146;

constexpr uint8_t kPingTtl = 255;
constexpr uint32_t kHighestHop = 255;  // the hop number is the one-byte time to live

CBusyFlag g_pingBusy;
CBusyFlag g_traceBusy;
CBusyFlag g_pingScanBusy;

// printf's "%<width>d" for the non-negative numbers of the lists, read-outs and reports.
std::string PadNumber(uint64_t value, size_t width = 0) {
  char digits[std::numeric_limits<uint64_t>::digits10 + 1];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  std::string text(std::begin(digits), result.ptr);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// " %3d ms"-style cells and read-outs without the leading blank.
std::string Milliseconds(uint64_t value) { return PadNumber(value, 3) + " ms"; }

// " %d ": the first column of every list.
std::string Ordinal(uint64_t number) { return " " + PadNumber(number) + " "; }

// The address of `host`; when it does not resolve, `failure` goes to the listener unless a
// stop cut the lookup short.
std::optional<in_addr> ResolveOrTell(IHostNames& names, const std::string& host,
                                     const CStopSignal& stop, IIcmpRunListener& listener,
                                     const std::string& failure) {
  std::optional<in_addr> address = names.Resolve(host, &stop);
  if (!address && !stop.IsStopped()) listener.OnMessage(failure);
  return address;
}

// The name of `address`, or "알 수 없음" when the reverse lookup fails.
std::string NameCell(IHostNames& names, in_addr address, const CStopSignal& stop) {
  return names.NameOf(address, &stop).value_or(LoadString(kNameUnknown));
}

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

  // False, with the service's reason told to the listener, when no socket could be had.
  bool Open(IIcmpRunListener& listener) {
    m_open = m_icmp.Open() == 1;
    if (!m_open) listener.OnMessage(m_icmp.OpenFailureText());
    return m_open;
  }

  // True when a reply arrived; any reply the service hands back counts, whoever sent it.
  bool Send(in_addr destination, uint8_t ttl, CEchoReply& reply) {
    return m_icmp.SendEcho(destination, m_data.data(), static_cast<uint16_t>(m_data.size()), ttl,
                           reply, m_timeoutMs) == 1;
  }

 private:
  IIcmpEcho& m_icmp;
  std::vector<uint8_t> m_data;
  uint32_t m_timeoutMs;
  bool m_open = false;
};

std::chrono::milliseconds Pause(uint32_t delay) { return std::chrono::milliseconds(delay); }

// "%s %d \r\n": a setting line of the reports.
std::string SettingLine(const std::string& label, uint32_t value) {
  return label + " " + PadNumber(value) + " \r\n";
}

// The five read-outs of a ping or ping scan report, TAB between them.
template <class TReport>
std::string ReadoutLine(const TReport& r) {
  const CPingReadouts& v = r.readouts;
  return r.maximumLabel + " " + v.maximum + "\t" + r.minimumLabel + " " + v.minimum + "\t" +
         r.averageLabel + " " + v.average + "\t" + r.lossLabel + " " + v.loss + "\t" +
         r.lostCountLabel + " " + v.lostCount + "\r\n\r\n";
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

std::vector<std::string> PingColumns() {
  return {LoadString(140), LoadString(142), LoadString(141), LoadString(143)};
}

std::vector<std::string> TraceColumns() { return PingColumns(); }

std::vector<std::string> PingScanColumns() {
  std::vector<std::string> columns = PingColumns();
  columns.push_back(LoadString(152));
  return columns;
}

void RunPing(const std::string& host, const CPingSettings& settings, IIcmpEcho& icmp,
             IHostNames& names, const CStopSignal& stop, IIcmpRunListener& listener) {
  const CBusyFlag::CGuard busy(g_pingBusy);
  if (!busy || stop.IsStopped()) return;
  const std::optional<in_addr> destination =
      ResolveOrTell(names, host, stop, listener, FormatString(kHostUnresolved, {host}));
  if (!destination || stop.IsStopped()) return;
  CEchoSession echo(icmp, settings.packetSize, settings.timeout);
  if (!echo.Open(listener)) return;

  CPingStatistics statistics;
  std::optional<std::string> name;  // looked up on the first reply, kept for the whole run
  for (uint64_t n = 0; settings.endless || n < settings.numPings; ++n) {
    if (stop.IsStopped()) break;
    CEchoReply reply;
    const bool replied = echo.Send(*destination, kPingTtl, reply);
    if (stop.IsStopped()) break;
    statistics.Add(replied, reply.roundTripMs);
    listener.OnReadouts(statistics.Readouts());

    std::vector<std::string> row{Ordinal(n + 1), "", "", ""};
    if (replied) {
      if (settings.nsLookup && !name) name = NameCell(names, reply.address, stop);
      row[1] = AddressToText(reply.address);
      row[2] = name.value_or("");
      row[3] = Milliseconds(reply.roundTripMs);
    } else {
      row[1] = LoadString(kNoReply);
    }
    listener.OnRow(row);
    if (stop.WaitFor(Pause(settings.delay))) break;
  }
}

void RunTraceRoute(const std::string& host, const CTraceSettings& settings, IIcmpEcho& icmp,
                   IHostNames& names, const CStopSignal& stop, IIcmpRunListener& listener) {
  const CBusyFlag::CGuard busy(g_traceBusy);
  if (!busy) return;
  const std::optional<in_addr> destination =
      ResolveOrTell(names, host, stop, listener, FormatString(kHostUnresolved, {host}));
  if (!destination || stop.IsStopped()) return;
  CEchoSession echo(icmp, settings.packetSize, settings.timeout);
  if (!echo.Open(listener)) return;

  const uint32_t lastHop = std::min(settings.maxHops, kHighestHop);
  for (uint32_t hop = 1; hop <= lastHop; ++hop) {
    // Between hops, not after the last one: a trace that is over does not wait.
    if (hop > 1 && stop.WaitFor(Pause(settings.delay))) return;
    CEchoReply reply;
    const bool replied = echo.Send(*destination, static_cast<uint8_t>(hop), reply);

    // A hop cut short by a stop is still listed, as unanswered.
    std::vector<std::string> row{Ordinal(hop), "", "", ""};
    if (replied) {
      row[1] = AddressToText(reply.address);
      if (settings.nsLookup) row[2] = NameCell(names, reply.address, stop);
      row[3] = Milliseconds(reply.roundTripMs);
    } else {
      row[2] = LoadString(kNoReply);
    }
    listener.OnRow(row);
    if (replied && reply.address.s_addr == destination->s_addr) return;
    if (stop.IsStopped()) return;
  }
}

void RunPingScan(const std::string& startHost, const std::string& endHost,
                 const CPingScanSettings& settings, IIcmpEcho& icmp, IHostNames& names,
                 const CStopSignal& stop, IIcmpRunListener& listener) {
  const CBusyFlag::CGuard busy(g_pingScanBusy);
  if (!busy || stop.IsStopped()) return;
  const std::optional<in_addr> start =
      ResolveOrTell(names, startHost, stop, listener, LoadString(kFirstHostUnresolved));
  if (!start) return;
  std::optional<uint32_t> end;
  if (!endHost.empty()) {
    const std::optional<in_addr> address =
        ResolveOrTell(names, endHost, stop, listener, LoadString(kSecondHostUnresolved));
    if (!address) return;
    end = ntohl(address->s_addr);
  }
  const CAddressRange range(ntohl(start->s_addr), end);
  if (stop.IsStopped()) return;
  CEchoSession echo(icmp, settings.packetSize, settings.timeout);
  if (!echo.Open(listener)) return;

  CPingStatistics statistics;
  uint64_t ordinal = 0;
  for (const uint32_t hostOrder : range) {
    if (stop.IsStopped()) return;
    const in_addr address{htonl(hostOrder)};
    CEchoReply reply;
    const bool replied = echo.Send(address, kPingTtl, reply);
    if (stop.IsStopped()) return;
    statistics.Add(replied, reply.roundTripMs);
    listener.OnReadouts(statistics.Readouts());

    listener.OnRow({Ordinal(++ordinal), AddressToText(address),
                    settings.nsLookup ? NameCell(names, address, stop) : std::string(),
                    replied ? Milliseconds(reply.roundTripMs) : LoadString(kNoReply),
                    replied ? AddressToText(reply.address) : std::string()});
    if (stop.WaitFor(Pause(settings.delay))) return;
  }
}

std::string FormatPingReport(const CPingReport& r) {
  return r.caption + "\r\n" + r.hostLabel + " " + r.host + "\r\n" +
         SettingLine(r.timeoutLabel, r.settings.timeout) +
         SettingLine(r.delayLabel, r.settings.delay) +
         SettingLine(r.packetSizeLabel, r.settings.packetSize) + ReadoutLine(r) + r.listText;
}

std::string FormatTraceReport(const CTraceReport& r) {
  return r.caption + "\r\n" + r.hostLabel + " " + r.host + "\r\n" +
         SettingLine(r.timeoutLabel, r.settings.timeout) +
         SettingLine(r.delayLabel, r.settings.delay) +
         SettingLine(r.packetSizeLabel, r.settings.packetSize) +
         SettingLine(r.maxHopsLabel, r.settings.maxHops) + r.listText;
}

std::string FormatPingScanReport(const CPingScanReport& r) {
  return r.caption + "\r\n" + r.startLabel + " " + r.startHost + "\r\n" + r.endLabel + " " +
         r.endHost + "\r\n" + SettingLine(r.timeoutLabel, r.settings.timeout) +
         SettingLine(r.delayLabel, r.settings.delay) +
         SettingLine(r.packetSizeLabel, r.settings.packetSize) + ReadoutLine(r) + r.listText;
}
