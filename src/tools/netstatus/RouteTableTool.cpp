#include "NetStatusTools.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"

namespace {

const COid kIfNumber{1, 3, 6, 1, 2, 1, 2, 1, 0};
const COid kIfEntry{1, 3, 6, 1, 2, 1, 2, 2, 1};
constexpr uint32_t kIfDescr = 2;
constexpr uint32_t kIfPhysAddress = 6;
const COid kIpRouteTable{1, 3, 6, 1, 2, 1, 4, 21};
// ipRouteDest's column: a route's name is this, then the destination's four octets.
const COid kIpRouteDest{1, 3, 6, 1, 2, 1, 4, 21, 1, 1};
constexpr size_t kRouteColumnAt = 9;
// inetCidrRouteTable, the IPv6 routes: walked by its ifIndex column; the index holds the
// destination, prefix length, policy and next hop.
const COid kInetCidrRouteEntry{1, 3, 6, 1, 2, 1, 4, 24, 7, 1};
constexpr uint32_t kInetCidrRouteIfIndex = 7;
constexpr uint32_t kInetCidrRouteMetric1 = 12;
constexpr uint32_t kInetAddressIpv6 = 2;
constexpr size_t kMaxDescription = 255;

COid IfColumn(uint32_t column, uint32_t index) {
  COid name = kIfEntry;
  name.push_back(column);
  name.push_back(index);
  return name;
}

// The interface's physical address, or nullopt when the get fails.
std::optional<std::vector<uint8_t>> PhysicalAddressOf(IMibAgent& agent, int64_t ifIndex) {
  if (ifIndex < 0 || ifIndex > UINT32_MAX) return std::nullopt;
  const CMibAnswer answer =
      MibGet(agent, {IfColumn(kIfPhysAddress, static_cast<uint32_t>(ifIndex))});
  if (!answer.ok) return std::nullopt;
  return answer.bindings[0].value.octets;
}

// Column 3 of a route: the interface's physical address; without one the next hop, a next
// hop of nothing as the physical form of six zero octets.
std::string RouteInterfaceText(const std::vector<uint8_t>& physical, const CTableAddress& nextHop) {
  if (!physical.empty()) return PhysicalAddressText(physical);
  if (nextHop.IsUnspecified()) return PhysicalAddressText(std::vector<uint8_t>(6, 0));
  return nextHop.Text();
}

// Interfaces 1 to ifNumber; false when a get fails (the run then ends).
bool ListInterfaces(IMibAgent& agent, IRunListener& listener) {
  const CMibAnswer count = MibGet(agent, {kIfNumber});
  if (!count.ok) return false;
  const int64_t interfaces = MibNumber(count.bindings[0].value);
  for (int64_t index = 1; index <= interfaces; ++index) {
    const auto at = static_cast<uint32_t>(index);
    const CMibAnswer entry = MibGet(agent, {IfColumn(kIfDescr, at), IfColumn(kIfPhysAddress, at)});
    if (!entry.ok) return false;
    std::string description = entry.bindings[0].value.AsText();
    if (description.size() > kMaxDescription) description.resize(kMaxDescription);
    const std::vector<uint8_t>& physical = entry.bindings[1].value.octets;
    listener.OnSecondListRow(
        {physical.empty() ? std::string("127.0.0.1") : PhysicalAddressText(physical),
         description});
  }
  return true;
}

// The row of the route named `name` (ipRouteDest.a.b.c.d); nothing when a get fails.
void ListRoute(IMibAgent& agent, const COid& name, IRunListener& listener) {
  std::vector<COid> names;
  for (const uint32_t column : {1u, 2u, 3u, 7u, 11u}) {
    COid columnName = name;
    columnName[kRouteColumnAt] = column;
    names.push_back(std::move(columnName));
  }
  const CMibAnswer route = MibGet(agent, names);
  if (!route.ok) return;
  const auto physical = PhysicalAddressOf(agent, MibNumber(route.bindings[1].value));
  if (!physical) return;
  const auto address = [&](size_t at) {
    return CTableAddress::FromIpv4(route.bindings[at].value.AsIpAddress());
  };
  listener.OnRow({address(0).Text(), address(4).Text(), address(3).Text(),
                  RouteInterfaceText(*physical, address(3)),
                  std::to_string(static_cast<int32_t>(MibNumber(route.bindings[2].value)))});
}

enum class ERouteWalkEnd { kDone, kStopped };

// ipRouteTable by get-next: ends on a failed query, an error status, an INTEGER value (the
// next column), a name outside the destination column (an empty table's next object) or one
// that does not move forward.
ERouteWalkEnd ListIpv4Routes(IMibAgent& agent, const CStopSignal& stop, IRunListener& listener) {
  COid name = kIpRouteTable;
  for (;;) {
    const CMibAnswer next = MibGetNext(agent, name);
    if (!next.ok || next.errorStatus > 0) return ERouteWalkEnd::kDone;
    const CVarBind& binding = next.bindings.front();
    if (binding.value.asnType == kAsnInteger || binding.name.size() != kIpRouteDest.size() + 4 ||
        !OidStartsWith(binding.name, kIpRouteDest) || binding.name <= name) {
      return ERouteWalkEnd::kDone;
    }
    ListRoute(agent, binding.name, listener);
    if (stop.IsStopped()) return ERouteWalkEnd::kStopped;
    name = binding.name;
  }
}

// The IPv6 routes of inetCidrRouteTable: destination, "/prefix length", next hop, interface
// and metric 1.
ERouteWalkEnd ListIpv6Routes(IMibAgent& agent, const CStopSignal& stop, IRunListener& listener) {
  COid column = kInetCidrRouteEntry;
  column.push_back(kInetCidrRouteIfIndex);
  COid name = column;
  name.push_back(kInetAddressIpv6);
  for (;;) {
    const CMibAnswer next = MibGetNext(agent, name);
    if (!next.ok || next.errorStatus > 0) return ERouteWalkEnd::kDone;
    const CVarBind& binding = next.bindings.front();
    if (binding.name.size() <= column.size() || !OidStartsWith(binding.name, column) ||
        binding.name <= name) {
      return ERouteWalkEnd::kDone;
    }
    name = binding.name;
    size_t at = column.size();
    const auto destination = ReadIndexAddress(name, at);
    if (!destination || !destination->IsIpv6() || at >= name.size()) continue;
    const uint32_t prefixLength = name[at++];
    // The policy: its length, then that many components.
    if (at >= name.size() || name[at] > name.size() - at - 1) continue;
    at += 1 + name[at];
    const auto nextHop = ReadIndexAddress(name, at);
    if (!nextHop || at != name.size()) continue;

    COid metricName = name;
    metricName[kInetCidrRouteEntry.size()] = kInetCidrRouteMetric1;
    const CMibAnswer metric = MibGet(agent, {metricName});
    const auto physical = PhysicalAddressOf(agent, MibNumber(binding.value));
    if (metric.ok && physical) {
      listener.OnRow({destination->Text(), "/" + std::to_string(prefixLength), nextHop->Text(),
                      RouteInterfaceText(*physical, *nextHop),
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
           &Settings::ipv6}};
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
  if (ListIpv4Routes(agent, stop, listener) == ERouteWalkEnd::kStopped) return CResult::Stopped();
  if (settings.ipv6 && ListIpv6Routes(agent, stop, listener) == ERouteWalkEnd::kStopped) {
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
