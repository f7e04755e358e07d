#include "ScanTools.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "PortProbes.h"
#include "core/BusyFlag.h"
#include "core/OpenFileLimit.h"
#include "core/OrderedProbes.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "net/HostNames.h"
#include "net/HostResolver.h"
#include "net/ServiceNames.h"
#include "tools/ScanRange.h"

namespace {

CBusyFlag g_nameScanBusy;
CBusyFlag g_portScanBusy;
CBusyFlag g_serviceScanBusy;

// The service scan's probe: five one-second rounds.
constexpr uint32_t kServiceProbeSeconds = 5;
// While probes run in parallel the current-probe display changes at most this often: the
// window would otherwise spend its time redrawing it.
constexpr std::chrono::milliseconds kParallelDisplayInterval(50);

// " %s " of a dotted address: the address columns of the port and service scans.
std::string AddressCell(in_addr address) { return " " + AddressToText(address) + " "; }

in_addr AddressAt(const CAddressRange& range, uint64_t index) {
  return in_addr{htonl(range.At(index))};
}

// The table's "name - description" of (port, protocol), or "알 수 없음".
std::string ServiceCell(const CServiceNameTable& table, uint32_t port, int protocol) {
  std::string text;
  if (!table.Lookup(port, protocol, text)) return LoadString(ids::kNameUnknown);
  return text;
}

// Shows the current probe: always when probing one at a time, as the probe starts; with
// probes in parallel at most every kParallelDisplayInterval.
class CProbeDisplay {
 public:
  CProbeDisplay(IRunListener& listener, bool parallel)
      : m_listener(listener), m_parallel(parallel) {}
  void Show(const std::string& text) {
    const auto now = std::chrono::steady_clock::now();
    if (m_parallel && m_shown && now - m_lastShown < kParallelDisplayInterval) return;
    m_listener.OnReadout(kReadoutCurrentProbe, text, EReadoutColor::kYellow);
    m_shown = true;
    m_lastShown = now;
  }

 private:
  IRunListener& m_listener;
  bool m_parallel;
  bool m_shown = false;
  std::chrono::steady_clock::time_point m_lastShown;
};

CInputDeclaration StartInput(unsigned templateId) {
  return {.name = "START",
          .labelKey = std::to_string(templateId) + ".1064",
          .help = "first host name or IPv4 address",
          .required = true};
}
CInputDeclaration EndInput(unsigned templateId) {
  return {.name = "END",
          .labelKey = std::to_string(templateId) + ".1071",
          .help = "last host (default: START alone)"};
}

// The report's head: the caption, then the two host lines.
std::string HostLines(unsigned templateId, const std::string& start, const std::string& end) {
  return LoadString(templateId) + "\r\n" + PageLabel(templateId, "1064") + " " + start + "\r\n" +
         PageLabel(templateId, "1071") + " " + end + "\r\n";
}

std::vector<CReadoutDeclaration> ProbeReadout(unsigned templateId, const char* controlId) {
  return {{kReadoutCurrentProbe, std::to_string(templateId) + "." + controlId, controlId, "",
           EReadoutColor::kYellow}};
}

}  // namespace

struct CSystemScanServices::CState {
  CSystemHostNames names;
};

CSystemScanServices::CSystemScanServices(CStopSignal& /*stop*/)
    : m_state(std::make_unique<CState>()) {}
CSystemScanServices::~CSystemScanServices() = default;
CScanServices CSystemScanServices::Get() { return {m_state->names, ProgramServiceNameTable()}; }

// --- name scan --------------------------------------------------------------------------

const CToolIdentity CNameScanTool::kIdentity{
    ids::kCaptionNameScan, ids::kCommandNameScan, "NameScan", "namescan",
    "looks up the name of every address from START to END"};

std::vector<CInputField<CNameScanTool::Input>> CNameScanTool::Inputs() {
  return {{StartInput(kIdentity.templateId), &Input::start},
          {EndInput(kIdentity.templateId), &Input::end}};
}

std::vector<CSettingField<CNameScanTool::Settings>> CNameScanTool::SettingFields() {
  return {ParallelProbesField(&Settings::parallelProbes)};
}

std::vector<std::string> CNameScanTool::Columns() {
  return {LoadString(ids::kColumnOrdinal), LoadString(ids::kColumnScanHostName),
          LoadString(ids::kColumnScanAddress)};
}

std::vector<CReadoutDeclaration> CNameScanTool::Readouts() { return {}; }

CResult CNameScanTool::Check(Input& input, const Settings& /*settings*/) {
  return CheckScanHosts(input.start, input.end);
}

CResult CNameScanTool::Run(const Input& input, const Settings& settings, Services& services,
                           const CStopSignal& stop, IRunListener& listener) {
  const CBusyFlag::CGuard busy(g_nameScanBusy);
  if (!busy || stop.IsStopped()) return Ended(stop);
  CResult failure;
  const std::optional<CAddressRange> range =
      ResolveScanRange(services.names, input.start, input.end, stop, listener, failure);
  if (!range) return failure;

  const CProbesEnd end = RunProbesInOrder<std::optional<std::string>>(
      range->Count(), ProbesWithinDescriptorLimit(settings.parallelProbes), stop,
      [&](uint64_t index, unsigned /*slot*/) {
        return services.names.NameOf(AddressAt(*range, index), &stop);
      },
      [&](uint64_t index, const std::optional<std::string>& name) {
        listener.OnRow({Ordinal(index + 1), name.value_or(LoadString(ids::kNameUnknown)),
                        AddressToText(AddressAt(*range, index))});
        return true;
      },
      [](uint64_t /*index*/) {});
  // The address whose lookup the stop cut short keeps its row, with its ordinal alone.
  if (end.nextStarted) listener.OnRow({Ordinal(end.emitted + 1), "", ""});
  return Ended(stop);
}

std::string CNameScanTool::Report(const Input& input, const Settings& /*settings*/,
                                  const CRunOutput& output) {
  return HostLines(kIdentity.templateId, input.start, input.end) + "\r\n" +
         ListToText(Columns(), output.rows);
}

// --- port scan --------------------------------------------------------------------------

const CToolIdentity CPortScanTool::kIdentity{
    ids::kCaptionPortScan, ids::kCommandPortScan, "PortScan", "portscan",
    "lists the TCP or UDP ports that answer on every address from START to END"};

std::vector<CInputField<CPortScanTool::Input>> CPortScanTool::Inputs() {
  return {{StartInput(kIdentity.templateId), &Input::start},
          {EndInput(kIdentity.templateId), &Input::end}};
}

std::vector<CSettingField<CPortScanTool::Settings>> CPortScanTool::SettingFields() {
  return {
      {{.name = "StartPort",
        .kind = ESettingKind::kNumber,
        .control = ESettingControl::kNumberField,
        .controlId = "1053",
        .defaultValue = 1,
        .minimum = 0,
        .maximum = 65535,
        .labelKey = "5012.1072",
        .valueName = "PORT",
        .help = "first port probed"},
       &Settings::startPort},
      {{.name = "EndPort",
        .kind = ESettingKind::kNumber,
        .control = ESettingControl::kNumberField,
        .controlId = "1054",
        .defaultValue = 1000,
        .minimum = 0,
        .maximum = 65535,
        .labelKey = "5012.1073",
        .valueName = "PORT",
        .help = "last port probed (the two are swapped when it is the lower)"},
       &Settings::endPort},
      {{.name = "Type",
        .kind = ESettingKind::kChoice,
        .control = ESettingControl::kRadioGroup,
        .controlId = "1093",
        .defaultValue = kPortScanTcp,
        .minimum = kPortScanTcp,
        .maximum = kPortScanUdp,
        .labelKey = "5012.1093",
        .valueName = "tcp|udp",
        .help = "tcp (a connect) or udp (one blank, 3 s for an answer unless refused); "
                "default tcp",
        .parseOption = ParseSocketTypeOption,
        .radios = {{kPortScanTcp, "1026", "5012.1026"}, {kPortScanUdp, "1025", "5012.1025"}}},
       &Settings::type},
      {{.name = "Timeout",
        .kind = ESettingKind::kNumber,
        .control = ESettingControl::kNumberField,
        .controlId = "1050",
        .defaultValue = 5,
        .minimum = 0,
        .maximum = 1000,
        .labelKey = "5012.timeout",
        .valueName = "SECONDS",
        .help = "seconds a TCP probe may take, connect and response together; 0: no limit"},
       &Settings::timeout},
      {{.name = "ShowResponse",
        .kind = ESettingKind::kFlag,
        .control = ESettingControl::kCheckBox,
        .controlId = "1058",
        .defaultValue = 0,
        .labelKey = "5012.1058",
        .help = "list the first data each open port sends (empty for a TCP port that sends "
                "none in time)"},
       &Settings::showResponse},
      ParallelProbesField(&Settings::parallelProbes),
  };
}

std::vector<std::string> CPortScanTool::Columns() {
  return {LoadString(ids::kColumnIpNumber), LoadString(ids::kColumnPort),
          LoadString(ids::kColumnService), LoadString(ids::kColumnResponse)};
}

std::vector<CReadoutDeclaration> CPortScanTool::Readouts() {
  return ProbeReadout(kIdentity.templateId, "1055");
}

CResult CPortScanTool::Check(Input& input, const Settings& /*settings*/) {
  return CheckScanHosts(input.start, input.end);
}

CResult CPortScanTool::Run(const Input& input, const Settings& settings, Services& services,
                           const CStopSignal& stop, IRunListener& listener) {
  const CBusyFlag::CGuard busy(g_portScanBusy);
  if (!busy || stop.IsStopped()) return Ended(stop);
  CResult failure;
  const std::optional<CAddressRange> range =
      ResolveScanRange(services.names, input.start, input.end, stop, listener, failure);
  if (!range) return failure;

  const uint32_t firstPort = std::min(settings.startPort, settings.endPort);
  const uint64_t portCount =
      uint64_t{std::max(settings.startPort, settings.endPort)} - firstPort + 1;
  const auto addressOf = [&](uint64_t index) { return AddressAt(*range, index / portCount); };
  const auto portOf = [&](uint64_t index) {
    return static_cast<uint16_t>(firstPort + index % portCount);
  };
  const bool udp = settings.type == kPortScanUdp;
  // UDP rows name the port's UDP service: its TCP namesake is often another service.
  const int protocol = udp ? kServiceUdp : kServiceTcp;
  const unsigned parallel = ProbesWithinDescriptorLimit(settings.parallelProbes);
  CProbeDisplay display(listener, parallel > 1);

  RunProbesInOrder<CPortAnswer>(
      range->Count() * portCount, parallel, stop,
      [&](uint64_t index, unsigned /*slot*/) {
        return udp ? ProbeUdpPort(addressOf(index), portOf(index), stop)
                   : ProbeTcpPort(addressOf(index), portOf(index), settings.timeout,
                                  settings.showResponse, stop);
      },
      [&](uint64_t index, const CPortAnswer& answer) {
        if (answer.socketError != 0) {
          failure = CResult::FailedWithText(std::strerror(answer.socketError));
          return false;
        }
        if (answer.open) {
          listener.OnRow({AddressCell(addressOf(index)), Ordinal(portOf(index)),
                          ServiceCell(services.serviceNames, portOf(index), protocol),
                          settings.showResponse ? ResponseCell(answer.response) : std::string()});
        }
        return true;
      },
      [&](uint64_t index) {
        display.Show(FormatString(ids::kProbingPort,
                                  {AddressToText(addressOf(index)), PadNumber(portOf(index))}));
      });
  return failure.IsFailed() ? failure : Ended(stop);
}

std::string CPortScanTool::Report(const Input& input, const Settings& settings,
                                  const CRunOutput& output) {
  const unsigned page = kIdentity.templateId;
  return HostLines(page, input.start, input.end) + "\r\n" + PageLabel(page, "1072") + " " +
         PadNumber(std::min(settings.startPort, settings.endPort)) + "\r\n" +
         PageLabel(page, "1073") + " " + PadNumber(std::max(settings.startPort, settings.endPort)) +
         "\r\n" + ListToText(Columns(), output.rows);
}

// --- service scan -----------------------------------------------------------------------

const CToolIdentity CServiceScanTool::kIdentity{
    ids::kCaptionServiceScan, ids::kCommandServiceScan, "ServiceScan", "servicescan",
    "lists the addresses from START to END that accept a TCP connection on one port"};

std::vector<CInputField<CServiceScanTool::Input>> CServiceScanTool::Inputs() {
  return {{StartInput(kIdentity.templateId), &Input::start},
          {EndInput(kIdentity.templateId), &Input::end}};
}

std::vector<CSettingField<CServiceScanTool::Settings>> CServiceScanTool::SettingFields() {
  return {
      {{.name = "Port",
        .kind = ESettingKind::kNumber,
        .control = ESettingControl::kNumberField,
        .controlId = "1056",
        .defaultValue = 80,
        .minimum = 0,
        .maximum = 65535,
        .labelKey = "5013.1074",
        .valueName = "PORT",
        .help = "TCP port probed on every address"},
       &Settings::port},
      {{.name = "NSLookup",
        .kind = ESettingKind::kFlag,
        .control = ESettingControl::kCheckBox,
        .controlId = "1048",
        .defaultValue = 0,
        .labelKey = "5013.1048",
        .help = "look up the names of the addresses that accept"},
       &Settings::nsLookup},
      ParallelProbesField(&Settings::parallelProbes),
  };
}

std::vector<std::string> CServiceScanTool::Columns() {
  return {LoadString(ids::kColumnScanAddress), LoadString(ids::kColumnScanHostName),
          LoadString(ids::kColumnService)};
}

std::vector<CReadoutDeclaration> CServiceScanTool::Readouts() {
  return ProbeReadout(kIdentity.templateId, "1057");
}

CResult CServiceScanTool::Check(Input& input, const Settings& /*settings*/) {
  return CheckScanHosts(input.start, input.end);
}

CResult CServiceScanTool::Run(const Input& input, const Settings& settings, Services& services,
                              const CStopSignal& stop, IRunListener& listener) {
  const CBusyFlag::CGuard busy(g_serviceScanBusy);
  if (!busy || stop.IsStopped()) return Ended(stop);
  CResult failure;
  const std::optional<CAddressRange> range =
      ResolveScanRange(services.names, input.start, input.end, stop, listener, failure);
  if (!range) return failure;

  const uint16_t port = static_cast<uint16_t>(settings.port);
  struct CProbe {
    CPortAnswer answer;
    std::string name;
  };
  const unsigned parallel = ProbesWithinDescriptorLimit(settings.parallelProbes);
  CProbeDisplay display(listener, parallel > 1);
  RunProbesInOrder<CProbe>(
      range->Count(), parallel, stop,
      [&](uint64_t index, unsigned /*slot*/) {
        CProbe probe;
        const in_addr address = AddressAt(*range, index);
        probe.answer = ProbeTcpPort(address, port, kServiceProbeSeconds, false, stop);
        if (probe.answer.open && settings.nsLookup && !stop.IsStopped()) {
          probe.name = NameCell(services.names, address, stop);
        }
        return probe;
      },
      [&](uint64_t index, const CProbe& probe) {
        if (probe.answer.socketError != 0) {
          failure = CResult::FailedWithText(std::strerror(probe.answer.socketError));
          return false;
        }
        if (probe.answer.open) {
          listener.OnRow({AddressCell(AddressAt(*range, index)), probe.name,
                          ServiceCell(services.serviceNames, port, kServiceTcp)});
        }
        return true;
      },
      [&](uint64_t index) { display.Show(AddressToText(AddressAt(*range, index))); });
  return failure.IsFailed() ? failure : Ended(stop);
}

std::string CServiceScanTool::Report(const Input& input, const Settings& settings,
                                     const CRunOutput& output) {
  const unsigned page = kIdentity.templateId;
  return HostLines(page, input.start, input.end) + PageLabel(page, "1074") + " " +
         PadNumber(settings.port) + "\r\n\r\n" + ListToText(Columns(), output.rows);
}

const CToolDescriptor& NameScanTool() { return DescriptorOf<CNameScanTool>(); }
const CToolDescriptor& PortScanTool() { return DescriptorOf<CPortScanTool>(); }
const CToolDescriptor& ServiceScanTool() { return DescriptorOf<CServiceScanTool>(); }
