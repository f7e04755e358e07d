#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <optional>

#include "NetStatusTools.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"

namespace {

const COid kIfNumber{1, 3, 6, 1, 2, 1, 2, 1, 0};
const COid kIfEntry{1, 3, 6, 1, 2, 1, 2, 2, 1};
constexpr uint32_t kIfDescr = 2;
constexpr uint32_t kIfType = 3;
constexpr uint32_t kIfPhysAddress = 6;
constexpr int64_t kIfTypeLoopback = 24;
// inetCidrRouteTable, every route of both IP versions: walked by its ifIndex column; the
// index holds the destination, prefix length, policy (routing table, metric, interface)
// and next hop.
const COid kInetCidrRouteEntry{1, 3, 6, 1, 2, 1, 4, 24, 7, 1};
constexpr uint32_t kInetCidrRouteIfIndex = 7;
constexpr uint32_t kInetCidrRouteMetric1 = 12;
constexpr uint32_t kMainRoutingTable = 254;
constexpr size_t kMaxDescription = 255;

COid IfColumn(uint32_t column, uint32_t index) {
  COid name = kIfEntry;
  name.push_back(column);
  name.push_back(index);
  return name;
}

// What an interface shows: its physical address; without one the loopback interface is
// "127.0.0.1" in the interface list and its routes name their next hop, and any other
// interface (a tun device, a tunnel) its name.
struct CInterfaceLook {
  std::vector<uint8_t> physical;
  bool loopback = false;
  std::string name;

  std::string ListText() const {
    if (!physical.empty()) return PhysicalAddressText(physical);
    return loopback ? std::string("127.0.0.1") : name;
  }
  // Column 3 of a route: a next hop of nothing as the physical form of six zero octets.
  std::string RouteText(const CTableAddress& nextHop) const {
    if (!physical.empty()) return PhysicalAddressText(physical);
    if (!loopback) return name;
    if (nextHop.IsUnspecified()) return PhysicalAddressText(std::vector<uint8_t>(6, 0));
    return nextHop.Text();
  }
};

// The interface `ifIndex`, or nullopt when the get fails.
std::optional<CInterfaceLook> InterfaceOf(IMibAgent& agent, int64_t ifIndex) {
  if (ifIndex < 0 || ifIndex > UINT32_MAX) return std::nullopt;
  const auto at = static_cast<uint32_t>(ifIndex);
  const CMibAnswer entry = MibGet(
      agent, {IfColumn(kIfDescr, at), IfColumn(kIfType, at), IfColumn(kIfPhysAddress, at)});
  if (!entry.ok) return std::nullopt;
  CInterfaceLook look{entry.bindings[2].value.octets,
                      MibNumber(entry.bindings[1].value) == kIfTypeLoopback,
                      entry.bindings[0].value.AsText()};
  if (look.name.size() > kMaxDescription) look.name.resize(kMaxDescription);
  return look;
}

// Interfaces 1 to ifNumber; false when a get fails (the run then ends).
bool ListInterfaces(IMibAgent& agent, IRunListener& listener) {
  const CMibAnswer count = MibGet(agent, {kIfNumber});
  if (!count.ok) return false;
  const int64_t interfaces = MibNumber(count.bindings[0].value);
  for (int64_t index = 1; index <= interfaces; ++index) {
    const auto look = InterfaceOf(agent, index);
    if (!look) return false;
    listener.OnSecondListRow({look->ListText(), look->name});
  }
  return true;
}

// An IPv4 prefix length as a dotted mask.
std::string MaskText(uint32_t prefixLength) {
  const uint32_t mask = prefixLength == 0 ? 0 : ~uint32_t{0} << (32 - std::min(prefixLength, 32u));
  return CTableAddress::FromIpv4(htonl(mask)).Text();
}

enum class ERouteWalkEnd { kDone, kStopped };

// The routes of one IP version from inetCidrRouteTable, the main table's alone unless
// `allTables`: destination, mask (IPv4) or "/prefix length" (IPv6), next hop, interface and
// metric 1. Every route is a row, also of several to one destination. A failing get leaves
// its route out; a failing get-next or a name outside the column ends the walk.
ERouteWalkEnd ListRoutes(IMibAgent& agent, uint32_t addressType, bool allTables,
                         const CStopSignal& stop, IRunListener& listener) {
  COid column = kInetCidrRouteEntry;
  column.push_back(kInetCidrRouteIfIndex);
  COid name = column;
  name.push_back(addressType);
  // Thousands of routes leave by a few interfaces.
  std::map<int64_t, std::optional<CInterfaceLook>> interfaces;
  for (;;) {
    const CMibAnswer next = MibGetNext(agent, name);
    if (!next.ok || next.errorStatus > 0) return ERouteWalkEnd::kDone;
    const CVarBind& binding = next.bindings.front();
    if (binding.name.size() <= column.size() || !OidStartsWith(binding.name, column) ||
        binding.name <= name || binding.name[column.size()] != addressType) {
      return ERouteWalkEnd::kDone;
    }
    name = binding.name;
    size_t at = column.size();
    const auto destination = ReadIndexAddress(name, at);
    if (!destination || at >= name.size()) continue;
    const uint32_t prefixLength = name[at++];
    // The policy: its length, then that many components, the routing table first.
    if (at >= name.size() || name[at] > name.size() - at - 1) continue;
    const uint32_t policyLength = name[at];
    const uint32_t table = policyLength > 0 ? name[at + 1] : kMainRoutingTable;
    at += 1 + policyLength;
    const auto nextHop = ReadIndexAddress(name, at);
    if (!nextHop || at != name.size()) continue;
    if (!allTables && table != kMainRoutingTable) continue;

    COid metricName = name;
    metricName[kInetCidrRouteEntry.size()] = kInetCidrRouteMetric1;
    const CMibAnswer metric = MibGet(agent, {metricName});
    const int64_t ifIndex = MibNumber(binding.value);
    auto look = interfaces.find(ifIndex);
    if (look == interfaces.end()) look = interfaces.emplace(ifIndex, InterfaceOf(agent, ifIndex)).first;
    if (metric.ok && look->second) {
      listener.OnRow({destination->Text(),
                      destination->IsIpv6() ? "/" + std::to_string(prefixLength)
                                            : MaskText(prefixLength),
                      nextHop->Text(), look->second->RouteText(*nextHop),
                      std::to_string(static_cast<int32_t>(MibNumber(metric.bindings[0].value)))});
    }
    if (stop.IsStopped()) return ERouteWalkEnd::kStopped;
  }
}

}  // namespace

const CToolIdentity CRouteTableTool::kIdentity{
    ids::kCaptionRouteTable, ids::kCommandRouteTable, "RouteTable", "routes",
    "lists this computer's network interfaces and IP routes", /*needsMib=*/true};

std::vector<CInputField<CRouteTableTool::Input>> CRouteTableTool::Inputs() { return {}; }

std::vector<CSettingField<CRouteTableTool::Settings>> CRouteTableTool::SettingFields() {
  return {{{.name = "IPv6",
            .kind = ESettingKind::kFlag,
            .control = ESettingControl::kCheckBox,
            .controlId = "IPv6",
            .defaultValue = 0,
            .labelKey = "5021.ipv6",
            .help = "list IPv6 routes too, after the IPv4 ones",
            .option = "ipv6"},
           &Settings::ipv6},
          {{.name = "AllTables",
            .kind = ESettingKind::kFlag,
            .control = ESettingControl::kCheckBox,
            .controlId = "AllTables",
            .defaultValue = 0,
            .labelKey = "5021.allTables",
            .help = "list the routes of every routing table (local, policy tables), not the "
                    "main table's alone",
            .option = "all-tables"},
           &Settings::allTables}};
}

std::vector<std::string> CRouteTableTool::Columns() {
  return {LoadString(ids::kColumnRouteDestination), LoadString(ids::kColumnRouteMask),
          LoadString(ids::kColumnRouteGateway), LoadString(ids::kColumnRouteInterface),
          LoadString(ids::kColumnRouteMetric)};
}

std::vector<std::string> CRouteTableTool::SecondListColumns() {
  return {LoadString(ids::kColumnScanAddress), LoadString(ids::kColumnRouteInterface)};
}

std::vector<CReadoutDeclaration> CRouteTableTool::Readouts() { return {}; }

CResult CRouteTableTool::Check(Input& /*input*/, const Settings& /*settings*/) {
  return CResult::Ok();
}

CResult CRouteTableTool::Run(const Input& /*input*/, const Settings& settings, Services& services,
                             const CStopSignal& stop, IRunListener& listener) {
  IMibAgent& agent = *services.agent;
  if (const CResult started = StartMibRun(agent); !started.IsOk()) return started;
  if (!ListInterfaces(agent, listener)) return CResult::Ok();
  if (ListRoutes(agent, kInetAddressIpv4, settings.allTables, stop, listener) ==
      ERouteWalkEnd::kStopped) {
    return CResult::Stopped();
  }
  if (settings.ipv6 && ListRoutes(agent, kInetAddressIpv6, settings.allTables, stop, listener) ==
                           ERouteWalkEnd::kStopped) {
    return CResult::Stopped();
  }
  return CResult::Ok();
}

std::string CRouteTableTool::Report(const Input& /*input*/, const Settings& /*settings*/,
                                    const CRunOutput& output) {
  return LoadString(ids::kCaptionRouteTable) + "\r\n\r\n" + UiText("5021.1108") + "\r\n" +
         ListToText(SecondListColumns(), output.secondListRows) + "\r\n\r\n" +
         UiText("5021.1109") + "\r\n" + ListToText(Columns(), output.rows);
}

const CToolDescriptor& RouteTableTool() { return DescriptorOf<CRouteTableTool>(); }
