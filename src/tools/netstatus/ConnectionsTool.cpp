#include <cstring>
#include <ctime>

#include "NetStatusTools.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"

namespace {

// Entries of tcpConnTable and udpTable: the column number is the tenth component.
const COid kTcpConnEntry{1, 3, 6, 1, 2, 1, 6, 13, 1};
const COid kUdpEntry{1, 3, 6, 1, 2, 1, 7, 5, 1};
constexpr size_t kColumnAt = 9;
// The version-neutral tables the IPv6 rows come from, each walked by one column: its index
// holds the addresses and ports.
const COid kTcpListenerProcess{1, 3, 6, 1, 2, 1, 6, 20, 1, 4};
const COid kTcpConnectionState{1, 3, 6, 1, 2, 1, 6, 19, 1, 7};
const COid kUdpEndpointProcess{1, 3, 6, 1, 2, 1, 7, 7, 1, 8};
constexpr int64_t kStateListening = 2;

struct CTcpRecord {
  int64_t state = 0;
  CTableAddress local = CTableAddress::FromIpv4(0);
  uint32_t localPort = 0;
  CTableAddress remote = CTableAddress::FromIpv4(0);
  uint32_t remotePort = 0;
};

struct CUdpRecord {
  CTableAddress local = CTableAddress::FromIpv4(0);
  uint32_t localPort = 0;
};

enum class EWalkEnd {
  kComplete,     // the walk passed the table's end
  kQueryFailed,  // the agent refused a get-next: the run ends
  kStopped,
};

// A get-next walk through the table under `prefix`, from `start`: `visit` gets each binding
// under it. A name that leaves the prefix or does not move forward ends the walk, so an agent
// that repeats a name or jumps elsewhere cannot keep it going; so does the end of the agent's
// objects.
template <class TVisit>
EWalkEnd WalkTable(IMibAgent& agent, const COid& prefix, const COid& start,
                   const CStopSignal& stop, TVisit visit) {
  COid name = start;
  for (;;) {
    const CMibAnswer answer = MibGetNext(agent, name);
    if (stop.IsStopped()) return EWalkEnd::kStopped;
    if (!answer.ok) {
      return answer.errorStatus == kSnmpNoSuchName ? EWalkEnd::kComplete : EWalkEnd::kQueryFailed;
    }
    const CVarBind& binding = answer.bindings.front();
    if (binding.name.size() <= prefix.size() || !OidStartsWith(binding.name, prefix) ||
        binding.name <= name) {
      return EWalkEnd::kComplete;
    }
    visit(binding);
    name = binding.name;
  }
}

uint32_t PortValue(const CAsnAny& value) {
  const int64_t number = MibNumber(value);
  return number < 0 || number > UINT16_MAX ? 0 : static_cast<uint32_t>(number);
}

CTableAddress AddressValue(const CAsnAny& value) {
  return CTableAddress::FromIpv4(value.AsIpAddress());
}

// A table walked column by column: column 1 makes a record per row (`make`), each later
// column fills (`fill`) the records in the same row order.
template <class TRecord, class TMake, class TFill>
EWalkEnd WalkColumns(IMibAgent& agent, const COid& entry, const CStopSignal& stop,
                     std::vector<TRecord>& records, TMake make, TFill fill) {
  uint32_t column = 1;
  size_t current = 0;
  COid start = entry;
  start.push_back(1);
  return WalkTable(agent, entry, start, stop, [&](const CVarBind& binding) {
    if (binding.name[kColumnAt] != column) {
      column = binding.name[kColumnAt];
      current = 0;
    }
    if (column == 1) {
      records.push_back(make(binding.value));
    } else if (current < records.size()) {
      fill(records[current++], column, binding.value);
    }
  });
}

EWalkEnd WalkTcp(IMibAgent& agent, const CStopSignal& stop, std::vector<CTcpRecord>& records) {
  return WalkColumns(
      agent, kTcpConnEntry, stop, records,
      [](const CAsnAny& state) { return CTcpRecord{.state = MibNumber(state)}; },
      [](CTcpRecord& record, uint32_t column, const CAsnAny& value) {
        switch (column) {
          case 2:
            record.local = AddressValue(value);
            break;
          case 3:
            record.localPort = PortValue(value);
            break;
          case 4:
            record.remote = AddressValue(value);
            break;
          case 5:
            record.remotePort = PortValue(value);
            break;
          default:
            break;
        }
      });
}

EWalkEnd WalkUdp(IMibAgent& agent, const CStopSignal& stop, std::vector<CUdpRecord>& records) {
  return WalkColumns(
      agent, kUdpEntry, stop, records,
      [](const CAsnAny& local) { return CUdpRecord{.local = AddressValue(local)}; },
      [](CUdpRecord& record, uint32_t column, const CAsnAny& value) {
        if (column == 2) record.localPort = PortValue(value);
      });
}

// Reads "address, port" of an index at `at`; false when malformed.
bool ReadIndexEndpoint(const COid& name, size_t& at, CTableAddress& address, uint32_t& port) {
  const auto read = ReadIndexAddress(name, at);
  if (!read || at >= name.size() || name[at] > UINT16_MAX) return false;
  address = *read;
  port = name[at++];
  return true;
}

// The IPv6 rows of one of the version-neutral tables: its column under `column`, from the
// first IPv6 index on.
template <class TVisit>
EWalkEnd WalkIpv6(IMibAgent& agent, const COid& column, const CStopSignal& stop, TVisit visit) {
  COid start = column;
  start.push_back(kInetAddressIpv6);
  return WalkTable(agent, column, start, stop, [&](const CVarBind& binding) {
    if (binding.name[column.size()] == kInetAddressIpv6) visit(binding);
  });
}

EWalkEnd WalkTcp6(IMibAgent& agent, const CStopSignal& stop, std::vector<CTcpRecord>& records) {
  const EWalkEnd listeners =
      WalkIpv6(agent, kTcpListenerProcess, stop, [&](const CVarBind& binding) {
        CTcpRecord record{.state = kStateListening};
        record.remote.octets.assign(16, 0);
        size_t at = kTcpListenerProcess.size();
        if (ReadIndexEndpoint(binding.name, at, record.local, record.localPort)) {
          records.push_back(std::move(record));
        }
      });
  if (listeners != EWalkEnd::kComplete) return listeners;
  return WalkIpv6(agent, kTcpConnectionState, stop, [&](const CVarBind& binding) {
    CTcpRecord record{.state = MibNumber(binding.value)};
    size_t at = kTcpConnectionState.size();
    if (ReadIndexEndpoint(binding.name, at, record.local, record.localPort) &&
        ReadIndexEndpoint(binding.name, at, record.remote, record.remotePort)) {
      records.push_back(std::move(record));
    }
  });
}

EWalkEnd WalkUdp6(IMibAgent& agent, const CStopSignal& stop, std::vector<CUdpRecord>& records) {
  return WalkIpv6(agent, kUdpEndpointProcess, stop, [&](const CVarBind& binding) {
    CUdpRecord record;
    size_t at = kUdpEndpointProcess.size();
    if (ReadIndexEndpoint(binding.name, at, record.local, record.localPort)) {
      records.push_back(std::move(record));
    }
  });
}

// One poll's rows, added as they are made; false when the run ends (a failed query, a stop).
class CConnectionRows {
 public:
  CConnectionRows(CMibServices& services, const CStopSignal& stop, IRunListener& listener)
      : m_agent(*services.agent), m_names(*services.names, stop), m_stop(stop),
        m_listener(listener) {}

  // Walks then lists, TCP rows then UDP rows as `proto` asks, IPv6 after IPv4.
  EWalkEnd Poll(uint32_t proto, bool ipv6) {
    if (proto != kConnectionsUdp) {
      if (const EWalkEnd end = ListTcp(WalkTcp, "connections.tcp"); end != EWalkEnd::kComplete) {
        return end;
      }
      if (ipv6) {
        if (const EWalkEnd end = ListTcp(WalkTcp6, "connections.tcp6");
            end != EWalkEnd::kComplete) {
          return end;
        }
      }
    }
    if (proto != kConnectionsTcp) {
      if (const EWalkEnd end = ListUdp(WalkUdp, "connections.udp"); end != EWalkEnd::kComplete) {
        return end;
      }
      if (ipv6) return ListUdp(WalkUdp6, "connections.udp6");
    }
    return EWalkEnd::kComplete;
  }

 private:
  using TcpWalk = EWalkEnd (*)(IMibAgent&, const CStopSignal&, std::vector<CTcpRecord>&);
  using UdpWalk = EWalkEnd (*)(IMibAgent&, const CStopSignal&, std::vector<CUdpRecord>&);

  EWalkEnd ListTcp(TcpWalk walk, const char* protocolKey) {
    std::vector<CTcpRecord> records;
    if (const EWalkEnd end = walk(m_agent, m_stop, records); end != EWalkEnd::kComplete) {
      return end;
    }
    const std::string protocol = UiText(protocolKey);
    for (const CTcpRecord& record : records) {
      const std::string local = m_names.Endpoint(m_names.HostName(true, record.local),
                                                 m_names.ServiceName(record.localPort, "tcp"));
      const std::string remotePort = record.remote.IsUnspecified()
                                         ? "0"
                                         : m_names.ServiceName(record.remotePort, "tcp");
      const std::string remote =
          m_names.Endpoint(m_names.HostName(false, record.remote), remotePort);
      m_listener.OnRow({protocol, local, remote, ConnectionStateName(record.state)});
      if (m_stop.IsStopped()) return EWalkEnd::kStopped;
    }
    return EWalkEnd::kComplete;
  }

  EWalkEnd ListUdp(UdpWalk walk, const char* protocolKey) {
    std::vector<CUdpRecord> records;
    if (const EWalkEnd end = walk(m_agent, m_stop, records); end != EWalkEnd::kComplete) {
      return end;
    }
    const std::string protocol = UiText(protocolKey);
    for (const CUdpRecord& record : records) {
      m_listener.OnRow({protocol,
                        m_names.Endpoint(m_names.HostName(true, record.local),
                                         m_names.ServiceName(record.localPort, "udp")),
                        "*:*", ""});
      if (m_stop.IsStopped()) return EWalkEnd::kStopped;
    }
    return EWalkEnd::kComplete;
  }

  IMibAgent& m_agent;
  CEndpointNames m_names;
  const CStopSignal& m_stop;
  IRunListener& m_listener;
};

std::string PollTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64] = {};
  std::strftime(text, sizeof text, UiText("connections.time").c_str(), &local);
  return text;
}

std::optional<uint32_t> ParseProtoOption(std::string_view text) {
  return ParseOptionWord(
      text, {{"all", kConnectionsBoth}, {"tcp", kConnectionsTcp}, {"udp", kConnectionsUdp}});
}

}  // namespace

std::string ConnectionStateName(int64_t state) {
  static const char* const kKeys[] = {
      "connections.state.0", "connections.state.1", "connections.state.2",
      "connections.state.3", "connections.state.4", "connections.state.5",
      "connections.state.6", "connections.state.7", "connections.state.8",
      "connections.state.9", "connections.state.10", "connections.state.11"};
  return UiText(state >= 0 && state < static_cast<int64_t>(std::size(kKeys))
                    ? kKeys[state]
                    : kKeys[0]);
}

const CToolIdentity CConnectionsTool::kIdentity{
    ids::kCaptionConnections, ids::kCommandConnections, "NetStat", "connections",
    "lists this computer's TCP connections and UDP listeners, once or every few seconds",
    /*needsMib=*/true};

std::vector<CInputField<CConnectionsTool::Input>> CConnectionsTool::Inputs() { return {}; }

std::vector<CSettingField<CConnectionsTool::Settings>> CConnectionsTool::SettingFields() {
  return {{{.name = "Retry",
            .kind = ESettingKind::kFlag,
            .control = ESettingControl::kCheckBox,
            .controlId = "1094",
            .defaultValue = 0,
            .labelKey = "5019.1094",
            .help = "poll again and again",
            .option = ""},
           &Settings::retry},
          {{.name = "RetryTime",
            .kind = ESettingKind::kNumber,
            .control = ESettingControl::kMinutesSeconds,
            .controlId = "1350",
            .defaultValue = 5,
            .minimum = 0,
            .maximum = 59 * 60 + 59,
            .valueName = "SECONDS",
            .help = "poll every SECONDS (0: without a pause) until Ctrl-C, each poll after a "
                    "\"Start:\" row",
            .option = "poll",
            .optionSetsSetting = "Retry"},
           &Settings::retryTime},
          {{.name = "ClearPoll",
            .kind = ESettingKind::kFlag,
            .control = ESettingControl::kCheckBox,
            .controlId = "1051",
            .defaultValue = 0,
            .labelKey = "5019.1051",
            .help = "empty the list before each repeated poll",
            .option = ""},
           &Settings::clearPoll},
          {{.name = "Proto",
            .kind = ESettingKind::kChoice,
            .control = ESettingControl::kRadioGroup,
            .controlId = "1093",
            .defaultValue = kConnectionsBoth,
            .minimum = 0,
            .maximum = 2,
            .labelKey = "5019.1093",
            .valueName = "tcp|udp|all",
            .help = "tcp, udp or all (the default)",
            .parseOption = ParseProtoOption,
            .radios = {{kConnectionsBoth, "1092", "5019.1092"},
                       {kConnectionsUdp, "1025", "5019.1025"},
                       {kConnectionsTcp, "1026", "5019.1026"}}},
           &Settings::proto},
          {{.name = "IPv6",
            .kind = ESettingKind::kFlag,
            .control = ESettingControl::kCheckBox,
            .controlId = "IPv6",
            .defaultValue = 0,
            .labelKey = "5019.ipv6",
            .help = "list IPv6 sockets too, after the IPv4 ones",
            .option = "ipv6"},
           &Settings::ipv6}};
}

std::vector<std::string> CConnectionsTool::Columns() {
  return {LoadString(ids::kColumnProtocol), LoadString(ids::kColumnLocalAddress),
          LoadString(ids::kColumnRemoteAddress), LoadString(ids::kColumnConnectionState)};
}
std::vector<CReadoutDeclaration> CConnectionsTool::Readouts() { return {}; }

CResult CConnectionsTool::Check(Input& /*input*/, const Settings& /*settings*/) {
  return CResult::Ok();
}

CResult CConnectionsTool::Run(const Input& /*input*/, const Settings& settings,
                              Services& services, const CStopSignal& stop,
                              IRunListener& listener) {
  CConnectionRows rows(services, stop, listener);
  for (;;) {
    if (settings.retry) listener.OnRow({UiText("connections.start"), PollTime(), "", ""});
    if (const CResult started = StartMibRun(*services.agent); !started.IsOk()) return started;
    if (stop.IsStopped()) return CResult::Stopped();
    switch (rows.Poll(settings.proto, settings.ipv6)) {
      case EWalkEnd::kComplete:
        break;
      case EWalkEnd::kQueryFailed:
        return CResult::Ok();  // ends quietly; the rows so far stay
      case EWalkEnd::kStopped:
        return CResult::Stopped();
    }
    if (!settings.retry) return CResult::Ok();
    if (stop.WaitFor(std::chrono::seconds(settings.retryTime))) return CResult::Stopped();
    if (settings.clearPoll) listener.OnClearList();
  }
}

std::string CConnectionsTool::Report(const Input& /*input*/, const Settings& /*settings*/,
                                     const CRunOutput& output) {
  return LoadString(ids::kCaptionConnections) + "\r\n\r\n" + ListToText(Columns(), output.rows);
}

const CToolDescriptor& ConnectionsTool() { return DescriptorOf<CConnectionsTool>(); }
