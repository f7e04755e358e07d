#include "net/mib/MibAgent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "net/mib/MibProcFiles.h"

namespace {

// /proc/net/snmp and /proc/net/route are a few KiB; the socket tables grow with the number
// of sockets (about 150 bytes each), so they get room for some 200000.
constexpr size_t kSmallFileCap = 1024 * 1024;
constexpr size_t kSocketTableCap = 32 * 1024 * 1024;
constexpr size_t kSysfsValueCap = 4096;
constexpr size_t kMaxInterfaces = 4096;

COid Mib2(std::initializer_list<uint32_t> rest) {
  COid oid{1, 3, 6, 1, 2, 1};
  oid.insert(oid.end(), rest);
  return oid;
}

// The bare four octets of the IPv4 tables' indexes.
void AppendAddress(COid& oid, uint32_t address) {
  uint8_t octets[4];
  std::memcpy(octets, &address, 4);
  oid.insert(oid.end(), std::begin(octets), std::end(octets));
}

using CMibObjects = std::vector<CMibView::value_type>;

// A table row before it enters the view: its index and, in column order, each column's
// number and value.
template <size_t N>
struct CTableRow {
  COid index;
  std::array<std::pair<uint32_t, CAsnAny>, N> columns;
};

// The positions of `rows` in index order. Stable, so that of rows with one index the
// kernel's first comes first; positions rather than rows move while sorting.
template <typename Row>
std::vector<size_t> IndexOrder(const std::vector<Row>& rows) {
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto byIndex = [&](size_t a, size_t b) { return rows[a].index < rows[b].index; };
  if (!std::is_sorted(order.begin(), order.end(), byIndex)) {
    std::stable_sort(order.begin(), order.end(), byIndex);
  }
  return order;
}

// Adds the table of `entry` column by column, each column's rows in index order: the
// view's own order, so that a table of thousands of rows goes in without a search. Of rows
// with one index the first stays (the view drops later objects of the same name).
template <size_t N>
void AddTable(CMibObjects& objects, const COid& entry, std::vector<CTableRow<N>>& rows) {
  const auto order = IndexOrder(rows);
  for (size_t column = 0; column < N; ++column) {
    for (const size_t position : order) {
      CTableRow<N>& row = rows[position];
      COid name;
      name.reserve(entry.size() + 1 + row.index.size());
      name.assign(entry.begin(), entry.end());
      name.push_back(row.columns[column].first);
      name.insert(name.end(), row.index.begin(), row.index.end());
      objects.emplace_back(std::move(name), std::move(row.columns[column].second));
    }
  }
}

std::string_view Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

template <typename T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
  if (base == 16 && text.starts_with("0x")) text.remove_prefix(2);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc{} && end == text.data() + text.size();
}

// One value of a /sys file, trimmed; empty when unreadable.
std::string ReadSysValue(const std::filesystem::path& path) {
  std::string text;
  int error = 0;
  if (!ReadFileCapped(path, kSysfsValueCap, text, error)) return {};
  return std::string(Trimmed(text));
}

struct CInterface {
  std::string name;
  int kernelIndex = 0;
  uint32_t arpType = 0;
  uint32_t flags = 0;
  int32_t mtu = 0;
  uint32_t speed = 0;  // bit/s
  std::string operState;
  std::vector<uint8_t> physAddress;
  std::map<std::string, uint64_t, std::less<>> statistics;
};

constexpr uint32_t kArpEther = 1;
constexpr uint32_t kArpLoopback = 772;
constexpr uint32_t kIffUp = 0x1;
constexpr uint32_t kRtfUp = 0x1;
constexpr uint32_t kRtfGateway = 0x2;
constexpr uint32_t kRtfReject = 0x200;

// "aa:bb:cc:dd:ee:ff"; empty when all octets are zero (loopback and tunnels have none).
std::vector<uint8_t> ParsePhysAddress(std::string_view text) {
  std::vector<uint8_t> octets;
  bool anySet = false;
  while (!text.empty() && octets.size() < 32) {
    uint8_t octet = 0;
    if (!ParseNumber(text.substr(0, 2), octet, 16)) return {};
    octets.push_back(octet);
    anySet = anySet || octet != 0;
    text.remove_prefix(std::min<size_t>(text.size(), 2));
    if (text.empty()) break;
    if (text.front() != ':') return {};
    text.remove_prefix(1);
  }
  return anySet ? octets : std::vector<uint8_t>{};
}

std::vector<CInterface> ReadInterfaces(const std::filesystem::path& root) {
  std::vector<CInterface> interfaces;
  const auto folder = root / "sys/class/net";
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (;
       !error && it != std::filesystem::directory_iterator() && interfaces.size() < kMaxInterfaces;
       it.increment(error)) {
    CInterface face;
    face.name = it->path().filename().string();
    if (face.name.empty() || face.name.size() > 15 || face.name.front() == '.') continue;
    const auto dir = folder / face.name;
    // Entries without an index are not interfaces (bonding_masters).
    if (!ParseNumber(ReadSysValue(dir / "ifindex"), face.kernelIndex)) continue;
    ParseNumber(ReadSysValue(dir / "type"), face.arpType);
    ParseNumber(ReadSysValue(dir / "flags"), face.flags, 16);
    ParseNumber(ReadSysValue(dir / "mtu"), face.mtu);
    // Mbit/s; -1 or unreadable when the link does not know.
    uint64_t megabits = 0;
    if (ParseNumber(ReadSysValue(dir / "speed"), megabits)) {
      face.speed = megabits > 4294 ? UINT32_MAX : static_cast<uint32_t>(megabits * 1000000);
    }
    face.operState = ReadSysValue(dir / "operstate");
    if (face.arpType != kArpLoopback)
      face.physAddress = ParsePhysAddress(ReadSysValue(dir / "address"));
    for (const char* counter : {"rx_bytes", "rx_packets", "multicast", "rx_dropped", "rx_errors",
                                "tx_bytes", "tx_packets", "tx_dropped", "tx_errors"}) {
      uint64_t value = 0;
      if (ParseNumber(ReadSysValue(dir / "statistics" / counter), value)) {
        face.statistics.emplace(counter, value);
      }
    }
    interfaces.push_back(std::move(face));
  }
  // MIB-II numbers interfaces 1..ifNumber; kernel indexes have gaps, so number them in
  // kernel order.
  std::sort(interfaces.begin(), interfaces.end(), [](const CInterface& a, const CInterface& b) {
    return std::tie(a.kernelIndex, a.name) < std::tie(b.kernelIndex, b.name);
  });
  return interfaces;
}

int32_t IfType(uint32_t arpType) {
  if (arpType == kArpEther) return 6;      // ethernetCsmacd
  if (arpType == kArpLoopback) return 24;  // softwareLoopback
  return 1;                                // other
}

int32_t OperStatus(const CInterface& face) {
  if (face.operState == "up") return 1;
  if (face.operState == "down") return 2;
  if (face.operState == "testing") return 3;
  if (face.operState == "dormant") return 5;
  if (face.operState == "notpresent") return 6;
  if (face.operState == "lowerlayerdown") return 7;
  // Loopback and many virtual links say "unknown" while they carry traffic; sysfs flags
  // lack IFF_RUNNING, so an administratively up one counts as up.
  return face.flags & kIffUp ? 1 : 4;
}

uint32_t Low32(uint64_t value) { return static_cast<uint32_t>(value); }

void AddInterfaces(CMibObjects& objects, const std::vector<CInterface>& interfaces) {
  objects.emplace_back(Mib2({2, 1, 0}), CAsnAny::Integer(static_cast<int32_t>(interfaces.size())));
  std::vector<CTableRow<19>> rows;
  rows.reserve(interfaces.size());
  for (size_t i = 0; i < interfaces.size(); ++i) {
    const CInterface& face = interfaces[i];
    const auto index = static_cast<uint32_t>(i + 1);
    auto stat = [&](std::string_view name) {
      const auto found = face.statistics.find(name);
      return found == face.statistics.end() ? uint64_t{0} : found->second;
    };
    auto counter = [](uint64_t value) { return CAsnAny::Unsigned(kAsnCounter32, Low32(value)); };
    const uint64_t multicast = stat("multicast");
    const uint64_t received = stat("rx_packets");
    auto& row = rows.emplace_back();
    row.index = {index};
    row.columns = {{
        {1, CAsnAny::Integer(static_cast<int32_t>(index))},
        {2, CAsnAny::Text(face.name)},
        {3, CAsnAny::Integer(IfType(face.arpType))},
        {4, CAsnAny::Integer(face.mtu)},
        {5, CAsnAny::Unsigned(kAsnGauge32, face.speed)},
        {6, CAsnAny::Octets(face.physAddress)},
        {7, CAsnAny::Integer(face.flags & kIffUp ? 1 : 2)},
        {8, CAsnAny::Integer(OperStatus(face))},
        {10, counter(stat("rx_bytes"))},
        {11, counter(received >= multicast ? received - multicast : 0)},
        {12, counter(multicast)},
        {13, counter(stat("rx_dropped"))},
        {14, counter(stat("rx_errors"))},
        {15, counter(0)},  // the kernel counts no unknown protocols per device
        {16, counter(stat("tx_bytes"))},
        {17, counter(stat("tx_packets"))},
        {18, counter(0)},  // nor sent non-unicast packets
        {19, counter(stat("tx_dropped"))},
        {20, counter(stat("tx_errors"))},
    }};
  }
  AddTable(objects, Mib2({2, 2, 1}), rows);
}

// Adds group `group` objects 1.3.6.1.2.1.<group>.<n>.0 from /proc/net/snmp's counters, in
// the order given.
struct CScalar {
  uint32_t n;
  const char* name;
  uint8_t type;
};

void AddScalars(CMibObjects& objects, const CSnmpCounters& counters, const char* groupName,
                uint32_t group, std::initializer_list<CScalar> scalars) {
  const auto found = counters.find(std::string_view(groupName));
  for (const CScalar& scalar : scalars) {
    uint64_t raw = 0;
    if (found != counters.end()) {
      const auto value = found->second.find(std::string_view(scalar.name));
      if (value != found->second.end()) raw = value->second;
    }
    objects.emplace_back(Mib2({group, scalar.n, 0}),
                         scalar.type == kAsnInteger
                             ? CAsnAny::Integer(static_cast<int32_t>(Low32(raw)))
                             : CAsnAny::Unsigned(scalar.type, Low32(raw)));
  }
}

// Interface numbers by device name, as ifIndex numbers them.
using CInterfaceNumbers = std::map<std::string, int32_t, std::less<>>;

CInterfaceNumbers NumberInterfaces(const std::vector<CInterface>& interfaces) {
  CInterfaceNumbers numbers;
  for (size_t i = 0; i < interfaces.size(); ++i) {
    numbers.emplace(interfaces[i].name, static_cast<int32_t>(i + 1));
  }
  return numbers;
}

// 0 for a device that is not (or no longer) among the interfaces.
int32_t InterfaceNumber(const CInterfaceNumbers& numbers, std::string_view name) {
  const auto found = numbers.find(name);
  return found == numbers.end() ? 0 : found->second;
}

void AddRoutes(CMibObjects& objects, const std::vector<CRouteRow>& routes,
               const CInterfaceNumbers& numbers) {
  std::vector<CTableRow<12>> rows;
  rows.reserve(routes.size());
  for (const CRouteRow& route : routes) {
    if (!(route.flags & kRtfUp)) continue;
    // ipRouteTable is indexed by destination alone: of several routes to one destination
    // the first in the kernel's list (its preferred one) stands.
    auto& row = rows.emplace_back();
    AppendAddress(row.index, route.destination);
    row.columns = {{
        {1, CAsnAny::IpAddress(route.destination)},
        {2, CAsnAny::Integer(InterfaceNumber(numbers, route.interfaceName))},
        {3, CAsnAny::Integer(static_cast<int32_t>(route.metric))},
        {4, CAsnAny::Integer(-1)},
        {5, CAsnAny::Integer(-1)},
        {6, CAsnAny::Integer(-1)},
        {7, CAsnAny::IpAddress(route.gateway)},
        {8, CAsnAny::Integer(route.flags & kRtfGateway ? 4 : 3)},  // indirect : direct
        {9, CAsnAny::Integer(2)},                                  // local
        {10, CAsnAny::Integer(0)},
        {11, CAsnAny::IpAddress(route.mask)},
        {12, CAsnAny::Integer(-1)},
    }};
  }
  AddTable(objects, Mib2({4, 21, 1}), rows);
}

// A route of either IP version as inetCidrRouteTable holds it.
struct CCidrRoute {
  CInetAddress destination;
  uint32_t prefixLength = 0;
  CInetAddress nextHop;  // unspecified for a route without a gateway
  int32_t ifIndex = 0;
  uint32_t metric = 0;
};

// The prefix length of a contiguous mask (network order); nullopt for any other.
std::optional<uint32_t> MaskPrefixLength(uint32_t mask) {
  const uint32_t hostBits = ~ntohl(mask);
  if ((hostBits & (hostBits + 1)) != 0) return std::nullopt;
  return static_cast<uint32_t>(std::popcount(~hostBits));
}

std::vector<CCidrRoute> CidrRoutes(const std::vector<CRouteRow>& routes,
                                   const std::vector<CRoute6Row>& routes6,
                                   const CInterfaceNumbers& numbers) {
  std::vector<CCidrRoute> cidr;
  for (const CRouteRow& route : routes) {
    const auto prefixLength = MaskPrefixLength(route.mask);
    if (!(route.flags & kRtfUp) || !prefixLength) continue;
    cidr.push_back({CInetAddress::FromIpv4(route.destination), *prefixLength,
                    CInetAddress::FromIpv4(route.gateway),
                    InterfaceNumber(numbers, route.interfaceName), route.metric});
  }
  for (const CRoute6Row& route : routes6) {
    // The kernel shows a route on lo, or an "unreachable" one, as a reject route, not up; only
    // the null entry that ends each table (::/0, metric 0xffffffff) is no route at all.
    const bool nullEntry = (route.flags & kRtfReject) && route.prefixLength == 0 &&
                           route.metric == UINT32_MAX;
    if (nullEntry || !(route.flags & (kRtfUp | kRtfReject))) continue;
    cidr.push_back({route.destination, route.prefixLength, route.nextHop,
                    InterfaceNumber(numbers, route.interfaceName), route.metric});
  }
  return cidr;
}

void AddCidrRoutes(CMibObjects& objects, const std::vector<CCidrRoute>& routes) {
  std::vector<CTableRow<11>> rows;
  rows.reserve(routes.size());
  for (const CCidrRoute& route : routes) {
    // Destination, prefix length, policy (the null OID 0.0, as an OID index: its length
    // first) and next hop.
    auto& row = rows.emplace_back();
    AppendInetAddress(row.index, route.destination);
    row.index.insert(row.index.end(), {route.prefixLength, 2, 0, 0});
    AppendInetAddress(row.index, route.nextHop);
    const int32_t metric = static_cast<int32_t>(std::min<uint32_t>(route.metric, INT32_MAX));
    row.columns = {{
        {7, CAsnAny::Integer(route.ifIndex)},
        {8, CAsnAny::Integer(route.nextHop.IsUnspecified() ? 3 : 4)},  // local : remote
        {9, CAsnAny::Integer(2)},                                      // local
        {10, CAsnAny::Unsigned(kAsnGauge32, 0)},
        {11, CAsnAny::Unsigned(kAsnGauge32, 0)},
        {12, CAsnAny::Integer(metric)},
        {13, CAsnAny::Integer(-1)},
        {14, CAsnAny::Integer(-1)},
        {15, CAsnAny::Integer(-1)},
        {16, CAsnAny::Integer(-1)},
        {17, CAsnAny::Integer(1)},  // active
    }};
  }
  AddTable(objects, Mib2({4, 24, 7, 1}), rows);
}

// Kernel TCP states (include/net/tcp_states.h) as tcpConnState values.
constexpr uint8_t kTcpListen = 10;
int32_t TcpConnState(uint8_t kernelState) {
  static constexpr int32_t kStates[] = {0, 5, 3, 4, 6, 7, 11, 1, 8, 9, 2, 10};
  return kernelState < std::size(kStates) && kernelState > 0 ? kStates[kernelState] : 1;
}

void AppendIpv4Endpoint(COid& index, const CInetAddress& address, uint16_t port) {
  AppendAddress(index, address.Ipv4());
  index.push_back(port);
}

void AppendInetEndpoint(COid& index, const CInetAddress& address, uint16_t port) {
  AppendInetAddress(index, address);
  index.push_back(port);
}

void AddTcpConnections(CMibObjects& objects, const std::vector<CSocketRow>& sockets) {
  std::vector<CTableRow<5>> rows;
  rows.reserve(sockets.size());
  for (const CSocketRow& socket : sockets) {
    // SO_REUSEPORT listeners share one index: the first stays.
    auto& row = rows.emplace_back();
    AppendIpv4Endpoint(row.index, socket.localAddress, socket.localPort);
    AppendIpv4Endpoint(row.index, socket.remoteAddress, socket.remotePort);
    row.columns = {{
        {1, CAsnAny::Integer(TcpConnState(socket.state))},
        {2, CAsnAny::IpAddress(socket.localAddress.Ipv4())},
        {3, CAsnAny::Integer(socket.localPort)},
        {4, CAsnAny::IpAddress(socket.remoteAddress.Ipv4())},
        {5, CAsnAny::Integer(socket.remotePort)},
    }};
  }
  AddTable(objects, Mib2({6, 13, 1}), rows);
}

// tcpConnectionTable and tcpListenerTable: the sockets of both IP versions, listeners apart.
void AddTcpEndpoints(CMibObjects& objects, const std::vector<CSocketRow>& sockets) {
  std::vector<CTableRow<2>> connections;
  connections.reserve(sockets.size());
  std::vector<CTableRow<1>> listeners;
  for (const CSocketRow& socket : sockets) {
    if (socket.state == kTcpListen) {
      auto& row = listeners.emplace_back();
      AppendInetEndpoint(row.index, socket.localAddress, socket.localPort);
      row.columns = {{{4, CAsnAny::Unsigned(kAsnGauge32, 0)}}};
      continue;
    }
    auto& row = connections.emplace_back();
    AppendInetEndpoint(row.index, socket.localAddress, socket.localPort);
    AppendInetEndpoint(row.index, socket.remoteAddress, socket.remotePort);
    row.columns = {{
        {7, CAsnAny::Integer(TcpConnState(socket.state))},
        {8, CAsnAny::Unsigned(kAsnGauge32, 0)},
    }};
  }
  AddTable(objects, Mib2({6, 19, 1}), connections);
  AddTable(objects, Mib2({6, 20, 1}), listeners);
}

void AddUdpListeners(CMibObjects& objects, const std::vector<CSocketRow>& sockets) {
  std::vector<CTableRow<2>> rows;
  rows.reserve(sockets.size());
  for (const CSocketRow& socket : sockets) {
    auto& row = rows.emplace_back();
    AppendIpv4Endpoint(row.index, socket.localAddress, socket.localPort);
    row.columns = {{
        {1, CAsnAny::IpAddress(socket.localAddress.Ipv4())},
        {2, CAsnAny::Integer(socket.localPort)},
    }};
  }
  AddTable(objects, Mib2({7, 5, 1}), rows);
}

void AddUdpEndpoints(CMibObjects& objects, const std::vector<CSocketRow>& sockets) {
  std::vector<CTableRow<1>> rows;
  rows.reserve(sockets.size());
  for (const CSocketRow& socket : sockets) {
    auto& row = rows.emplace_back();
    AppendInetEndpoint(row.index, socket.localAddress, socket.localPort);
    AppendInetEndpoint(row.index, socket.remoteAddress, socket.remotePort);
    row.columns = {{{8, CAsnAny::Unsigned(kAsnGauge32, 0)}}};
  }
  // Sockets that share addresses and ports (SO_REUSEPORT) are told apart by a last index
  // component, numbered from 1 in the kernel's order.
  const auto order = IndexOrder(rows);
  std::vector<uint32_t> instances(rows.size(), 1);
  for (size_t i = 1; i < order.size(); ++i) {
    const size_t previous = order[i - 1];
    const size_t current = order[i];
    if (rows[current].index == rows[previous].index) instances[current] = instances[previous] + 1;
  }
  for (size_t i = 0; i < rows.size(); ++i) rows[i].index.push_back(instances[i]);
  AddTable(objects, Mib2({7, 7, 1}), rows);
}

std::string ReadOptional(const std::filesystem::path& path, size_t cap) {
  std::string text;
  int error = 0;
  ReadFileCapped(path, cap, text, error);
  return text;
}

}  // namespace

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

CMibView::CMibView(std::vector<value_type> objects) : m_objects(std::move(objects)) {
  const auto byName = [](const value_type& a, const value_type& b) { return a.first < b.first; };
  if (!std::is_sorted(m_objects.begin(), m_objects.end(), byName)) {
    std::stable_sort(m_objects.begin(), m_objects.end(), byName);
  }
  const auto sameName = [](const value_type& a, const value_type& b) { return a.first == b.first; };
  m_objects.erase(std::unique(m_objects.begin(), m_objects.end(), sameName), m_objects.end());
}

CMibView::const_iterator CMibView::find(const COid& name) const {
  const auto found = std::lower_bound(
      m_objects.begin(), m_objects.end(), name,
      [](const value_type& object, const COid& key) { return object.first < key; });
  return found != m_objects.end() && found->first == name ? found : m_objects.end();
}

CMibView::const_iterator CMibView::upper_bound(const COid& name) const {
  return std::upper_bound(
      m_objects.begin(), m_objects.end(), name,
      [](const COid& key, const value_type& object) { return key < object.first; });
}

CMibView::const_iterator CMibView::upper_bound(const COid& name, size_t previous) const {
  if (previous < m_objects.size() && m_objects[previous].first == name) {
    return m_objects.begin() + static_cast<std::ptrdiff_t>(previous) + 1;
  }
  return upper_bound(name);
}

CMibAgent::CMibAgent(std::filesystem::path root) : m_root(std::move(root)) {}

std::shared_ptr<const CMibView> CMibAgent::ReadView(const std::filesystem::path& root, int& error) {
  std::string snmp;
  if (!ReadFileCapped(root / "proc/net/snmp", kSmallFileCap, snmp, error)) return nullptr;
  const CSnmpCounters counters = ParseSnmpCounters(snmp);
  const auto interfaces = ReadInterfaces(root);
  const CInterfaceNumbers interfaceNumbers = NumberInterfaces(interfaces);
  const auto routes = ParseRouteTable(ReadOptional(root / "proc/net/route", kSmallFileCap));
  const auto routes6 = ParseRoute6Table(ReadOptional(root / "proc/net/ipv6_route", kSmallFileCap));
  auto tcp = ParseSocketTable(ReadOptional(root / "proc/net/tcp", kSocketTableCap));
  const auto tcp6 =
      ParseSocketTable(ReadOptional(root / "proc/net/tcp6", kSocketTableCap), kInetAddressIpv6);
  auto udp = ParseSocketTable(ReadOptional(root / "proc/net/udp", kSocketTableCap));
  const auto udp6 =
      ParseSocketTable(ReadOptional(root / "proc/net/udp6", kSocketTableCap), kInetAddressIpv6);

  // Objects go in in MIB order, tables split around the scalars that follow them, so that
  // the view takes them without sorting.
  CMibObjects objects;
  AddInterfaces(objects, interfaces);
  AddScalars(objects, counters, "Ip", 4,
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
  AddRoutes(objects, routes, interfaceNumbers);
  // The kernel keeps no count of discarded routing entries: always 0.
  AddScalars(objects, counters, "Ip", 4, {{23, "RoutingDiscards", kAsnCounter32}});
  AddCidrRoutes(objects, CidrRoutes(routes, routes6, interfaceNumbers));
  static constexpr const char* kIcmpNames[] = {
      "InMsgs",          "InErrors",     "InDestUnreachs", "InTimeExcds",      "InParmProbs",
      "InSrcQuenchs",    "InRedirects",  "InEchos",        "InEchoReps",       "InTimestamps",
      "InTimestampReps", "InAddrMasks",  "InAddrMaskReps", "OutMsgs",          "OutErrors",
      "OutDestUnreachs", "OutTimeExcds", "OutParmProbs",   "OutSrcQuenchs",    "OutRedirects",
      "OutEchos",        "OutEchoReps",  "OutTimestamps",  "OutTimestampReps", "OutAddrMasks",
      "OutAddrMaskReps"};
  for (uint32_t n = 1; n <= std::size(kIcmpNames); ++n) {
    AddScalars(objects, counters, "Icmp", 5, {{n, kIcmpNames[n - 1], kAsnCounter32}});
  }
  AddScalars(objects, counters, "Tcp", 6,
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
  AddTcpConnections(objects, tcp);
  AddScalars(objects, counters, "Tcp", 6,
             {{14, "InErrs", kAsnCounter32}, {15, "OutRsts", kAsnCounter32}});
  tcp.insert(tcp.end(), tcp6.begin(), tcp6.end());
  AddTcpEndpoints(objects, tcp);
  AddScalars(objects, counters, "Udp", 7,
             {{1, "InDatagrams", kAsnCounter32},
              {2, "NoPorts", kAsnCounter32},
              {3, "InErrors", kAsnCounter32},
              {4, "OutDatagrams", kAsnCounter32}});
  AddUdpListeners(objects, udp);
  udp.insert(udp.end(), udp6.begin(), udp6.end());
  AddUdpEndpoints(objects, udp);
  return std::make_shared<const CMibView>(std::move(objects));
}

bool CMibAgent::ExtensionInit(uint32_t /*uptimeReference*/) {
  int error = 0;
  auto view = ReadView(m_root, error);
  if (!view) return false;
  std::shared_ptr<const CMibView> previous;
  {
    const std::lock_guard guard(m_lock);
    previous = std::exchange(m_view, std::move(view));
    m_lastAnswer = 0;
  }
  // The reading before goes, unless a query still holds it, outside the lock.
  previous.reset();
  return true;
}

std::shared_ptr<const CMibView> CMibAgent::CurrentView(size_t& lastAnswer) {
  {
    const std::lock_guard guard(m_lock);
    lastAnswer = m_lastAnswer;
    if (m_view) return m_view;
  }
  // A query before any initialisation reads the stack once.
  if (!ExtensionInit(0)) return nullptr;
  const std::lock_guard guard(m_lock);
  lastAnswer = m_lastAnswer;
  return m_view;
}

bool CMibAgent::ExtensionQuery(uint8_t requestType, CVarBindList& bindings, int32_t& errorStatus,
                               int32_t& errorIndex) {
  errorStatus = kSnmpNoError;
  errorIndex = 0;
  if (requestType != kPduGet && requestType != kPduGetNext) {
    errorStatus = kSnmpGenErr;
    return false;
  }
  size_t lastAnswer = 0;
  const auto view = CurrentView(lastAnswer);
  if (!view) {
    errorStatus = kSnmpGenErr;
    return false;
  }
  // Answers are gathered first so that a failing binding leaves the whole list as it was.
  std::vector<CMibView::const_iterator> answers;
  answers.reserve(bindings.size());
  for (size_t i = 0; i < bindings.size(); ++i) {
    // upper_bound is strictly greater: a get-next walk always moves forward and ends.
    const auto found = requestType == kPduGet ? view->find(bindings[i].name)
                                              : view->upper_bound(bindings[i].name, lastAnswer);
    if (found == view->end()) {
      errorStatus = kSnmpNoSuchName;
      errorIndex = static_cast<int32_t>(std::min<size_t>(i + 1, INT32_MAX));
      return false;
    }
    answers.push_back(found);
  }
  for (size_t i = 0; i < bindings.size(); ++i) {
    bindings[i].name = answers[i]->first;
    bindings[i].value = answers[i]->second;
  }
  if (requestType == kPduGetNext && !answers.empty()) {
    const std::lock_guard guard(m_lock);
    if (m_view == view) m_lastAnswer = static_cast<size_t>(answers.back() - view->begin());
  }
  return true;
}
