#include <array>
#include <initializer_list>
#include <optional>
#include <span>

#include "NetStatusTools.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"

namespace {

COid Mib2(std::initializer_list<uint32_t> rest) {
  COid oid{1, 3, 6, 1, 2, 1};
  oid.insert(oid.end(), rest);
  return oid;
}

// A statistics line: its text (with %1, and %2 for a second counter) and the positions of its
// objects in the section's get.
struct CStatLine {
  const char* textKey;
  size_t first;
  std::optional<size_t> second = std::nullopt;
};

// Writes CR LF lines to the listener.
class CStatPrinter {
 public:
  explicit CStatPrinter(IRunListener& listener) : m_listener(listener) {}
  void Line(const std::string& text) { m_listener.OnText(text + "\r\n"); }

 private:
  IRunListener& m_listener;
};

std::string FormatLine(const char* key, std::initializer_list<std::string> values) {
  return FormatMessageText(UiText(key), std::span<const std::string>(values.begin(), values.size()));
}

// Objects 1.3.6.1.2.1.<group>.n.0 for each n.
std::vector<COid> Scalars(uint32_t group, std::initializer_list<uint32_t> numbers) {
  std::vector<COid> names;
  for (const uint32_t n : numbers) names.push_back(Mib2({group, n, 0}));
  return names;
}

// One get of the section's objects; the header, the lines and an empty line, or the error line.
void PrintScalarSection(IMibAgent& agent, CStatPrinter& out, const char* headerKey,
                        const char* columnsKey, const std::vector<COid>& names,
                        const std::vector<CStatLine>& lines) {
  const CMibAnswer answer = MibGet(agent, names);
  if (!answer.ok) {
    out.Line(answer.ErrorLine());
    return;
  }
  const auto value = [&](size_t at) { return MibNumberText(answer.bindings.at(at).value); };
  out.Line(UiText(headerKey));
  if (columnsKey != nullptr) out.Line(UiText(columnsKey));
  for (const CStatLine& line : lines) {
    out.Line(line.second ? FormatLine(line.textKey, {value(line.first), value(*line.second)})
                         : FormatLine(line.textKey, {value(line.first)}));
  }
  out.Line("");
}

// Segments received and sent are the 64-bit tcpHCInSegs and tcpHCOutSegs (6.17, 6.18), so
// that they do not wrap at 2^32 as tcpInSegs and tcpOutSegs do.
void PrintTcp(IMibAgent& agent, CStatPrinter& out) {
  PrintScalarSection(agent, out, "netstat.tcp", nullptr,
                     Scalars(6, {5, 6, 7, 8, 9, 17, 18, 12}),
                     {{"netstat.tcp.5", 0},
                      {"netstat.tcp.6", 1},
                      {"netstat.tcp.7", 2},
                      {"netstat.tcp.8", 3},
                      {"netstat.tcp.9", 4},
                      {"netstat.tcp.10", 5},
                      {"netstat.tcp.11", 6},
                      {"netstat.tcp.12", 7}});
}

// Datagrams received and sent are the 64-bit udpHCInDatagrams and udpHCOutDatagrams (7.8, 7.9).
void PrintUdp(IMibAgent& agent, CStatPrinter& out) {
  PrintScalarSection(agent, out, "netstat.udp", nullptr, Scalars(7, {8, 2, 3, 9}),
                     {{"netstat.udp.1", 0},
                      {"netstat.udp.2", 1},
                      {"netstat.udp.3", 2},
                      {"netstat.udp.4", 3}});
}

// Objects 5.1 to 5.26; each line shows the sent counter (icmpOut..., n + 13) before the
// received one (icmpIn..., n).
void PrintIcmp(IMibAgent& agent, CStatPrinter& out) {
  static const char* const kKeys[] = {
      "netstat.icmp.1",  "netstat.icmp.2",  "netstat.icmp.3",  "netstat.icmp.4",
      "netstat.icmp.5",  "netstat.icmp.6",  "netstat.icmp.7",  "netstat.icmp.8",
      "netstat.icmp.9",  "netstat.icmp.10", "netstat.icmp.11", "netstat.icmp.12",
      "netstat.icmp.13"};
  std::vector<COid> names;
  for (uint32_t n = 1; n <= 26; ++n) names.push_back(Mib2({5, n, 0}));
  std::vector<CStatLine> lines;
  for (size_t line = 0; line < std::size(kKeys); ++line) {
    lines.push_back({kKeys[line], line + 13, line});
  }
  PrintScalarSection(agent, out, "netstat.icmp", "netstat.icmp.columns", names, lines);
}

// ipSystemStatsTable (4.31.1.1) of IP version `version`, column `column`.
COid IpStats(uint32_t column, uint32_t version) { return Mib2({4, 31, 1, 1, column, version}); }

// The IP lines, each with its ipSystemStatsTable column; the packet totals (received,
// forwarded, delivered, output requests) by their 64-bit HC columns, so that they do not wrap at
// 2^32 as the Part's 32-bit objects do.
struct CIpLine {
  const char* textKey;
  uint32_t column;  // 0: routing discards, an IPv4 object of its own (4.23)
  bool wide = false;
};
constexpr CIpLine kIpLines[] = {
    {"netstat.ip.3", 4, true},   {"netstat.ip.4", 7},   {"netstat.ip.5", 9},
    {"netstat.ip.6", 13, true},  {"netstat.ip.7", 10},  {"netstat.ip.8", 17},
    {"netstat.ip.9", 19, true},  {"netstat.ip.10", 21, true}, {"netstat.ip.23", 0},
    {"netstat.ip.11", 25},       {"netstat.ip.12", 22}, {"netstat.ip.14", 14},
    {"netstat.ip.15", 15},       {"netstat.ip.16", 16}, {"netstat.ip.17", 27},
    {"netstat.ip.18", 28},       {"netstat.ip.19", 29}};

// Objects 4.3 to 4.12, 4.14 to 4.19 and 4.23; routing discards print after output requests.
// Where the agent has the IPv4 row of ipSystemStatsTable, the packet totals are its 64-bit
// counts.
void PrintIp(IMibAgent& agent, CStatPrinter& out) {
  const CMibAnswer answer =
      MibGet(agent, Scalars(4, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 23}));
  if (!answer.ok) {
    out.Line(answer.ErrorLine());
    return;
  }
  // The Part's objects in the order of the lines.
  static constexpr size_t kPartAt[] = {0, 1, 2, 3, 4, 5, 6, 7, 16, 8, 9, 10, 11, 12, 13, 14, 15};
  std::vector<COid> wideNames;
  for (const CIpLine& line : kIpLines) {
    if (line.wide) wideNames.push_back(IpStats(line.column, kInetAddressIpv4));
  }
  const CMibAnswer wide = MibGet(agent, wideNames);
  out.Line(UiText("netstat.ip"));
  size_t wideAt = 0;
  for (size_t i = 0; i < std::size(kIpLines); ++i) {
    const CIpLine& line = kIpLines[i];
    const CAsnAny& value =
        line.wide && wide.ok ? wide.bindings[wideAt].value : answer.bindings[kPartAt[i]].value;
    if (line.wide) ++wideAt;
    out.Line(FormatLine(line.textKey, {MibNumberText(value)}));
  }
  out.Line("");
}

// The IPv6 lines of ipSystemStatsTable (no routing discards: the kernel counts none).
void PrintIp6(IMibAgent& agent, CStatPrinter& out) {
  std::vector<COid> names;
  std::vector<CStatLine> lines;
  for (const CIpLine& line : kIpLines) {
    if (line.column == 0) continue;
    lines.push_back({line.textKey, names.size()});
    names.push_back(IpStats(line.column, kInetAddressIpv6));
  }
  PrintScalarSection(agent, out, "netstat.ip6", nullptr, names, lines);
}

// icmpStatsTable (5.29.1) for the messages and errors, icmpMsgStatsTable (5.30.1) for each
// type; sent before received, as in the ICMP section.
void PrintIcmp6(IMibAgent& agent, CStatPrinter& out) {
  static const std::pair<const char*, uint32_t> kTypes[] = {
      {"netstat.icmp6.1", 1},     {"netstat.icmp6.2", 2},     {"netstat.icmp6.3", 3},
      {"netstat.icmp6.4", 4},     {"netstat.icmp6.128", 128}, {"netstat.icmp6.129", 129},
      {"netstat.icmp6.130", 130}, {"netstat.icmp6.143", 143}, {"netstat.icmp6.133", 133},
      {"netstat.icmp6.134", 134}, {"netstat.icmp6.135", 135}, {"netstat.icmp6.136", 136},
      {"netstat.icmp6.137", 137}};
  std::vector<COid> names = {Mib2({5, 29, 1, 4, kInetAddressIpv6}),
                             Mib2({5, 29, 1, 2, kInetAddressIpv6}),
                             Mib2({5, 29, 1, 5, kInetAddressIpv6}),
                             Mib2({5, 29, 1, 3, kInetAddressIpv6})};
  std::vector<CStatLine> lines = {{"netstat.icmp.1", 0, 1}, {"netstat.icmp.2", 2, 3}};
  for (const auto& [key, type] : kTypes) {
    lines.push_back({key, names.size(), names.size() + 1});
    names.push_back(Mib2({5, 30, 1, 4, kInetAddressIpv6, type}));
    names.push_back(Mib2({5, 30, 1, 3, kInetAddressIpv6, type}));
  }
  PrintScalarSection(agent, out, "netstat.icmp6", "netstat.icmp.columns", names, lines);
}

// The 64-bit counters of ifXTable that stand for the bytes, unicast and non-unicast lines
// (sent before received), so that they do not wrap at 4 GiB as ifTable's do: ifHCOutOctets,
// ifHCInOctets, ifHCOutUcastPkts, ifHCInUcastPkts, then the multicast and broadcast pairs
// that add up to non-unicast.
constexpr uint32_t kWideColumns[] = {10, 6, 11, 7, 12, 8, 13, 9};

// The bytes, unicast and non-unicast pairs from ifXTable; nullopt when the agent has none.
std::optional<std::array<std::string, 6>> WideCounts(IMibAgent& agent, uint32_t index) {
  std::vector<COid> names;
  for (const uint32_t column : kWideColumns) names.push_back(Mib2({31, 1, 1, 1, column, index}));
  const CMibAnswer wide = MibGet(agent, names);
  if (!wide.ok) return std::nullopt;
  const auto count = [&](size_t at) { return wide.bindings[at].value.counter64; };
  return std::array<std::string, 6>{std::to_string(count(0)), std::to_string(count(1)),
                                    std::to_string(count(2)), std::to_string(count(3)),
                                    std::to_string(count(4) + count(6)),
                                    std::to_string(count(5) + count(7))};
}

// Interfaces ifNumber down to 1; a failing get ends the section with the error line.
void PrintInterfaces(IMibAgent& agent, CStatPrinter& out) {
  const CMibAnswer count = MibGet(agent, {Mib2({2, 1, 0})});
  if (!count.ok) {
    out.Line(count.ErrorLine());
    return;
  }
  out.Line(UiText("netstat.if"));
  static constexpr uint32_t kColumns[] = {2, 10, 16, 11, 17, 12, 18, 13, 19, 14, 20, 15};
  static const char* const kPairKeys[] = {"netstat.if.bytes", "netstat.if.unicast",
                                          "netstat.if.nonUnicast", "netstat.if.discards",
                                          "netstat.if.errors"};
  for (int64_t index = MibNumber(count.bindings[0].value); index >= 1; --index) {
    std::vector<COid> names;
    for (const uint32_t column : kColumns) {
      names.push_back(Mib2({2, 2, 1, column, static_cast<uint32_t>(index)}));
    }
    const CMibAnswer entry = MibGet(agent, names);
    if (!entry.ok) {
      out.Line(entry.ErrorLine());
      return;
    }
    std::string description = entry.bindings[0].value.AsText();
    if (description.size() > 255) description.resize(255);
    out.Line(description);
    out.Line(UiText("netstat.if.columns"));
    // Sent before received: the bindings after the description come in (out, in) pairs.
    const auto wide = WideCounts(agent, static_cast<uint32_t>(index));
    for (size_t pair = 0; pair < std::size(kPairKeys); ++pair) {
      if (wide && pair < 3) {
        out.Line(FormatLine(kPairKeys[pair], {(*wide)[2 * pair], (*wide)[2 * pair + 1]}));
        continue;
      }
      out.Line(FormatLine(kPairKeys[pair], {MibNumberText(entry.bindings[2 + 2 * pair].value),
                                            MibNumberText(entry.bindings[1 + 2 * pair].value)}));
    }
    out.Line(FormatLine("netstat.if.unknownProtos", {"0", MibNumberText(entry.bindings[11].value)}));
    out.Line("");
    out.Line("");
  }
}

}  // namespace

const CToolIdentity CNetStatsTool::kIdentity{
    ids::kCaptionNetStats, ids::kCommandNetStats, "NetStat2", "netstat",
    "prints this computer's TCP, UDP, ICMP, IP and interface counters", /*needsMib=*/true};

std::vector<CInputField<CNetStatsTool::Input>> CNetStatsTool::Inputs() { return {}; }

std::vector<CSettingField<CNetStatsTool::Settings>> CNetStatsTool::SettingFields() {
  return {{{.name = "Check",
            .kind = ESettingKind::kNumber,
            .control = ESettingControl::kBitGroup,
            .controlId = "NetStatSections",
            .defaultValue = kNetStatAll,
            .minimum = 0,
            .maximum = kNetStatAll,
            .labelKey = "5020.stats",
            .valueName = "MASK",
            .help = "the sections as bits: 1 UDP, 2 TCP, 4 IP, 8 interfaces, 16 ICMP",
            .radios = {{kNetStatAll, "1051", "5020.1051"},
                       {kNetStatTcp, "1007", "5020.1007"},
                       {kNetStatUdp, "1006", "5020.1006"},
                       {kNetStatIcmp, "1097", "5020.1097"},
                       {kNetStatIp, "1098", "5020.1098"},
                       {kNetStatInterfaces, "1099", "5020.1099"}}},
           &Settings::check},
          {{.name = "IPv6",
            .kind = ESettingKind::kFlag,
            .control = ESettingControl::kCheckBox,
            .controlId = "IPv6",
            .defaultValue = 0,
            .labelKey = "5020.ipv6",
            .help = "print the ICMPv6 and IPv6 counters too (of the ICMP and IP sections chosen), "
                    "after the IPv4 ones",
            .option = "ipv6"},
           &Settings::ipv6}};
}

std::vector<std::string> CNetStatsTool::Columns() { return {}; }
std::vector<CReadoutDeclaration> CNetStatsTool::Readouts() { return {}; }

CResult CNetStatsTool::Check(Input& /*input*/, const Settings& /*settings*/) {
  return CResult::Ok();
}

CResult CNetStatsTool::Run(const Input& /*input*/, const Settings& settings, Services& services,
                           const CStopSignal& stop, IRunListener& listener) {
  if (const CResult started = StartMibRun(*services.agent); !started.IsOk()) return started;
  CStatPrinter out(listener);
  static const std::pair<uint32_t, void (*)(IMibAgent&, CStatPrinter&)> kSections[] = {
      {kNetStatTcp, PrintTcp},
      {kNetStatUdp, PrintUdp},
      {kNetStatIcmp, PrintIcmp},
      {kNetStatIp, PrintIp},
      {kNetStatInterfaces, PrintInterfaces}};
  static const std::pair<uint32_t, void (*)(IMibAgent&, CStatPrinter&)> kIpv6Sections[] = {
      {kNetStatIcmp, PrintIcmp6}, {kNetStatIp, PrintIp6}};
  for (const auto& [bit, print] : kSections) {
    if (stop.IsStopped()) return CResult::Stopped();
    if (settings.check & bit) print(*services.agent, out);
    // The IPv6 sections follow the IPv4 ones, before the interfaces.
    if (bit == kNetStatIp && settings.ipv6) {
      for (const auto& [bit6, print6] : kIpv6Sections) {
        if (stop.IsStopped()) return CResult::Stopped();
        if (settings.check & bit6) print6(*services.agent, out);
      }
    }
  }
  return CResult::Ok();
}

std::string CNetStatsTool::Report(const Input& /*input*/, const Settings& /*settings*/,
                                  const CRunOutput& output) {
  return LoadString(ids::kCaptionNetStats) + "\r\n\r\n" + output.text;
}

const CToolDescriptor& NetStatsTool() { return DescriptorOf<CNetStatsTool>(); }
