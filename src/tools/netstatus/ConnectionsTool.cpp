#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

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
const COid kTcpConnectionProcess{1, 3, 6, 1, 2, 1, 6, 19, 1, 8};
// hrSWRunName: a running program's name by its process id.
const COid kRunningProgramName{1, 3, 6, 1, 2, 1, 25, 4, 2, 1, 2};
constexpr int64_t kStateListening = 2;

struct CTcpRecord {
  int64_t state = 0;
  CTableAddress local = CTableAddress::FromIpv4(0);
  uint32_t localPort = 0;
  CTableAddress remote = CTableAddress::FromIpv4(0);
  uint32_t remotePort = 0;
  // The owning process where the walk's table gave it (0: none the user may see).
  std::optional<uint32_t> process = std::nullopt;
};

struct CUdpRecord {
  CTableAddress local = CTableAddress::FromIpv4(0);
  uint32_t localPort = 0;
  std::optional<uint32_t> process = std::nullopt;  // as in CTcpRecord
};

enum class EWalkEnd {
  kComplete,     // the walk passed the table's end
  kQueryFailed,  // the agent refused a get-next: the run ends
  kStopped,
};

// A get-next walk through the table under `prefix`, from `start`: `visit` gets each binding
// under it. A name that leaves the prefix or does not move forward ends the walk, so an agent
// that repeats a name or jumps elsewhere cannot keep it going; so does the end of the agent's
// objects. One binding goes back and forth: the agent replaces its name with the next one's,
// so that a walk of many rows makes no copies of its own.
template <class TVisit>
EWalkEnd WalkTable(IMibAgent& agent, const COid& prefix, const COid& start,
                   const CStopSignal& stop, TVisit visit) {
  CVarBindList bindings{MakeRequestBinding(start)};
  COid asked;
  for (;;) {
    asked = bindings.front().name;
    bindings.front().value.asnType = kAsnNull;
    int32_t errorStatus = 0;
    int32_t errorIndex = 0;
    const bool ok = agent.ExtensionQuery(kPduGetNext, bindings, errorStatus, errorIndex);
    if (stop.IsStopped()) return EWalkEnd::kStopped;
    if (!ok) return errorStatus == kSnmpNoSuchName ? EWalkEnd::kComplete : EWalkEnd::kQueryFailed;
    const CVarBind& binding = bindings.front();
    if (binding.name.size() <= prefix.size() || !OidStartsWith(binding.name, prefix) ||
        binding.name <= asked) {
      return EWalkEnd::kComplete;
    }
    visit(binding);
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
        CTcpRecord record{.state = kStateListening, .process = binding.value.number};
        record.remote = CTableAddress::Ipv6Any();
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
    CUdpRecord record{.process = binding.value.number};
    size_t at = kUdpEndpointProcess.size();
    if (ReadIndexEndpoint(binding.name, at, record.local, record.localPort)) {
      records.push_back(std::move(record));
    }
  });
}

// An address and port as the version-neutral tables index them: type, length, octets, port.
void AppendIndexEndpoint(COid& name, const CTableAddress& address, uint32_t port) {
  name.push_back(address.IsIpv6() ? kInetAddressIpv6 : kInetAddressIpv4);
  name.push_back(address.length);
  name.insert(name.end(), address.Octets().begin(), address.Octets().end());
  name.push_back(port);
}

// The owners of the rows as netstat -p writes them, "pid/program", from the process columns
// of the version-neutral tables and the running programs' names; empty where the user may not
// see the owner. A dual-stack socket that an IPv4 row shows as 0.0.0.0 is indexed there by
// its IPv6 address ::.
class COwnerNames {
 public:
  explicit COwnerNames(IMibAgent& agent) : m_agent(agent) {}

  std::string OfTcp(const CTcpRecord& record) {
    if (record.process) return Text(*record.process);
    if (record.state == kStateListening) {
      return Text(ProcessOf(kTcpListenerProcess, record.local, record.localPort, true));
    }
    COid name = kTcpConnectionProcess;
    AppendIndexEndpoint(name, record.local, record.localPort);
    AppendIndexEndpoint(name, record.remote, record.remotePort);
    const CMibAnswer answer = MibGet(m_agent, {name});
    return Text(answer.ok ? static_cast<uint32_t>(MibNumber(answer.bindings[0].value)) : 0);
  }

  std::string OfUdp(const CUdpRecord& record) {
    if (record.process) return Text(*record.process);
    return Text(ProcessOf(kUdpEndpointProcess, record.local, record.localPort, false));
  }

 private:
  // The process of the row of `column` indexed by the endpoint (`whole`: the endpoint is the
  // whole index, a listener's) or by the endpoint and more (the first such row: a UDP
  // endpoint's index goes on with the remote end); for 0.0.0.0 the row of :: when there is
  // none of its own. 0 when there is none.
  uint32_t ProcessOf(const COid& column, const CTableAddress& local, uint32_t port, bool whole) {
    if (const auto process = ProcessUnder(column, local, port, whole)) return *process;
    if (local.IsIpv6() || !local.IsUnspecified()) return 0;
    return ProcessUnder(column, CTableAddress::Ipv6Any(), port, whole).value_or(0);
  }
  std::optional<uint32_t> ProcessUnder(const COid& column, const CTableAddress& local,
                                       uint32_t port, bool whole) {
    COid name = column;
    AppendIndexEndpoint(name, local, port);
    const CMibAnswer answer = whole ? MibGet(m_agent, {name}) : MibGetNext(m_agent, name);
    if (!answer.ok || !OidStartsWith(answer.bindings[0].name, name)) return std::nullopt;
    return static_cast<uint32_t>(MibNumber(answer.bindings[0].value));
  }

  // "pid/program"; the bare process id when its program is gone; empty for 0.
  const std::string& Text(uint32_t process) {
    const auto known = m_texts.find(process);
    if (known != m_texts.end()) return known->second;
    std::string text;
    if (process != 0) {
      COid name = kRunningProgramName;
      name.push_back(process);
      const CMibAnswer answer = MibGet(m_agent, {name});
      text = std::to_string(process);
      if (answer.ok) text += "/" + answer.bindings[0].value.AsText();
    }
    return m_texts.emplace(process, std::move(text)).first->second;
  }

  IMibAgent& m_agent;
  std::map<uint32_t, std::string> m_texts;  // by process id
};

// One poll's rows, added as they are made; false when the run ends (a failed query, a stop).
class CConnectionRows {
 public:
  // With `owners`, each row ends with its owner.
  CConnectionRows(CMibServices& services, bool owners, const CStopSignal& stop,
                  IRunListener& listener)
      : m_agent(*services.agent), m_names(*services.names, stop), m_stop(stop),
        m_listener(listener) {
    if (owners) m_owners.emplace(m_agent);
  }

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
      const std::string& state = StateName(record.state);
      if (m_owners) {
        m_listener.OnRow({protocol, local, remote, state, m_owners->OfTcp(record)});
      } else {
        m_listener.OnRow({protocol, local, remote, state});
      }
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
      const std::string local = m_names.Endpoint(m_names.HostName(true, record.local),
                                                 m_names.ServiceName(record.localPort, "udp"));
      if (m_owners) {
        m_listener.OnRow({protocol, local, "*:*", "", m_owners->OfUdp(record)});
      } else {
        m_listener.OnRow({protocol, local, "*:*", ""});
      }
      if (m_stop.IsStopped()) return EWalkEnd::kStopped;
    }
    return EWalkEnd::kComplete;
  }

  // The name of tcpConnState `state`, looked up once a run.
  const std::string& StateName(int64_t state) {
    auto known = m_stateNames.find(state);
    if (known == m_stateNames.end()) {
      known = m_stateNames.emplace(state, ConnectionStateName(state)).first;
    }
    return known->second;
  }

  IMibAgent& m_agent;
  CEndpointNames m_names;
  const CStopSignal& m_stop;
  IRunListener& m_listener;
  std::optional<COwnerNames> m_owners;
  std::map<int64_t, std::string> m_stateNames;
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
           &Settings::ipv6},
          {{.name = "Process",
            .kind = ESettingKind::kFlag,
            .control = ESettingControl::kCheckBox,
            .controlId = "Process",
            .defaultValue = 0,
            .labelKey = "5019.process",
            .help = "add a column with each socket's owner, \"pid/program\", where this user "
                    "may see it (--json always has it)",
            .option = "process",
            .onInJson = true},
           &Settings::process}};
}

std::vector<std::string> CConnectionsTool::Columns() {
  return {LoadString(ids::kColumnProtocol), LoadString(ids::kColumnLocalAddress),
          LoadString(ids::kColumnRemoteAddress), LoadString(ids::kColumnConnectionState),
          UiText("connections.process")};
}
std::vector<CReadoutDeclaration> CConnectionsTool::Readouts() { return {}; }

CResult CConnectionsTool::Check(Input& /*input*/, const Settings& /*settings*/) {
  return CResult::Ok();
}

CResult CConnectionsTool::Run(const Input& /*input*/, const Settings& settings,
                              Services& services, const CStopSignal& stop,
                              IRunListener& listener) {
  CConnectionRows rows(services, settings.process, stop, listener);
  for (;;) {
    if (settings.retry) {
      std::vector<std::string> start{UiText("connections.start"), PollTime(), "", ""};
      if (settings.process) start.emplace_back();
      listener.OnRow(start);
    }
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

std::string CConnectionsTool::Report(const Input& /*input*/, const Settings& settings,
                                     const CRunOutput& output) {
  const std::string title = LoadString(ids::kCaptionConnections) + "\r\n\r\n";
  std::vector<std::string> columns = Columns();
  if (settings.process) return title + ListToText(columns, output.rows);
  // Without owners: the page's list still has their (empty, hidden) column.
  columns.resize(kConnectionsOwnerColumn);
  std::deque<std::vector<std::string>> rows;
  for (const auto& row : output.rows) {
    rows.emplace_back(row.begin(),
                      row.begin() + static_cast<std::ptrdiff_t>(
                                        std::min(row.size(), kConnectionsOwnerColumn)));
  }
  return title + ListToText(columns, rows);
}

const CToolDescriptor& ConnectionsTool() { return DescriptorOf<CConnectionsTool>(); }
