#include "net/mib/MibAgent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_arp.h>
#include <linux/if.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <array>
#include <string_view>
#include <utility>

#include "net/mib/MibProcFiles.h"

namespace {

constexpr size_t kSnmpFileCap = 1024 * 1024;

COid Mib2(std::initializer_list<uint32_t> rest) {
  COid oid{1, 3, 6, 1, 2, 1};
  oid.insert(oid.end(), rest);
  return oid;
}

uint32_t Low32(uint64_t value) { return static_cast<uint32_t>(value); }

// Index comparison as OID order: component by component, a shorter prefix first.
bool IndexLess(std::span<const uint32_t> a, std::span<const uint32_t> b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

// The parts of the stack one initialisation has read so far, and the nodes over them. A part
// is read when a node first needs it; a part that cannot be read marks the query failed.
struct CMibState {
  explicit CMibState(IStackReader& stackReader);

  const CSnmpCounters* Snmp();
  const std::vector<CLinkInfo>* Links();
  const std::vector<CRouteInfo>* Routes();
  const std::vector<CSocketInfo>* Sockets(uint8_t protocol);
  const CSocketOwners& Owners();
  // ifIndex of the link with kernel index `kernelIndex`; 0 when it is not (or no longer) there.
  uint32_t InterfaceNumber(int32_t kernelIndex);

  IStackReader& reader;
  bool failed = false;
  CStackReadFailure failure;
  std::vector<std::unique_ptr<CMibNode>> nodes;  // in prefix order

 private:
  template <typename T, typename TRead>
  const T* Load(std::optional<T>& part, TRead read);

  std::optional<CSnmpCounters> m_snmp;
  std::optional<std::vector<CLinkInfo>> m_links;
  std::optional<std::vector<CRouteInfo>> m_routes;
  std::optional<std::vector<CSocketInfo>> m_tcp;
  std::optional<std::vector<CSocketInfo>> m_udp;
  std::optional<CSocketOwners> m_owners;
};

template <typename T, typename TRead>
const T* CMibState::Load(std::optional<T>& part, TRead read) {
  if (part) return &*part;
  T value{};
  CStackReadFailure readFailure;
  if (!read(value, readFailure)) {
    failed = true;
    failure = std::move(readFailure);
    return nullptr;
  }
  part = std::move(value);
  return &*part;
}

const CSnmpCounters* CMibState::Snmp() {
  return Load(m_snmp, [&](CSnmpCounters& counters, CStackReadFailure& readFailure) {
    std::string text;
    if (!reader.ReadNetFile("snmp", kSnmpFileCap, text, readFailure)) return false;
    counters = ParseSnmpCounters(text);
    return true;
  });
}

const std::vector<CLinkInfo>* CMibState::Links() {
  return Load(m_links, [&](std::vector<CLinkInfo>& links, CStackReadFailure& readFailure) {
    if (!reader.ReadLinks(links, readFailure)) return false;
    // MIB-II numbers interfaces 1..ifNumber; kernel indexes have gaps, so number them in
    // kernel order.
    std::sort(links.begin(), links.end(),
              [](const CLinkInfo& a, const CLinkInfo& b) { return a.index < b.index; });
    return true;
  });
}

const std::vector<CRouteInfo>* CMibState::Routes() {
  return Load(m_routes, [&](std::vector<CRouteInfo>& routes, CStackReadFailure& readFailure) {
    return reader.ReadRoutes(routes, readFailure);
  });
}

const std::vector<CSocketInfo>* CMibState::Sockets(uint8_t protocol) {
  return Load(protocol == IPPROTO_TCP ? m_tcp : m_udp,
              [&](std::vector<CSocketInfo>& sockets, CStackReadFailure& readFailure) {
                return reader.ReadSockets(protocol, sockets, readFailure);
              });
}

const CSocketOwners& CMibState::Owners() {
  if (!m_owners) m_owners = reader.ReadOwners();
  return *m_owners;
}

uint32_t CMibState::InterfaceNumber(int32_t kernelIndex) {
  const auto* links = Links();
  if (links == nullptr) return 0;
  const auto found = std::lower_bound(
      links->begin(), links->end(), kernelIndex,
      [](const CLinkInfo& link, int32_t index) { return link.index < index; });
  if (found == links->end() || found->index != kernelIndex) return 0;
  return static_cast<uint32_t>(found - links->begin() + 1);
}

namespace {

// One object with instance 0, its value made from the state when asked; nullopt when the
// part it comes from could not be read.
class CScalarNode final : public CMibNode {
 public:
  using Reader = std::function<std::optional<CAsnAny>(CMibState&)>;
  CScalarNode(CMibState& state, COid name, Reader read)
      : m_state(state), m_name(std::move(name)), m_read(std::move(read)) {}

  const COid& Prefix() const override { return m_name; }
  bool Get(const COid& name, CAsnAny& value) const override {
    if (name != m_name) return false;
    return Read(value);
  }
  bool Next(const COid& name, COid& found, CAsnAny& value) const override {
    if (name >= m_name) return false;
    found = m_name;
    return Read(value);
  }

 private:
  bool Read(CAsnAny& value) const {
    auto read = m_read(m_state);
    if (!read) return false;
    value = std::move(*read);
    return true;
  }
  CMibState& m_state;
  COid m_name;
  Reader m_read;
};

// The rows of a table in index order; their cells are made when asked.
class CTableRows {
 public:
  virtual ~CTableRows() = default;
  virtual size_t Count() const = 0;
  virtual void AppendIndex(size_t row, COid& name) const = 0;
  virtual CAsnAny Value(size_t row, uint32_t column) const = 0;
};

// Rows of type `Row`, sorted by `less` (which must order them as their indexes do) with the
// later of rows that share an index dropped.
template <typename Row>
class CRowsOf final : public CTableRows {
 public:
  using Index = std::function<void(const Row&, COid&)>;
  using Cell = std::function<CAsnAny(const Row&, uint32_t)>;
  CRowsOf(std::vector<Row> rows, Index index, Cell cell)
      : m_rows(std::move(rows)), m_index(std::move(index)), m_cell(std::move(cell)) {}

  template <typename TLess>
  void Sort(TLess less) {
    if (!std::is_sorted(m_rows.begin(), m_rows.end(), less)) {
      std::stable_sort(m_rows.begin(), m_rows.end(), less);
    }
    const auto same = [&](const Row& a, const Row& b) { return !less(a, b) && !less(b, a); };
    m_rows.erase(std::unique(m_rows.begin(), m_rows.end(), same), m_rows.end());
  }
  std::vector<Row>& Rows() { return m_rows; }

  size_t Count() const override { return m_rows.size(); }
  void AppendIndex(size_t row, COid& name) const override { m_index(m_rows[row], name); }
  CAsnAny Value(size_t row, uint32_t column) const override { return m_cell(m_rows[row], column); }

 private:
  std::vector<Row> m_rows;
  Index m_index;
  Cell m_cell;
};

// A table under `entry` with the given columns (ascending), built from the state on first
// use. A walk that goes on from its last answer takes the next cell without a search.
class CTableNode final : public CMibNode {
 public:
  using Builder = std::function<std::unique_ptr<CTableRows>(CMibState&)>;
  CTableNode(CMibState& state, COid entry, std::vector<uint32_t> columns, Builder build)
      : m_state(state), m_entry(std::move(entry)), m_columns(std::move(columns)),
        m_build(std::move(build)) {}

  const COid& Prefix() const override { return m_entry; }

  bool Get(const COid& name, CAsnAny& value) const override {
    const CTableRows* rows = Rows();
    if (rows == nullptr || name.size() <= m_entry.size() + 1) return false;
    const uint32_t column = name[m_entry.size()];
    if (!std::binary_search(m_columns.begin(), m_columns.end(), column)) return false;
    const std::span<const uint32_t> index(name.begin() + static_cast<std::ptrdiff_t>(m_entry.size() + 1),
                                          name.end());
    const size_t row = FirstRowNotBefore(*rows, index);
    if (row == rows->Count()) return false;
    COid& scratch = Scratch();
    rows->AppendIndex(row, scratch);
    if (!std::equal(scratch.begin(), scratch.end(), index.begin(), index.end())) return false;
    value = rows->Value(row, column);
    return true;
  }

  bool Next(const COid& name, COid& found, CAsnAny& value) const override {
    const CTableRows* rows = Rows();
    if (rows == nullptr || rows->Count() == 0) return false;
    size_t columnAt = 0;
    size_t row = 0;
    if (m_lastRow && name == m_lastName) {
      columnAt = m_lastColumnAt;
      row = *m_lastRow + 1;
    } else if (name.size() > m_entry.size() && OidStartsWith(name, m_entry)) {
      const uint32_t column = name[m_entry.size()];
      columnAt = static_cast<size_t>(
          std::lower_bound(m_columns.begin(), m_columns.end(), column) - m_columns.begin());
      if (columnAt < m_columns.size() && m_columns[columnAt] == column) {
        const std::span<const uint32_t> index(
            name.begin() + static_cast<std::ptrdiff_t>(m_entry.size() + 1), name.end());
        row = FirstRowAfter(*rows, index);
      }
    }
    if (row == rows->Count()) {
      ++columnAt;
      row = 0;
    }
    if (columnAt >= m_columns.size()) return false;
    found.assign(m_entry.begin(), m_entry.end());
    found.push_back(m_columns[columnAt]);
    rows->AppendIndex(row, found);
    value = rows->Value(row, m_columns[columnAt]);
    m_lastName = found;
    m_lastColumnAt = columnAt;
    m_lastRow = row;
    return true;
  }

 private:
  const CTableRows* Rows() const {
    if (!m_built) {
      m_rows = m_build(m_state);
      m_built = m_rows != nullptr;
    }
    return m_rows.get();
  }

  COid& Scratch() const {
    m_scratch.clear();
    return m_scratch;
  }

  // The first row whose index is not before (or, for FirstRowAfter, is after) `index`.
  size_t FirstRowNotBefore(const CTableRows& rows, std::span<const uint32_t> index) const {
    return Partition(rows, [&](std::span<const uint32_t> row) { return IndexLess(row, index); });
  }
  size_t FirstRowAfter(const CTableRows& rows, std::span<const uint32_t> index) const {
    return Partition(rows, [&](std::span<const uint32_t> row) { return !IndexLess(index, row); });
  }
  template <typename TBefore>
  size_t Partition(const CTableRows& rows, TBefore before) const {
    size_t low = 0;
    size_t high = rows.Count();
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      COid& scratch = Scratch();
      rows.AppendIndex(middle, scratch);
      if (before(scratch)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

  CMibState& m_state;
  COid m_entry;
  std::vector<uint32_t> m_columns;
  Builder m_build;
  mutable bool m_built = false;
  mutable std::unique_ptr<CTableRows> m_rows;
  mutable COid m_scratch;
  mutable COid m_lastName;
  mutable size_t m_lastColumnAt = 0;
  mutable std::optional<size_t> m_lastRow;
};

}  // namespace

namespace {

// The bare four octets of the IPv4 tables' indexes.
void AppendAddress(COid& oid, const CInetAddress& address) {
  for (const uint8_t octet : address.Bytes()) oid.push_back(octet);
}

void AppendEndpoint(COid& oid, const CInetAddress& address, uint16_t port, bool typed) {
  if (typed) {
    AppendInetAddress(oid, address);
  } else {
    AppendAddress(oid, address);
  }
  oid.push_back(port);
}

constexpr uint8_t kV4MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool IsV4Mapped(const CInetAddress& address) {
  return address.type == kInetAddressIpv6 &&
         std::equal(std::begin(kV4MappedPrefix), std::end(kV4MappedPrefix), address.octets.begin());
}

// The IPv4 address inside a mapped one; 0.0.0.0 for ::.
CInetAddress AsIpv4(const CInetAddress& address) {
  if (address.type == kInetAddressIpv4) return address;
  CInetAddress ipv4;
  if (IsV4Mapped(address)) std::copy_n(address.octets.begin() + 12, 4, ipv4.octets.begin());
  return ipv4;
}

// An IPv6 socket that talks IPv4 only: its address is mapped (a client of a dual-stack
// listener, or a socket bound to one).
bool IsIpv4Only(const CSocketInfo& socket) {
  return socket.local.type == kInetAddressIpv4 || IsV4Mapped(socket.local);
}

// A socket on :: that also takes IPv4 peers: a dual-stack listener or unbound UDP socket.
bool IsDualStack(const CSocketInfo& socket) {
  return socket.local.type == kInetAddressIpv6 && socket.local.IsUnspecified() &&
         !socket.v6Only && (socket.remote.IsUnspecified() || IsV4Mapped(socket.remote));
}

// A row of a socket table: a socket, and whether it is shown with its IPv4 addresses.
struct CSocketRowRef {
  const CSocketInfo* socket;
  bool ipv4;
  CInetAddress Local() const { return ipv4 ? AsIpv4(socket->local) : socket->local; }
  CInetAddress Remote() const { return ipv4 ? AsIpv4(socket->remote) : socket->remote; }
};

bool EndpointsLess(const CSocketRowRef& a, const CSocketRowRef& b) {
  const CInetAddress aLocal = a.Local();
  const CInetAddress bLocal = b.Local();
  const CInetAddress aRemote = a.Remote();
  const CInetAddress bRemote = b.Remote();
  return std::tie(aLocal.type, aLocal.octets, a.socket->localPort, aRemote.type, aRemote.octets,
                  a.socket->remotePort) < std::tie(bLocal.type, bLocal.octets, b.socket->localPort,
                                                   bRemote.type, bRemote.octets,
                                                   b.socket->remotePort);
}

bool LocalLess(const CSocketRowRef& a, const CSocketRowRef& b) {
  const CInetAddress aLocal = a.Local();
  const CInetAddress bLocal = b.Local();
  return std::tie(aLocal.type, aLocal.octets, a.socket->localPort) <
         std::tie(bLocal.type, bLocal.octets, b.socket->localPort);
}

// Kernel TCP states (include/net/tcp_states.h) as tcpConnState values.
constexpr uint8_t kTcpListen = 10;
int32_t TcpConnState(uint8_t kernelState) {
  static constexpr int32_t kStates[] = {0, 5, 3, 4, 6, 7, 11, 1, 8, 9, 2, 10};
  return kernelState < std::size(kStates) && kernelState > 0 ? kStates[kernelState] : 1;
}

// The owning process of a socket row (0 when unknown); the owners are looked up on first use.
CAsnAny ProcessOf(CMibState& state, const CSocketInfo& socket) {
  const auto& owners = state.Owners();
  const auto found = owners.find(socket.inode);
  return CAsnAny::Unsigned(kAsnGauge32, found == owners.end() ? 0 : found->second.pid);
}

// The sockets of `protocol` as rows: IPv4 ones and those that take IPv4 peers shown with
// their IPv4 addresses when `ipv4Rows`, else every socket by its own addresses (a mapped one
// as IPv4); `keep` chooses.
template <typename TKeep>
std::vector<CSocketRowRef> SocketRows(const std::vector<CSocketInfo>& sockets, bool ipv4Rows,
                                      TKeep keep) {
  std::vector<CSocketRowRef> rows;
  rows.reserve(sockets.size());
  for (const CSocketInfo& socket : sockets) {
    if (!keep(socket)) continue;
    if (ipv4Rows) {
      if (IsIpv4Only(socket) || IsDualStack(socket)) rows.push_back({&socket, true});
    } else {
      rows.push_back({&socket, IsIpv4Only(socket)});
    }
  }
  return rows;
}

using CSocketRows = CRowsOf<CSocketRowRef>;

std::unique_ptr<CTableRows> TcpConnTable(CMibState& state) {
  const auto* sockets = state.Sockets(IPPROTO_TCP);
  if (sockets == nullptr) return nullptr;
  auto rows = std::make_unique<CSocketRows>(
      SocketRows(*sockets, true, [](const CSocketInfo&) { return true; }),
      [](const CSocketRowRef& row, COid& index) {
        AppendEndpoint(index, row.Local(), row.socket->localPort, false);
        AppendEndpoint(index, row.Remote(), row.socket->remotePort, false);
      },
      [](const CSocketRowRef& row, uint32_t column) {
        switch (column) {
          case 1:
            return CAsnAny::Integer(TcpConnState(row.socket->state));
          case 2:
            return CAsnAny::IpAddress(row.Local().Ipv4());
          case 3:
            return CAsnAny::Integer(row.socket->localPort);
          case 4:
            return CAsnAny::IpAddress(row.Remote().Ipv4());
          default:
            return CAsnAny::Integer(row.socket->remotePort);
        }
      });
  rows->Sort(EndpointsLess);
  return rows;
}

std::unique_ptr<CTableRows> TcpConnectionTable(CMibState& state) {
  const auto* sockets = state.Sockets(IPPROTO_TCP);
  if (sockets == nullptr) return nullptr;
  auto rows = std::make_unique<CSocketRows>(
      SocketRows(*sockets, false,
                 [](const CSocketInfo& socket) { return socket.state != kTcpListen; }),
      [](const CSocketRowRef& row, COid& index) {
        AppendEndpoint(index, row.Local(), row.socket->localPort, true);
        AppendEndpoint(index, row.Remote(), row.socket->remotePort, true);
      },
      [&state](const CSocketRowRef& row, uint32_t column) {
        if (column == 7) return CAsnAny::Integer(TcpConnState(row.socket->state));
        return ProcessOf(state, *row.socket);
      });
  rows->Sort(EndpointsLess);
  return rows;
}

std::unique_ptr<CTableRows> TcpListenerTable(CMibState& state) {
  const auto* sockets = state.Sockets(IPPROTO_TCP);
  if (sockets == nullptr) return nullptr;
  auto rows = std::make_unique<CSocketRows>(
      SocketRows(*sockets, false,
                 [](const CSocketInfo& socket) { return socket.state == kTcpListen; }),
      [](const CSocketRowRef& row, COid& index) {
        AppendEndpoint(index, row.Local(), row.socket->localPort, true);
      },
      [&state](const CSocketRowRef& row, uint32_t) { return ProcessOf(state, *row.socket); });
  rows->Sort(LocalLess);
  return rows;
}

std::unique_ptr<CTableRows> UdpTable(CMibState& state) {
  const auto* sockets = state.Sockets(IPPROTO_UDP);
  if (sockets == nullptr) return nullptr;
  auto rows = std::make_unique<CSocketRows>(
      SocketRows(*sockets, true, [](const CSocketInfo&) { return true; }),
      [](const CSocketRowRef& row, COid& index) {
        AppendEndpoint(index, row.Local(), row.socket->localPort, false);
      },
      [](const CSocketRowRef& row, uint32_t column) {
        if (column == 1) return CAsnAny::IpAddress(row.Local().Ipv4());
        return CAsnAny::Integer(row.socket->localPort);
      });
  rows->Sort(LocalLess);
  return rows;
}

// udpEndpointTable: sockets that share addresses and ports (SO_REUSEPORT) are told apart by
// a last index component, numbered from 1 in the kernel's order.
struct CUdpEndpointRow {
  CSocketRowRef socket;
  uint32_t instance = 1;
};

std::unique_ptr<CTableRows> UdpEndpointTable(CMibState& state) {
  const auto* sockets = state.Sockets(IPPROTO_UDP);
  if (sockets == nullptr) return nullptr;
  std::vector<CUdpEndpointRow> endpoints;
  for (const CSocketRowRef& row :
       SocketRows(*sockets, false, [](const CSocketInfo&) { return true; })) {
    endpoints.push_back({row});
  }
  std::stable_sort(endpoints.begin(), endpoints.end(),
                   [](const CUdpEndpointRow& a, const CUdpEndpointRow& b) {
                     return EndpointsLess(a.socket, b.socket);
                   });
  for (size_t i = 1; i < endpoints.size(); ++i) {
    if (!EndpointsLess(endpoints[i - 1].socket, endpoints[i].socket)) {
      endpoints[i].instance = endpoints[i - 1].instance + 1;
    }
  }
  return std::make_unique<CRowsOf<CUdpEndpointRow>>(
      std::move(endpoints),
      [](const CUdpEndpointRow& row, COid& index) {
        AppendEndpoint(index, row.socket.Local(), row.socket.socket->localPort, true);
        AppendEndpoint(index, row.socket.Remote(), row.socket.socket->remotePort, true);
        index.push_back(row.instance);
      },
      [&state](const CUdpEndpointRow& row, uint32_t) {
        return ProcessOf(state, *row.socket.socket);
      });
}

// The programs that own sockets, by process id (hrSWRunIndex, hrSWRunName).
std::unique_ptr<CTableRows> RunningPrograms(CMibState& state) {
  std::vector<std::pair<uint32_t, std::string>> programs;
  for (const auto& [inode, owner] : state.Owners()) programs.emplace_back(owner.pid, owner.program);
  auto rows = std::make_unique<CRowsOf<std::pair<uint32_t, std::string>>>(
      std::move(programs),
      [](const std::pair<uint32_t, std::string>& row, COid& index) { index.push_back(row.first); },
      [](const std::pair<uint32_t, std::string>& row, uint32_t column) {
        if (column == 1) return CAsnAny::Integer(static_cast<int32_t>(row.first));
        return CAsnAny::Text(row.second);
      });
  rows->Sort([](const auto& a, const auto& b) { return a.first < b.first; });
  return rows;
}

int32_t IfType(uint16_t linkType) {
  if (linkType == ARPHRD_ETHER) return 6;        // ethernetCsmacd
  if (linkType == ARPHRD_LOOPBACK) return 24;    // softwareLoopback
  if (linkType == ARPHRD_NONE) return 53;        // propVirtual: tun and other L3 devices
  if (linkType == ARPHRD_TUNNEL || linkType == ARPHRD_TUNNEL6 || linkType == ARPHRD_SIT) {
    return 131;                                  // tunnel
  }
  return 1;                                      // other
}

int32_t OperStatus(const CLinkInfo& link) {
  switch (link.operState) {
    case IF_OPER_UP:
      return 1;
    case IF_OPER_DOWN:
      return 2;
    case IF_OPER_TESTING:
      return 3;
    case IF_OPER_DORMANT:
      return 5;
    case IF_OPER_NOTPRESENT:
      return 6;
    case IF_OPER_LOWERLAYERDOWN:
      return 7;
    default:
      // Loopback and many virtual links say "unknown" while they carry traffic.
      return link.flags & IFF_UP ? 1 : 4;
  }
}

// The rows of ifTable and ifXTable: the links in kernel order, numbered from 1.
struct CLinkRow {
  const CLinkInfo* link;
  uint32_t number;
};

std::vector<CLinkRow> LinkRows(const std::vector<CLinkInfo>& links) {
  std::vector<CLinkRow> rows;
  for (size_t i = 0; i < links.size(); ++i) {
    rows.push_back({&links[i], static_cast<uint32_t>(i + 1)});
  }
  return rows;
}

void AppendLinkNumber(const CLinkRow& row, COid& index) { index.push_back(row.number); }

std::unique_ptr<CTableRows> IfTable(CMibState& state) {
  const auto* links = state.Links();
  if (links == nullptr) return nullptr;
  return std::make_unique<CRowsOf<CLinkRow>>(
      LinkRows(*links), AppendLinkNumber, [](const CLinkRow& row, uint32_t column) {
        const CLinkInfo& link = *row.link;
        const CLinkCounters& counts = link.counters;
        const auto counter = [](uint64_t value) {
          return CAsnAny::Unsigned(kAsnCounter32, Low32(value));
        };
        switch (column) {
          case 1:
            return CAsnAny::Integer(static_cast<int32_t>(row.number));
          case 2:
            return CAsnAny::Text(link.name);
          case 3:
            return CAsnAny::Integer(IfType(link.type));
          case 4:
            return CAsnAny::Integer(static_cast<int32_t>(std::min<uint32_t>(link.mtu, INT32_MAX)));
          case 5:
            return CAsnAny::Unsigned(kAsnGauge32, 0);  // the kernel's links do not say
          case 6:
            return CAsnAny::Octets(link.address);
          case 7:
            return CAsnAny::Integer(link.flags & IFF_UP ? 1 : 2);
          case 8:
            return CAsnAny::Integer(OperStatus(link));
          case 10:
            return counter(counts.rxBytes);
          case 11:
            return counter(counts.rxPackets - std::min(counts.rxPackets, counts.multicast));
          case 12:
            return counter(counts.multicast);
          case 13:
            return counter(counts.rxDropped);
          case 14:
            return counter(counts.rxErrors);
          case 16:
            return counter(counts.txBytes);
          case 17:
            return counter(counts.txPackets);
          case 19:
            return counter(counts.txDropped);
          case 20:
            return counter(counts.txErrors);
          default:  // 15, 18: the kernel counts no unknown protocols nor sent non-unicast
            return counter(0);
        }
      });
}

// ifXTable: the name and the 64-bit counters.
std::unique_ptr<CTableRows> IfXTable(CMibState& state) {
  const auto* links = state.Links();
  if (links == nullptr) return nullptr;
  return std::make_unique<CRowsOf<CLinkRow>>(
      LinkRows(*links), AppendLinkNumber, [](const CLinkRow& row, uint32_t column) {
        const CLinkCounters& counts = row.link->counters;
        switch (column) {
          case 1:
            return CAsnAny::Text(row.link->name);
          case 6:
            return CAsnAny::Counter64(counts.rxBytes);
          case 7:
            return CAsnAny::Counter64(counts.rxPackets -
                                      std::min(counts.rxPackets, counts.multicast));
          case 8:
            return CAsnAny::Counter64(counts.multicast);
          case 10:
            return CAsnAny::Counter64(counts.txBytes);
          case 11:
            return CAsnAny::Counter64(counts.txPackets);
          default:  // 9, 12, 13: broadcasts and sent multicasts are not counted apart
            return CAsnAny::Counter64(0);
        }
      });
}

constexpr uint32_t kMainTable = RT_TABLE_MAIN;

// The prefix length as an IPv4 mask in network order.
uint32_t PrefixMask(uint8_t prefixLength) {
  return prefixLength == 0 ? 0 : htonl(~uint32_t{0} << (32 - prefixLength));
}

// ipRouteTable: the main table's IPv4 routes. It is indexed by destination alone: of
// several routes to one destination the kernel's first stands.
std::unique_ptr<CTableRows> IpRouteTable(CMibState& state) {
  const auto* routes = state.Routes();
  if (routes == nullptr || state.Links() == nullptr) return nullptr;
  std::vector<const CRouteInfo*> rows;
  for (const CRouteInfo& route : *routes) {
    if (route.table == kMainTable && route.destination.type == kInetAddressIpv4) {
      rows.push_back(&route);
    }
  }
  auto table = std::make_unique<CRowsOf<const CRouteInfo*>>(
      std::move(rows),
      [](const CRouteInfo* route, COid& index) { AppendAddress(index, route->destination); },
      [&state](const CRouteInfo* route, uint32_t column) {
        switch (column) {
          case 1:
            return CAsnAny::IpAddress(route->destination.Ipv4());
          case 2:
            return CAsnAny::Integer(static_cast<int32_t>(state.InterfaceNumber(route->interfaceIndex)));
          case 3:
            return CAsnAny::Integer(static_cast<int32_t>(std::min<uint32_t>(route->priority, INT32_MAX)));
          case 7:
            return CAsnAny::IpAddress(route->gateway.Ipv4());
          case 8:
            return CAsnAny::Integer(route->gateway.IsUnspecified() ? 3 : 4);  // direct : indirect
          case 9:
            return CAsnAny::Integer(2);  // local
          case 10:
            return CAsnAny::Integer(0);
          case 11:
            return CAsnAny::IpAddress(PrefixMask(route->prefixLength));
          default:  // 4, 5, 6, 12: metrics the kernel does not keep
            return CAsnAny::Integer(-1);
        }
      });
  table->Sort([](const CRouteInfo* a, const CRouteInfo* b) {
    return a->destination.octets < b->destination.octets;
  });
  return table;
}

// inetCidrRouteTable: every route of every table, both IP versions. Routes that share a
// destination, prefix and next hop (two default routes with other metrics, fe80::/64 on
// each link) differ by the policy: the routing table, the metric and the interface.
struct CCidrRow {
  const CRouteInfo* route;
  uint32_t interface;
  std::array<uint32_t, 3> Policy() const { return {route->table, route->priority, interface}; }
};

int32_t CidrRouteType(const CRouteInfo& route) {
  switch (route.type) {
    case RTN_UNREACHABLE:
    case RTN_PROHIBIT:
      return 2;  // reject
    case RTN_BLACKHOLE:
      return 5;  // blackhole
    default:
      return route.gateway.IsUnspecified() ? 3 : 4;  // local : remote
  }
}

std::unique_ptr<CTableRows> InetCidrRouteTable(CMibState& state) {
  const auto* routes = state.Routes();
  if (routes == nullptr || state.Links() == nullptr) return nullptr;
  std::vector<CCidrRow> rows;
  rows.reserve(routes->size());
  for (const CRouteInfo& route : *routes) {
    rows.push_back({&route, state.InterfaceNumber(route.interfaceIndex)});
  }
  auto table = std::make_unique<CRowsOf<CCidrRow>>(
      std::move(rows),
      [](const CCidrRow& row, COid& index) {
        AppendInetAddress(index, row.route->destination);
        index.push_back(row.route->prefixLength);
        const auto policy = row.Policy();
        index.push_back(static_cast<uint32_t>(policy.size()));
        index.insert(index.end(), policy.begin(), policy.end());
        AppendInetAddress(index, row.route->gateway);
      },
      [](const CCidrRow& row, uint32_t column) {
        switch (column) {
          case 7:
            return CAsnAny::Integer(static_cast<int32_t>(row.interface));
          case 8:
            return CAsnAny::Integer(CidrRouteType(*row.route));
          case 9:
            return CAsnAny::Integer(2);  // local
          case 10:
          case 11:
            return CAsnAny::Unsigned(kAsnGauge32, 0);
          case 12:
            return CAsnAny::Integer(static_cast<int32_t>(std::min<uint32_t>(row.route->priority, INT32_MAX)));
          case 17:
            return CAsnAny::Integer(1);  // active
          default:  // 13 to 16: metrics the kernel does not keep
            return CAsnAny::Integer(-1);
        }
      });
  table->Sort([](const CCidrRow& a, const CCidrRow& b) {
    const CRouteInfo& x = *a.route;
    const CRouteInfo& y = *b.route;
    return std::tie(x.destination.type, x.destination.octets, x.prefixLength) <
               std::tie(y.destination.type, y.destination.octets, y.prefixLength) ||
           (std::tie(x.destination.type, x.destination.octets, x.prefixLength) ==
                std::tie(y.destination.type, y.destination.octets, y.prefixLength) &&
            std::make_tuple(a.Policy(), x.gateway.octets) < std::make_tuple(b.Policy(), y.gateway.octets));
  });
  return table;
}

}  // namespace

namespace {

// The value of /proc/net/snmp's counter `name` of `group`, as `type`; 0 when the file lacks it.
CScalarNode::Reader SnmpCounter(const char* group, const char* name, uint8_t type) {
  return [=](CMibState& state) -> std::optional<CAsnAny> {
    const CSnmpCounters* counters = state.Snmp();
    if (counters == nullptr) return std::nullopt;
    uint64_t raw = 0;
    if (const auto found = counters->find(std::string_view(group)); found != counters->end()) {
      if (const auto value = found->second.find(std::string_view(name));
          value != found->second.end()) {
        raw = value->second;
      }
    }
    if (type == kAsnCounter64) return CAsnAny::Counter64(raw);
    if (type == kAsnInteger) return CAsnAny::Integer(static_cast<int32_t>(Low32(raw)));
    return CAsnAny::Unsigned(type, Low32(raw));
  };
}

struct CScalar {
  uint32_t n;
  const char* name;
  uint8_t type;
};

void AddScalars(CMibState& state, uint32_t group, const char* groupName,
                std::initializer_list<CScalar> scalars) {
  for (const CScalar& scalar : scalars) {
    state.nodes.push_back(std::make_unique<CScalarNode>(
        state, Mib2({group, scalar.n, 0}), SnmpCounter(groupName, scalar.name, scalar.type)));
  }
}

void AddTable(CMibState& state, COid entry, std::vector<uint32_t> columns,
              CTableNode::Builder build) {
  state.nodes.push_back(
      std::make_unique<CTableNode>(state, std::move(entry), std::move(columns), std::move(build)));
}

}  // namespace

CMibState::CMibState(IStackReader& stackReader) : reader(stackReader) {
  nodes.push_back(std::make_unique<CScalarNode>(
      *this, Mib2({2, 1, 0}), [](CMibState& state) -> std::optional<CAsnAny> {
        const auto* links = state.Links();
        if (links == nullptr) return std::nullopt;
        return CAsnAny::Integer(static_cast<int32_t>(links->size()));
      }));
  AddTable(*this, Mib2({2, 2, 1}), {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
           IfTable);
  AddScalars(*this, 4, "Ip",
             {{1, "Forwarding", kAsnInteger},
              {2, "DefaultTTL", kAsnInteger},
              {3, "InReceives", kAsnCounter32},
              {4, "InHdrErrors", kAsnCounter32},
              {5, "InAddrErrors", kAsnCounter32},
              {6, "ForwDatagrams", kAsnCounter32},
              {7, "InUnknownProtos", kAsnCounter32},
              {8, "InDiscards", kAsnCounter32},
              {9, "InDelivers", kAsnCounter32},
              {10, "OutRequests", kAsnCounter32},
              {11, "OutDiscards", kAsnCounter32},
              {12, "OutNoRoutes", kAsnCounter32},
              {13, "ReasmTimeout", kAsnInteger},
              {14, "ReasmReqds", kAsnCounter32},
              {15, "ReasmOKs", kAsnCounter32},
              {16, "ReasmFails", kAsnCounter32},
              {17, "FragOKs", kAsnCounter32},
              {18, "FragFails", kAsnCounter32},
              {19, "FragCreates", kAsnCounter32}});
  AddTable(*this, Mib2({4, 21, 1}), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, IpRouteTable);
  // The kernel keeps no count of discarded routing entries: always 0.
  AddScalars(*this, 4, "Ip", {{23, "RoutingDiscards", kAsnCounter32}});
  AddTable(*this, Mib2({4, 24, 7, 1}), {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
           InetCidrRouteTable);
  static constexpr const char* kIcmpNames[] = {
      "InMsgs",          "InErrors",     "InDestUnreachs", "InTimeExcds",      "InParmProbs",
      "InSrcQuenchs",    "InRedirects",  "InEchos",        "InEchoReps",       "InTimestamps",
      "InTimestampReps", "InAddrMasks",  "InAddrMaskReps", "OutMsgs",          "OutErrors",
      "OutDestUnreachs", "OutTimeExcds", "OutParmProbs",   "OutSrcQuenchs",    "OutRedirects",
      "OutEchos",        "OutEchoReps",  "OutTimestamps",  "OutTimestampReps", "OutAddrMasks",
      "OutAddrMaskReps"};
  for (uint32_t n = 1; n <= std::size(kIcmpNames); ++n) {
    AddScalars(*this, 5, "Icmp", {{n, kIcmpNames[n - 1], kAsnCounter32}});
  }
  AddScalars(*this, 6, "Tcp",
             {{1, "RtoAlgorithm", kAsnInteger},
              {2, "RtoMin", kAsnInteger},
              {3, "RtoMax", kAsnInteger},
              {4, "MaxConn", kAsnInteger},
              {5, "ActiveOpens", kAsnCounter32},
              {6, "PassiveOpens", kAsnCounter32},
              {7, "AttemptFails", kAsnCounter32},
              {8, "EstabResets", kAsnCounter32},
              {9, "CurrEstab", kAsnGauge32},
              {10, "InSegs", kAsnCounter32},
              {11, "OutSegs", kAsnCounter32},
              {12, "RetransSegs", kAsnCounter32}});
  AddTable(*this, Mib2({6, 13, 1}), {1, 2, 3, 4, 5}, TcpConnTable);
  AddScalars(*this, 6, "Tcp",
             {{14, "InErrs", kAsnCounter32},
              {15, "OutRsts", kAsnCounter32},
              {17, "InSegs", kAsnCounter64},
              {18, "OutSegs", kAsnCounter64}});
  AddTable(*this, Mib2({6, 19, 1}), {7, 8}, TcpConnectionTable);
  AddTable(*this, Mib2({6, 20, 1}), {4}, TcpListenerTable);
  AddScalars(*this, 7, "Udp",
             {{1, "InDatagrams", kAsnCounter32},
              {2, "NoPorts", kAsnCounter32},
              {3, "InErrors", kAsnCounter32},
              {4, "OutDatagrams", kAsnCounter32}});
  AddTable(*this, Mib2({7, 5, 1}), {1, 2}, UdpTable);
  AddTable(*this, Mib2({7, 7, 1}), {8}, UdpEndpointTable);
  AddScalars(*this, 7, "Udp",
             {{8, "InDatagrams", kAsnCounter64}, {9, "OutDatagrams", kAsnCounter64}});
  AddTable(*this, Mib2({25, 4, 2, 1}), {1, 2}, RunningPrograms);
  AddTable(*this, Mib2({31, 1, 1, 1}), {1, 6, 7, 8, 9, 10, 11, 12, 13}, IfXTable);
}

bool ReadFileCapped(const std::filesystem::path& path, size_t cap, std::string& text, int& error) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return false;
  }
  char buffer[16384];
  while (text.size() < cap) {
    const ssize_t count = ::read(fd, buffer, std::min(sizeof buffer, cap - text.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = errno;
      ::close(fd);
      return false;
    }
    if (count == 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  ::close(fd);
  return true;
}

CMibAgent::CMibAgent(std::unique_ptr<IStackReader> reader) : m_reader(std::move(reader)) {}

CMibAgent::CMibAgent(const std::filesystem::path& root)
    : CMibAgent(std::make_unique<CKernelStack>(root / "proc")) {}

CMibAgent::~CMibAgent() = default;

bool CMibAgent::ExtensionInit(uint32_t /*uptimeReference*/) {
  const std::lock_guard guard(m_lock);
  m_state = std::make_unique<CMibState>(*m_reader);
  // The agent stands or falls with the protocol counters; the other parts are read when a
  // table needs them.
  if (m_state->Snmp() != nullptr) return true;
  m_failure = m_state->failure;
  m_state.reset();
  return false;
}

CStackReadFailure CMibAgent::LastFailure() const {
  const std::lock_guard guard(m_lock);
  return m_failure;
}

namespace {

// The node whose subtree holds `name`, or else the first node after it.
size_t NodeAtOrAfter(const std::vector<std::unique_ptr<CMibNode>>& nodes, const COid& name) {
  const auto after = std::upper_bound(
      nodes.begin(), nodes.end(), name,
      [](const COid& key, const std::unique_ptr<CMibNode>& node) { return key < node->Prefix(); });
  if (after != nodes.begin() && OidStartsWith(name, (*std::prev(after))->Prefix())) {
    return static_cast<size_t>(std::prev(after) - nodes.begin());
  }
  return static_cast<size_t>(after - nodes.begin());
}

}  // namespace

bool CMibAgent::ExtensionQuery(uint8_t requestType, CVarBindList& bindings, int32_t& errorStatus,
                               int32_t& errorIndex) {
  errorStatus = kSnmpNoError;
  errorIndex = 0;
  if (requestType != kPduGet && requestType != kPduGetNext) {
    errorStatus = kSnmpGenErr;
    return false;
  }
  const std::lock_guard guard(m_lock);
  // A query before any initialisation starts a reading of its own, with the same check.
  if (!m_state) {
    auto fresh = std::make_unique<CMibState>(*m_reader);
    if (fresh->Snmp() == nullptr) {
      m_failure = fresh->failure;
      errorStatus = kSnmpGenErr;
      return false;
    }
    m_state = std::move(fresh);
  }
  CMibState& state = *m_state;
  state.failed = false;
  // Answers are gathered first so that a failing binding leaves the whole list as it was.
  std::vector<CVarBind> answers(bindings.size());
  for (size_t i = 0; i < bindings.size(); ++i) {
    const COid& name = bindings[i].name;
    bool found = false;
    size_t at = NodeAtOrAfter(state.nodes, name);
    if (requestType == kPduGet) {
      found = at < state.nodes.size() && OidStartsWith(name, state.nodes[at]->Prefix()) &&
              state.nodes[at]->Get(name, answers[i].value);
      answers[i].name = name;
    } else {
      // A node with nothing after `name` hands over to the next one's first object.
      for (; !found && !state.failed && at < state.nodes.size(); ++at) {
        found = state.nodes[at]->Next(name, answers[i].name, answers[i].value);
      }
    }
    if (!found) {
      errorStatus = state.failed ? kSnmpGenErr : kSnmpNoSuchName;
      errorIndex = static_cast<int32_t>(std::min<size_t>(i + 1, INT32_MAX));
      if (state.failed) m_failure = state.failure;
      return false;
    }
  }
  for (size_t i = 0; i < bindings.size(); ++i) bindings[i] = std::move(answers[i]);
  return true;
}
