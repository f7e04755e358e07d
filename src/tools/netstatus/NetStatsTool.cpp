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

// Objects 4.3 to 4.12, 4.14 to 4.19 and 4.23; routing discards print after output requests.
void PrintIp(IMibAgent& agent, CStatPrinter& out) {
  PrintScalarSection(
      agent, out, "netstat.ip", nullptr,
      Scalars(4, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 23}),
      {{"netstat.ip.3", 0},   {"netstat.ip.4", 1},   {"netstat.ip.5", 2},   {"netstat.ip.6", 3},
       {"netstat.ip.7", 4},   {"netstat.ip.8", 5},   {"netstat.ip.9", 6},   {"netstat.ip.10", 7},
       {"netstat.ip.23", 16}, {"netstat.ip.11", 8},  {"netstat.ip.12", 9},  {"netstat.ip.14", 10},
       {"netstat.ip.15", 11}, {"netstat.ip.16", 12}, {"netstat.ip.17", 13}, {"netstat.ip.18", 14},
       {"netstat.ip.19", 15}});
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
           &Settings::check}};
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
  for (const auto& [bit, print] : kSections) {
    if (stop.IsStopped()) return CResult::Stopped();
    if (settings.check & bit) print(*services.agent, out);
  }
  return CResult::Ok();
}

std::string CNetStatsTool::Report(const Input& /*input*/, const Settings& /*settings*/,
                                  const CRunOutput& output) {
  return LoadString(ids::kCaptionNetStats) + "\r\n\r\n" + output.text;
}

const CToolDescriptor& NetStatsTool() { return DescriptorOf<CNetStatsTool>(); }
