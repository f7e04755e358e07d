// The network status tools inside run-isolated's private network namespace, over sockets,
// routes and traffic the test makes there, against iproute2's view of the same namespace: ss
// for the connections, ip for the interfaces and routes, nstat and /sys for the counters.
// Every run goes through the process's agent, as the window's do.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CliRunner.h"
#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "net/HostNames.h"
#include "net/mib/MibAccess.h"
#include "tools/RunListener.h"
#include "tools/netstatus/NetStatusTools.h"

namespace {

using Row = std::vector<std::string>;

// The window loads the process's agent once at start-up; every run here goes through it, so
// each run must take a fresh reading of the stack.
class CProcessAgent final : public testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(LoadMibLibrary()) << "/proc/net/snmp is unreadable"; }
};
[[maybe_unused]] const testing::Environment* const kProcessAgent =
    testing::AddGlobalTestEnvironment(new CProcessAgent);

// --- the outside view ------------------------------------------------------------------

// The standard output of `command` run by the shell; a failure when it fails.
std::string Shell(const std::string& command) {
  const CCliRun run = RunProgram("/bin/sh", {"-c", command});
  EXPECT_EQ(run.status, 0) << command << ": " << run.err;
  return run.out;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::optional<CTableAddress> AddressOf(const std::string& text) {
  uint8_t octets[16] = {};
  if (inet_pton(AF_INET, text.c_str(), octets) == 1) {
    return CTableAddress::FromOctets(std::span<const uint8_t>(octets, 4));
  }
  if (inet_pton(AF_INET6, text.c_str(), octets) == 1) return CTableAddress::FromOctets(octets);
  return std::nullopt;
}

// An endpoint as ss writes it: "127.0.0.1:80", "[::1]:80", "[fe80::1]%lo:80", "0.0.0.0:*",
// "[::ffff:127.0.0.1]:80" (a mapped one, an IPv4 endpoint: the IPv4 address), "*:80" (:: of a
// socket that takes IPv4 too).
struct CSsEndpoint {
  CTableAddress address;
  uint32_t port = 0;  // 0 for "*"
  bool dualStack = false;
};

std::optional<CSsEndpoint> ParseSsEndpoint(const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  if (const size_t scope = host.find('%'); scope != std::string::npos) host.resize(scope);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const bool dualStack = host == "*";
  if (dualStack) host = "::";
  auto address = AddressOf(host);
  if (!address) return std::nullopt;
  static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (address->IsIpv6() &&
      std::equal(std::begin(kMapped), std::end(kMapped), address->bytes.begin())) {
    address = CTableAddress::FromOctets(address->Octets().subspan(12));
  }
  CSsEndpoint endpoint{*address, 0, dualStack};
  if (port != "*") endpoint.port = static_cast<uint32_t>(std::stoul(port));
  return endpoint;
}

// ss's state names and the MIB-II tcpConnState values (RFC 1213) they stand for.
int64_t MibTcpState(const std::string& ssState) {
  static const std::map<std::string, int64_t> kStates = {
      {"UNCONN", 1},   {"LISTEN", 2},     {"SYN-SENT", 3},   {"SYN-RECV", 4},
      {"ESTAB", 5},    {"FIN-WAIT-1", 6}, {"FIN-WAIT-2", 7}, {"CLOSE-WAIT", 8},
      {"LAST-ACK", 9}, {"CLOSING", 10},   {"TIME-WAIT", 11}};
  const auto found = kStates.find(ssState);
  EXPECT_NE(found, kStates.end()) << "ss state " << ssState;
  return found == kStates.end() ? 0 : found->second;
}

// --- sockets of the test's own -----------------------------------------------------------

class CSocket {
 public:
  CSocket() = default;
  explicit CSocket(int fd) : m_fd(fd) {}
  CSocket(CSocket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  CSocket& operator=(CSocket&& other) noexcept {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
    return *this;
  }
  ~CSocket() { Close(); }
  int Fd() const { return m_fd; }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

sockaddr_storage SocketAddress(const char* address, uint16_t port, socklen_t& length) {
  sockaddr_storage storage{};
  if (std::strchr(address, ':') != nullptr) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    EXPECT_EQ(inet_pton(AF_INET6, address, &in6.sin6_addr), 1) << address;
    length = sizeof in6;
  } else {
    auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
    in4.sin_family = AF_INET;
    in4.sin_port = htons(port);
    EXPECT_EQ(inet_pton(AF_INET, address, &in4.sin_addr), 1) << address;
    length = sizeof in4;
  }
  return storage;
}

// A socket of `type` bound to `address` on a port the kernel picks.
CSocket Bound(int type, const char* address) {
  socklen_t length = 0;
  const sockaddr_storage storage = SocketAddress(address, 0, length);
  CSocket socket(::socket(storage.ss_family, type | SOCK_CLOEXEC, 0));
  EXPECT_GE(socket.Fd(), 0) << std::strerror(errno);
  EXPECT_EQ(::bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&storage), length), 0)
      << address << ": " << std::strerror(errno);
  return socket;
}

CSocket Listener(const char* address) {
  CSocket socket = Bound(SOCK_STREAM, address);
  EXPECT_EQ(::listen(socket.Fd(), 16), 0) << std::strerror(errno);
  return socket;
}

// Connects `from` to where `to` is bound.
void ConnectTo(const CSocket& from, const CSocket& to) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  ASSERT_EQ(::getsockname(to.Fd(), reinterpret_cast<sockaddr*>(&storage), &length), 0);
  ASSERT_EQ(::connect(from.Fd(), reinterpret_cast<const sockaddr*>(&storage), length), 0)
      << std::strerror(errno);
}

// Both ends of a new connection to `listener`: the client's, then the accepted one.
std::pair<CSocket, CSocket> Connection(const CSocket& listener, const char* clientAddress) {
  CSocket client = Bound(SOCK_STREAM, clientAddress);
  ConnectTo(client, listener);
  CSocket accepted(::accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC));
  EXPECT_GE(accepted.Fd(), 0) << std::strerror(errno);
  return {std::move(client), std::move(accepted)};
}

// Waits up to `limit` for `ready`; whether it came.
template <class TReady>
bool WaitUntil(TReady ready, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Sockets in every state that lasts: a listener on 127.0.0.1 with an established connection,
// a half-closed one (FIN_WAIT2 and CLOSE_WAIT) and one that the listening side closed first
// (TIME_WAIT on its end); a listener on ::1 with one connection; UDP sockets on both
// loopbacks, one of them connected.
struct CKnownSockets {
  CSocket listener4 = Listener("127.0.0.1");
  std::pair<CSocket, CSocket> established4 = Connection(listener4, "127.0.0.1");
  std::pair<CSocket, CSocket> halfClosed4 = Connection(listener4, "127.0.0.1");
  CSocket listener6 = Listener("::1");
  std::pair<CSocket, CSocket> established6 = Connection(listener6, "::1");
  CSocket udp4 = Bound(SOCK_DGRAM, "127.0.0.1");
  CSocket udp4Connected = Bound(SOCK_DGRAM, "127.0.0.1");
  CSocket udp6 = Bound(SOCK_DGRAM, "::1");

  CKnownSockets() {
    ::shutdown(halfClosed4.first.Fd(), SHUT_WR);
    auto [client, accepted] = Connection(listener4, "127.0.0.1");
    accepted.Close();
    char byte = 0;
    EXPECT_EQ(::recv(client.Fd(), &byte, 1, 0), 0);  // the FIN has come: close to TIME_WAIT
    client.Close();
    ConnectTo(udp4Connected, udp4);
    // The closes settle in a moment on loopback; until then a socket may pass a state.
    EXPECT_TRUE(WaitUntil([] {
      const std::string states = Shell("ss -Htan");
      return states.find("TIME-WAIT") != std::string::npos &&
             states.find("FIN-WAIT-2") != std::string::npos &&
             states.find("FIN-WAIT-1") == std::string::npos &&
             states.find("LAST-ACK") == std::string::npos;
    })) << Shell("ss -tan");
  }
};

// --- running the tools -------------------------------------------------------------------

// A run of `tool` with its default settings but those named in `changed`.
CRunOutput RunTool(const CToolDescriptor& tool,
                   const std::vector<std::pair<std::string, uint32_t>>& changed) {
  CSettingValues values = tool.DefaultSettings();
  for (const auto& [name, value] : changed) {
    size_t at = 0;
    while (at < tool.settings.size() && tool.settings[at].name != name) ++at;
    EXPECT_LT(at, tool.settings.size()) << name;
    if (at < tool.settings.size()) values[at] = value;
  }
  CInputValues inputs;
  CStopSignal stop;
  CRecordingListener listener;
  const CResult result = tool.runWithSystemServices(inputs, values, stop, listener);
  EXPECT_TRUE(result.IsOk()) << result.Text();
  return listener.Output();
}

// --- active connections ------------------------------------------------------------------

struct CConnectionsCase {
  const char* name;
  uint32_t proto;
  const char* ssCommand;
  const char* protocol;  // the services database's, and ss's: tcp or udp
  std::string ipv4Label, ipv6Label;
  bool owners = false;  // ss -p's owners, and the tool's "Process"
};

// The owner ss -p writes first, users:(("name",pid=N,fd=M),...), as the tool writes owners:
// "N/name"; empty when ss names none.
std::string SsOwner(const std::string& line) {
  const size_t users = line.find("users:((\"");
  if (users == std::string::npos) return "";
  const size_t nameAt = users + 9;
  const size_t nameEnd = line.find('"', nameAt);
  const size_t pidAt = line.find("pid=", nameEnd);
  if (nameEnd == std::string::npos || pidAt == std::string::npos) return "";
  const size_t pidEnd = line.find_first_not_of("0123456789", pidAt + 4);
  return line.substr(pidAt + 4, pidEnd - pidAt - 4) + "/" + line.substr(nameAt, nameEnd - nameAt);
}

// ss's sockets as the tool names them: each endpoint through the tool's own naming, the
// state by its MIB-II value; a mapped socket an IPv4 row and a dual-stack one on :: an IPv4
// row (0.0.0.0) and an IPv6 one; the IPv4 rows, then the IPv6 ones, each part sorted.
std::pair<std::vector<Row>, std::vector<Row>> SsRows(const CConnectionsCase& c) {
  CSystemHostNames system;
  const CStopSignal stop;
  CEndpointNames names(system, stop);
  const bool tcp = c.proto == kConnectionsTcp;
  std::vector<Row> ipv4, ipv6;
  for (const std::string& line : Lines(Shell(c.ssCommand))) {
    const auto words = Words(line);
    if (words.empty()) continue;
    // State, Recv-Q, Send-Q, local and peer endpoints.
    const auto local = words.size() >= 5 ? ParseSsEndpoint(words[3]) : std::nullopt;
    const auto peer = words.size() >= 5 ? ParseSsEndpoint(words[4]) : std::nullopt;
    if (!local || !peer) {
      ADD_FAILURE() << "unreadable ss line: " << line;
      continue;
    }
    const auto add = [&](const CSsEndpoint& from, const CSsEndpoint& to) {
      const bool v6 = from.address.IsIpv6();
      const std::string localText = names.Endpoint(names.HostName(true, from.address),
                                                   names.ServiceName(from.port, c.protocol));
      Row row;
      if (tcp) {
        const std::string peerPort =
            to.address.IsUnspecified() ? "0" : names.ServiceName(to.port, "tcp");
        row = {v6 ? c.ipv6Label : c.ipv4Label, localText,
               names.Endpoint(names.HostName(false, to.address), peerPort),
               ConnectionStateName(MibTcpState(words[0]))};
      } else {
        row = {v6 ? c.ipv6Label : c.ipv4Label, localText, "*:*", ""};
      }
      if (c.owners) row.push_back(SsOwner(line));
      (v6 ? ipv6 : ipv4).push_back(std::move(row));
    };
    add(*local, *peer);
    if (local->dualStack) {
      const CSsEndpoint any4{CTableAddress::FromIpv4(0), local->port};
      add(any4, {CTableAddress::FromIpv4(0), 0});
    }
  }
  std::sort(ipv4.begin(), ipv4.end());
  std::sort(ipv6.begin(), ipv6.end());
  return {ipv4, ipv6};
}

// The tool's rows with IPv6 on: the same sockets as ss sees, IPv4 rows first. Returns them.
std::vector<Row> ExpectSameSocketsAsSs(const CConnectionsCase& c) {
  SCOPED_TRACE(c.name);
  const auto [ssIpv4, ssIpv6] = SsRows(c);
  const CRunOutput output =
      RunTool(ConnectionsTool(), {{"Proto", c.proto}, {"IPv6", 1}, {"Process", c.owners}});
  const std::vector<Row> rows(output.rows.begin(), output.rows.end());
  const auto firstIpv6 = std::find_if(rows.begin(), rows.end(), [&](const Row& row) {
    return !row.empty() && row[0] != c.ipv4Label;
  });
  std::vector<Row> ipv4(rows.begin(), firstIpv6);
  std::vector<Row> ipv6(firstIpv6, rows.end());
  std::sort(ipv4.begin(), ipv4.end());
  std::sort(ipv6.begin(), ipv6.end());
  EXPECT_EQ(ipv4, ssIpv4);
  EXPECT_EQ(ipv6, ssIpv6);  // holds an IPv4 row too when the rows are out of order
  EXPECT_FALSE(ssIpv4.empty());
  EXPECT_FALSE(ssIpv6.empty());
  return rows;
}

const CConnectionsCase kTcpCase{"tcp", kConnectionsTcp, "ss -Htan", "tcp", "TCP", "TCPv6"};
const CConnectionsCase kUdpCase{"udp", kConnectionsUdp, "ss -Huan", "udp", "UDP", "UDPv6"};

bool HasRow(const std::vector<Row>& rows, const Row& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

std::string HostName() {
  char name[256] = {};
  EXPECT_EQ(gethostname(name, sizeof name - 1), 0);
  return name;
}

uint16_t PortOf(const CSocket& socket) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  EXPECT_EQ(::getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&storage), &length), 0);
  return ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(storage).sin_port);
}

// TCP and UDP sockets of both IP versions, in every lasting TCP state, list as ss lists them;
// a socket closed after one run is gone from the next run through the same agent.
TEST(ConnectionsPeerTest, ListsTheSocketsThatSsLists) {
  CKnownSockets sockets;
  const std::vector<Row> tcp = ExpectSameSocketsAsSs(kTcpCase);
  ExpectSameSocketsAsSs(kUdpCase);

  // What the comparison went through: every lasting state, and the listener's own row.
  std::set<std::string> states;
  for (const Row& row : tcp) states.insert(row.at(3));
  EXPECT_EQ(states, (std::set<std::string>{"LISTENING", "ESTABLISHED", "FIN_WAIT2", "CLOSE_WAIT",
                                           "TIME_WAIT"}));
  const std::string listenerPort = PortToServiceName(PortOf(sockets.listener4), "tcp");
  EXPECT_TRUE(HasRow(tcp, {"TCP", HostName() + ":" + listenerPort, "0.0.0.0:0", "LISTENING"}));
  EXPECT_TRUE(
      HasRow(tcp, {"TCP", HostName() + ":" + listenerPort,
                   "localhost:" + PortToServiceName(PortOf(sockets.established4.first), "tcp"),
                   "ESTABLISHED"}));

  const std::string closedUdp = HostName() + ":" + PortToServiceName(PortOf(sockets.udp4), "udp");
  sockets.listener6.Close();
  sockets.udp4.Close();
  const std::vector<Row> tcpAfter = ExpectSameSocketsAsSs(kTcpCase);
  const std::vector<Row> udpAfter = ExpectSameSocketsAsSs(kUdpCase);
  EXPECT_EQ(tcpAfter.size(), tcp.size() - 1);
  for (const Row& row : tcpAfter) EXPECT_FALSE(row[0] == "TCPv6" && row[3] == "LISTENING");
  EXPECT_FALSE(HasRow(udpAfter, {"UDP", closedUdp, "*:*", ""}));
}

// The comm of this process, as ss -p and the tool name programs.
std::string ProgramName() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// A listener on [::] that takes IPv4 clients too (IPV6_V6ONLY off).
CSocket DualStackListener() {
  CSocket socket(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int off = 0;
  EXPECT_EQ(::setsockopt(socket.Fd(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off), 0);
  socklen_t length = 0;
  const sockaddr_storage any = SocketAddress("::", 0, length);
  EXPECT_EQ(::bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&any), length), 0)
      << std::strerror(errno);
  EXPECT_EQ(::listen(socket.Fd(), 16), 0);
  return socket;
}

// A client from `address` connected to `port` of `address`, and its accepted end.
std::pair<CSocket, CSocket> ConnectionTo(const CSocket& listener, const char* address,
                                         uint16_t port) {
  CSocket client = Bound(SOCK_STREAM, address);
  socklen_t length = 0;
  const sockaddr_storage to = SocketAddress(address, port, length);
  EXPECT_EQ(::connect(client.Fd(), reinterpret_cast<const sockaddr*>(&to), length), 0)
      << std::strerror(errno);
  CSocket accepted(::accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC));
  EXPECT_GE(accepted.Fd(), 0) << std::strerror(errno);
  return {std::move(client), std::move(accepted)};
}

// A dual-stack listener is an IPv4 row (0.0.0.0) and an IPv6 row (::); its IPv4 client's
// accepted socket, mapped, an IPv4 row with IPv4 addresses; every row with its owner as ss -p
// names it; the command line's --json carries the owners without being asked.
TEST(ConnectionsPeerTest, ADualStackListenerAndItsClientsListAsSsListsThemWithTheirOwners) {
  const CSocket listener = DualStackListener();
  const uint16_t port = PortOf(listener);
  const auto client4 = ConnectionTo(listener, "127.0.0.1", port);
  const auto client6 = ConnectionTo(listener, "::1", port);
  const CConnectionsCase withOwners{"tcp with owners", kConnectionsTcp, "ss -Htanp", "tcp",
                                    "TCP", "TCPv6", true};
  const std::vector<Row> rows = ExpectSameSocketsAsSs(withOwners);

  const std::string owner = std::to_string(::getpid()) + "/" + ProgramName();
  const std::string host = HostName();
  const auto tcp = [](uint16_t number) { return PortToServiceName(number, "tcp"); };
  for (const Row& row : std::vector<Row>{
           {"TCP", host + ":" + tcp(port), "0.0.0.0:0", "LISTENING", owner},
           {"TCP", host + ":" + tcp(port), "localhost:" + tcp(PortOf(client4.first)),
            "ESTABLISHED", owner},
           {"TCPv6", host + ":" + tcp(port), "[::]:0", "LISTENING", owner},
           {"TCPv6", host + ":" + tcp(port), "localhost:" + tcp(PortOf(client6.first)),
            "ESTABLISHED", owner}}) {
    EXPECT_TRUE(HasRow(rows, row)) << row[0] << " " << row[1] << " " << row[2];
  }

  const CCliRun json = RunProgram(MORVANE_CLI, {"connections", "--proto", "tcp", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"" + owner + "\""), std::string::npos) << json.out;
  const CCliRun text = RunProgram(MORVANE_CLI, {"connections", "--proto", "tcp"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.find(owner), std::string::npos) << text.out;
  const CCliRun asked = RunProgram(MORVANE_CLI, {"connections", "--proto", "tcp", "--process"});
  EXPECT_NE(asked.out.find("\t" + owner + "\t"), std::string::npos) << asked.out;
}

// --- routing table -----------------------------------------------------------------------

// The physical address of every interface by name, from `ip -o link`: "AA-BB-..." for an
// Ethernet one, empty for the others (loopback, tun); the loopback ones; and the interfaces in
// index order.
struct CLinks {
  std::map<std::string, std::string> physical;
  std::set<std::string> loopback;
  std::vector<std::string> inIndexOrder;

  // The interface list's row of `name`: the physical address, "127.0.0.1" for loopback, or the
  // name of an interface without an address.
  Row ListRow(const std::string& name) const {
    const std::string& address = physical.at(name);
    if (!address.empty()) return {address, name};
    return {loopback.count(name) ? "127.0.0.1" : name, name};
  }
};

// `ip -o link show`'s text as links.
CLinks ParseLinks(const std::string& text) {
  CLinks links;
  for (const std::string& line : Lines(text)) {
    const auto words = Words(line);
    // "5: mv-route0@mv-route1: <...> ... link/ether 02:00:5e:10:00:01 brd ..."
    if (words.size() < 2) continue;
    std::string name = words[1].substr(0, words[1].find_first_of("@:"));
    std::string physical;
    const auto type = std::find_if(words.begin(), words.end(), [](const std::string& word) {
      return word.rfind("link/", 0) == 0;
    });
    if (type != words.end() && *type == "link/ether" && type + 1 != words.end()) {
      physical = type[1];
      std::transform(physical.begin(), physical.end(), physical.begin(), [](char ch) {
        return ch == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      });
    }
    if (type != words.end() && *type == "link/loopback") links.loopback.insert(name);
    links.inIndexOrder.push_back(name);
    links.physical[name] = physical;
  }
  return links;
}

CLinks ReadLinks() { return ParseLinks(Shell("ip -o link show")); }

std::string Ipv4Mask(unsigned prefixLength) {
  const uint32_t mask = prefixLength == 0 ? 0 : ~uint32_t{0} << (32 - prefixLength);
  in_addr in{htonl(mask)};
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &in, text, sizeof text);
}

// A route of `ip route` as a row of the tool: destination, mask (IPv4) or "/prefix" (IPv6),
// next hop, the physical address of its interface (loopback: the next hop, or six zero octets
// when there is none; another interface without an address: its name), metric.
Row RouteRow(const std::string& line, const CLinks& links) {
  auto words = Words(line);
  static const std::set<std::string> kTypes = {"unicast", "local", "broadcast", "multicast",
                                               "anycast"};
  if (!words.empty() && kTypes.count(words[0])) words.erase(words.begin());
  if (words.empty()) return {};
  std::string destination = words[0];
  const bool v6 = destination.find(':') != std::string::npos;
  std::string prefix = v6 ? "128" : "32";
  if (destination == "default") destination = v6 ? "::/0" : "0.0.0.0/0";
  if (const size_t slash = destination.find('/'); slash != std::string::npos) {
    prefix = destination.substr(slash + 1);
    destination.resize(slash);
  }
  std::map<std::string, std::string> values;
  for (size_t i = 1; i + 1 < words.size(); ++i) values[words[i]] = words[i + 1];
  const std::string noGateway = v6 ? "::" : "0.0.0.0";
  const std::string gateway = values.count("via") ? values["via"] : noGateway;
  std::string interface = links.physical.count(values["dev"]) ? links.physical.at(values["dev"])
                                                              : "(no link " + values["dev"] + ")";
  if (interface.empty() && !links.loopback.count(values["dev"])) interface = values["dev"];
  if (interface.empty()) interface = gateway == noGateway ? "00-00-00-00-00-00" : gateway;
  return {destination, v6 ? "/" + prefix : Ipv4Mask(static_cast<unsigned>(std::stoul(prefix))),
          gateway, interface, values.count("metric") ? values["metric"] : "0"};
}

bool IsIpv6Row(const Row& row) { return row.size() > 1 && row[1].rfind('/', 0) == 0; }

// A route the test adds and the row the tool shows for it: through a veth end with a known
// physical address, or through loopback, which has none.
struct CRouteCase {
  const char* command;
  Row row;
};

const CRouteCase kAddedRoutes[] = {
    {"ip route add 203.0.113.0/24 via 192.0.2.254 dev mv-route0 metric 7",
     {"203.0.113.0", "255.255.255.0", "192.0.2.254", "02-00-5E-10-00-01", "7"}},
    // Loopback has no physical address: the next hop stands in, or six zero octets.
    {"ip route add 198.18.0.0/15 dev lo metric 5",
     {"198.18.0.0", "255.254.0.0", "0.0.0.0", "00-00-00-00-00-00", "5"}},
    {"ip route add 10.8.0.0/16 via 127.0.0.1 dev lo",
     {"10.8.0.0", "255.255.0.0", "127.0.0.1", "127.0.0.1", "0"}},
    {"ip -6 route add 2001:db8:2::/64 via 2001:db8:5::fe dev mv-route0 metric 11",
     {"2001:db8:2::", "/64", "2001:db8:5::fe", "02-00-5E-10-00-01", "11"}},
    {"ip -6 route add 2001:db8:3::/64 dev mv-route0 metric 9",
     {"2001:db8:3::", "/64", "::", "02-00-5E-10-00-01", "9"}},
};

// The interfaces as `ip link` lists them, the IPv4 routes as `ip route` does, and the routes
// the test added as `ip -6 route show table all` shows them.
TEST(RouteTablePeerTest, ListsTheInterfacesAndRoutesThatIpLists) {
  // It adds links and routes: only in the namespace run-isolated makes (which sets this).
  if (std::getenv("MORVANE_SILENT_ADDR") == nullptr) {
    GTEST_SKIP() << "run it through tests/support/run-isolated: it changes links and routes";
  }
  Shell(
      "ip link add mv-route0 address 02:00:5e:10:00:01 type veth peer name mv-route1 && "
      "ip link set mv-route0 up && ip link set mv-route1 up && "
      "ip addr add 192.0.2.1/24 dev mv-route0 && "
      "ip -6 addr add 2001:db8:5::1/64 dev mv-route0 nodad");
  for (const CRouteCase& route : kAddedRoutes) Shell(route.command);
  const CLinks links = ReadLinks();
  const CRunOutput output = RunTool(RouteTableTool(), {{"IPv6", 1}});

  std::vector<Row> interfaces;
  for (const std::string& name : links.inIndexOrder) interfaces.push_back(links.ListRow(name));
  EXPECT_EQ(std::vector<Row>(output.secondListRows.begin(), output.secondListRows.end()),
            interfaces);

  std::vector<Row> ipv4, ipv6;
  for (const Row& row : output.rows) (IsIpv6Row(row) ? ipv6 : ipv4).push_back(row);
  EXPECT_TRUE(std::all_of(output.rows.begin(), output.rows.begin() + std::ssize(ipv4),
                          [](const Row& row) { return !IsIpv6Row(row); }))
      << "IPv4 routes first";
  std::vector<Row> ipRoutes;
  for (const std::string& line : Lines(Shell("ip -4 route show table main"))) {
    ipRoutes.push_back(RouteRow(line, links));
  }
  std::sort(ipRoutes.begin(), ipRoutes.end());
  std::sort(ipv4.begin(), ipv4.end());
  EXPECT_EQ(ipv4, ipRoutes);

  std::map<std::string, Row> ip6Routes;
  for (const std::string& line : Lines(Shell("ip -6 route show table all"))) {
    const Row row = RouteRow(line, links);
    if (!row.empty()) ip6Routes[row[0] + row[1]] = row;
  }
  for (const CRouteCase& route : kAddedRoutes) {
    SCOPED_TRACE(route.command);
    const auto& rows = IsIpv6Row(route.row) ? ipv6 : ipv4;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), route.row), 1);
    if (IsIpv6Row(route.row)) {
      EXPECT_EQ(ip6Routes[route.row[0] + route.row[1]], route.row);
    }
  }
}

// The rows of the lists of the routes command's report: the interfaces, then the routes (the
// rows after each caption and its heading line, up to an empty line or the end).
std::pair<std::vector<Row>, std::vector<Row>> RouteReportLists(const std::string& report) {
  const std::vector<std::string> lines = Lines(report);
  std::vector<Row> lists[2];
  const char* const captions[] = {"인터페이스 목록", "라우팅 표"};
  auto line = lines.begin();
  for (int list = 0; list < 2; ++list) {
    // The report's title is "라우팅 표" too: the route list's caption is the one after the
    // interfaces.
    line = std::find(line, lines.end(), captions[list]);
    if (line == lines.end() || ++line == lines.end()) break;
    for (++line; line != lines.end() && !line->empty(); ++line) {
      Row cells;
      std::string cell;
      for (const char ch : *line) {
        if (ch != '\t') {
          cell += ch;
          continue;
        }
        cells.push_back(std::exchange(cell, {}));
      }
      lists[list].push_back(std::move(cells));
    }
  }
  return {lists[0], lists[1]};
}

// In a network namespace entered without a sysfs of its own (/sys still shows the outer
// namespace's links), the command line lists the namespace's own interfaces and routes as ip
// does: a tun device by its name, two default routes with their metrics.
TEST(RouteTablePeerTest, ANamespaceWithoutItsOwnSysfsListsItsOwnInterfacesAndRoutes) {
  if (std::getenv("MORVANE_SILENT_ADDR") == nullptr) {
    GTEST_SKIP() << "run it through tests/support/run-isolated: it makes a namespace";
  }
  const std::string script = std::string(
      "ip link set lo up && "
      "ip link add mv-ns0 address 02:00:5e:10:00:07 type veth peer name mv-ns1 && "
      "ip link set mv-ns0 up && ip link set mv-ns1 up && "
      "ip addr add 192.0.2.7/24 dev mv-ns0 && "
      "ip tuntap add dev mv-tun7 mode tun && ip link set mv-tun7 up && "
      "ip addr add 198.51.100.7/24 dev mv-tun7 && "
      "ip route add default via 192.0.2.1 dev mv-ns0 metric 100 && "
      "ip route add default via 192.0.2.2 dev mv-ns0 metric 50 && "
      "ip route add 203.0.113.0/24 dev mv-tun7 metric 5 && "
      "echo '== sysfs' && ls /sys/class/net && "
      "echo '== links' && ip -o link show && "
      "echo '== routes' && ip -4 route show table main && "
      "echo '== tool' && ") + MORVANE_CLI + " routes";
  const CCliRun run = RunProgram("/usr/bin/unshare", {"--net", "/bin/sh", "-c", script});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const size_t sysfsAt = run.out.find("== sysfs\n");
  const size_t linksAt = run.out.find("== links\n");
  const size_t routesAt = run.out.find("== routes\n");
  const size_t toolAt = run.out.find("== tool\n");
  ASSERT_TRUE(sysfsAt < linksAt && linksAt < routesAt && routesAt < toolAt) << run.out;
  // The condition of the test: sysfs names other links than the namespace has.
  const std::string sysfs = run.out.substr(sysfsAt, linksAt - sysfsAt);
  EXPECT_EQ(sysfs.find("mv-ns0"), std::string::npos) << sysfs;
  const CLinks links = ParseLinks(run.out.substr(linksAt + 9, routesAt - linksAt - 9));
  ASSERT_EQ(links.inIndexOrder.size(), 4u) << run.out;

  const auto [interfaces, routes] = RouteReportLists(run.out.substr(toolAt + 8));
  std::vector<Row> expectedInterfaces;
  for (const std::string& name : links.inIndexOrder) {
    expectedInterfaces.push_back(links.ListRow(name));
  }
  EXPECT_EQ(interfaces, expectedInterfaces);
  EXPECT_TRUE(HasRow(interfaces, {"mv-tun7", "mv-tun7"}));

  std::vector<Row> expectedRoutes;
  for (const std::string& line : Lines(run.out.substr(routesAt + 10, toolAt - routesAt - 10))) {
    expectedRoutes.push_back(RouteRow(line, links));
  }
  std::vector<Row> sortedRoutes = routes;
  std::sort(sortedRoutes.begin(), sortedRoutes.end());
  std::sort(expectedRoutes.begin(), expectedRoutes.end());
  EXPECT_EQ(sortedRoutes, expectedRoutes);
  for (const Row& row : std::vector<Row>{
           {"0.0.0.0", "0.0.0.0", "192.0.2.2", "02-00-5E-10-00-07", "50"},
           {"0.0.0.0", "0.0.0.0", "192.0.2.1", "02-00-5E-10-00-07", "100"},
           {"203.0.113.0", "255.255.255.0", "0.0.0.0", "mv-tun7", "5"}}) {
    EXPECT_EQ(std::count(routes.begin(), routes.end(), row), 1) << row[2] << " " << row[4];
  }
}

// More routes than a list keeps: the command line prints every route, and the report says how
// many its list left out. Into a file each route is printed once: the report's list keeps the
// latest, the earlier ones are printed as the list lets them go, before the report. On a
// terminal every route is printed as it comes, and again in the report when it keeps it.
// --json keeps the latest and counts the rest.
struct CManyRoutesCase {
  const char* name;
  std::vector<std::string> options;
  bool terminal;
  const char* note;  // the report's last line after the count of rows left out
};

void PrintTo(const CManyRoutesCase& c, std::ostream* os) { *os << c.name; }

class ManyRoutesCliTest : public testing::TestWithParam<CManyRoutesCase> {};

TEST_P(ManyRoutesCliTest, PrintsEveryRouteAndSaysWhatTheReportLeftOut) {
  if (std::getenv("MORVANE_SILENT_ADDR") == nullptr) {
    GTEST_SKIP() << "run it through tests/support/run-isolated: it makes a namespace";
  }
  const CManyRoutesCase& c = GetParam();
  constexpr size_t kAdded = kMaxListRows + 4000;
  std::string command = std::string(MORVANE_CLI) + " routes";
  for (const std::string& option : c.options) command += " " + option;
  const std::string script =
      "ip link set lo up && awk 'BEGIN { for (i = 0; i < " + std::to_string(kAdded) +
      "; i++) printf \"route add 10.%d.%d.%d/32 dev lo\\n\", int(i / 65536), "
      "int(i / 256) % 256, i % 256 }' | ip -batch - && ip -4 route show table main | wc -l && " +
      command;
  const CCliRun run = RunProgram("/usr/bin/unshare", {"--net", "/bin/sh", "-c", script},
                                 {.terminal = c.terminal, .guard = std::chrono::seconds(240)});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  // Every IPv4 route of the main table is a row: ours and the few of lo.
  const size_t routes = std::stoul(lines.front());
  ASSERT_GE(routes, kAdded);
  const uint64_t leftOut = routes - kMaxListRows;
  const std::string note = std::to_string(leftOut) + c.note;

  std::map<std::string, int> printed;  // our routes' destinations: how often each is printed
  for (const std::string& line : lines) {
    if (line.starts_with("10.")) ++printed[line.substr(0, line.find('\t'))];
  }
  if (c.options == std::vector<std::string>{"--json"}) {
    EXPECT_TRUE(printed.empty()) << "rows outside the document";
    EXPECT_NE(run.out.find("\"rowsDropped\":" + std::to_string(leftOut) + ","), std::string::npos);
    EXPECT_NE(run.out.find(note), std::string::npos) << "the report in the document";
    return;
  }
  EXPECT_EQ(printed.size(), kAdded);
  size_t once = 0;
  for (const auto& [destination, times] : printed) {
    EXPECT_LE(times, c.terminal ? 2 : 1) << destination;
    if (times == 1) ++once;
  }
  // On a terminal the routes printed once are those the report left out.
  EXPECT_EQ(once, c.terminal ? leftOut : kAdded);
  EXPECT_EQ(lines.back(), note);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ManyRoutesCliTest,
    testing::Values(
        CManyRoutesCase{"file", {}, false,
                        " earlier rows are left out of this report and printed above it: a list "
                        "keeps the latest 65536 rows."},
        CManyRoutesCase{"terminal", {}, true,
                        " earlier rows are left out of this report and printed above it: a list "
                        "keeps the latest 65536 rows."},
        CManyRoutesCase{"json", {"--json"}, false,
                        " earlier rows are left out of this report: a list keeps the latest "
                        "65536 rows."}),
    [](const testing::TestParamInfo<CManyRoutesCase>& param) { return param.param.name; });

// --- network statistics ------------------------------------------------------------------

using CCounters = std::map<std::string, uint64_t>;

// `nstat -asz`: every counter of the namespace's stack, absolute, history left alone.
CCounters ReadNstat() {
  CCounters counters;
  for (const std::string& line : Lines(Shell("nstat -asz"))) {
    const auto words = Words(line);
    if (words.size() >= 2 && words[0][0] != '#') counters[words[0]] = std::stoull(words[1]);
  }
  return counters;
}

// How many TCP sockets ss lists in `state`.
size_t SocketsIn(const std::string& state) {
  return Lines(Shell("ss -Htan state " + state)).size();
}

uint64_t ReadSysCounter(const std::string& interface, const char* counter) {
  std::ifstream in("/sys/class/net/" + interface + "/statistics/" + counter);
  uint64_t value = 0;
  EXPECT_TRUE(in >> value) << interface << " " << counter;
  return value;
}

// The statistics text's lines: label (before the first TAB, trailing blanks cut) and numbers.
struct CStatLine {
  std::string label;
  std::vector<uint64_t> values;
};

CStatLine ParseStatLine(const std::string& line) {
  CStatLine parsed;
  const size_t tab = line.find('\t');
  parsed.label = line.substr(0, tab);
  while (!parsed.label.empty() && parsed.label.back() == ' ') parsed.label.pop_back();
  if (tab == std::string::npos) return parsed;
  for (const std::string& word : Words(line.substr(tab))) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The column lines ("Send", "Recv") have words, not numbers.
    if (error != std::errc{} || end != word.data() + word.size()) return {line, {}};
    parsed.values.push_back(value);
  }
  return parsed;
}

// Every line of each section and the nstat counters of its numbers, in print order.
struct CCounterLine {
  const char* label;
  std::vector<std::string> counters;  // empty: nstat has no such counter
};

const std::map<std::string, std::vector<CCounterLine>> kSections = {
    {"TCP Statistics:",
     {{"Active opens", {"TcpActiveOpens"}},
      {"Passive opens", {"TcpPassiveOpens"}},
      {"Attempts Failed", {"TcpAttemptFails"}},
      {"Resets Established", {"TcpEstabResets"}},
      {"Current Sessions Established", {}},  // a gauge, which nstat leaves out: see below
      {"Segments Received", {"TcpInSegs"}},
      {"Segments Sent", {"TcpOutSegs"}},
      {"Retransmitted Segments", {"TcpRetransSegs"}}}},
    {"UDP Statistics:",
     {{"Datagrams Received", {"UdpInDatagrams"}},
      {"No Ports", {"UdpNoPorts"}},
      {"Receive Errors", {"UdpInErrors"}},
      {"Datagrams Sent", {"UdpOutDatagrams"}}}},
    {"ICMP Statistics:",
     {{"MSGS", {"IcmpOutMsgs", "IcmpInMsgs"}},
      {"Errors", {"IcmpOutErrors", "IcmpInErrors"}},
      {"Destination Unreachable", {"IcmpOutDestUnreachs", "IcmpInDestUnreachs"}},
      {"Time Exceeded", {"IcmpOutTimeExcds", "IcmpInTimeExcds"}},
      {"Parameter Problems", {"IcmpOutParmProbs", "IcmpInParmProbs"}},
      {"Source Quenches", {"IcmpOutSrcQuenchs", "IcmpInSrcQuenchs"}},
      {"Redirects", {"IcmpOutRedirects", "IcmpInRedirects"}},
      {"Echos", {"IcmpOutEchos", "IcmpInEchos"}},
      {"Echo Replies", {"IcmpOutEchoReps", "IcmpInEchoReps"}},
      {"Timestamps", {"IcmpOutTimestamps", "IcmpInTimestamps"}},
      {"Timestamp Replies", {"IcmpOutTimestampReps", "IcmpInTimestampReps"}},
      {"Information Requests", {"IcmpOutAddrMasks", "IcmpInAddrMasks"}},
      {"Information Replies", {"IcmpOutAddrMaskReps", "IcmpInAddrMaskReps"}}}},
    {"IP Statistics:",
     {{"Packets Received", {"IpInReceives"}},
      {"Received HDR Errors", {"IpInHdrErrors"}},
      {"Received ADDR Errors", {"IpInAddrErrors"}},
      {"Datagrams Forwarded", {"IpForwDatagrams"}},
      {"Unknown Protos Received", {"IpInUnknownProtos"}},
      {"Received Packets Discarded", {"IpInDiscards"}},
      {"Received Packets Delivered", {"IpInDelivers"}},
      {"Output Requests", {"IpOutRequests"}},
      {"Routing Discards", {}},
      {"Discarded Output Packets", {"IpOutDiscards"}},
      {"Output Packet No Route", {"IpOutNoRoutes"}},
      {"Reassembly Required", {"IpReasmReqds"}},
      {"Reassembly Successful", {"IpReasmOKs"}},
      {"Reassembly Failures", {"IpReasmFails"}},
      {"Successfully Fragmented", {"IpFragOKs"}},
      {"Failing Fragmentation", {"IpFragFails"}},
      {"Fragments Created", {"IpFragCreates"}}}},
    {"IPv6 Statistics:",
     {{"Packets Received", {"Ip6InReceives"}},
      {"Received HDR Errors", {"Ip6InHdrErrors"}},
      {"Received ADDR Errors", {"Ip6InAddrErrors"}},
      {"Datagrams Forwarded", {"Ip6OutForwDatagrams"}},
      {"Unknown Protos Received", {"Ip6InUnknownProtos"}},
      {"Received Packets Discarded", {"Ip6InDiscards"}},
      {"Received Packets Delivered", {"Ip6InDelivers"}},
      {"Output Requests", {"Ip6OutRequests"}},
      {"Discarded Output Packets", {"Ip6OutDiscards"}},
      {"Output Packet No Route", {"Ip6OutNoRoutes"}},
      {"Reassembly Required", {"Ip6ReasmReqds"}},
      {"Reassembly Successful", {"Ip6ReasmOKs"}},
      {"Reassembly Failures", {"Ip6ReasmFails"}},
      {"Successfully Fragmented", {"Ip6FragOKs"}},
      {"Failing Fragmentation", {"Ip6FragFails"}},
      {"Fragments Created", {"Ip6FragCreates"}}}},
    {"ICMPv6 Statistics:",
     {{"MSGS", {"Icmp6OutMsgs", "Icmp6InMsgs"}},
      {"Errors", {"Icmp6OutErrors", "Icmp6InErrors"}},
      {"Destination Unreachable", {"Icmp6OutDestUnreachs", "Icmp6InDestUnreachs"}},
      {"Packet Too Big", {"Icmp6OutPktTooBigs", "Icmp6InPktTooBigs"}},
      {"Time Exceeded", {"Icmp6OutTimeExcds", "Icmp6InTimeExcds"}},
      {"Parameter Problems", {"Icmp6OutParmProblems", "Icmp6InParmProblems"}},
      {"Echos", {"Icmp6OutEchos", "Icmp6InEchos"}},
      {"Echo Replies", {"Icmp6OutEchoReplies", "Icmp6InEchoReplies"}},
      {"Listener Queries", {"Icmp6OutGroupMembQueries", "Icmp6InGroupMembQueries"}},
      {"Listener Reports", {"Icmp6OutMLDv2Reports", "Icmp6InMLDv2Reports"}},
      {"Router Solicitations", {"Icmp6OutRouterSolicits", "Icmp6InRouterSolicits"}},
      {"Router Advertisements", {"Icmp6OutRouterAdvertisements", "Icmp6InRouterAdvertisements"}},
      {"Neighbor Solicitations", {"Icmp6OutNeighborSolicits", "Icmp6InNeighborSolicits"}},
      {"Neighbor Advertisements",
       {"Icmp6OutNeighborAdvertisements", "Icmp6InNeighborAdvertisements"}},
      {"Redirects", {"Icmp6OutRedirects", "Icmp6InRedirects"}}}},
};

// A port of 127.0.0.1 that nothing holds (the kernel's pick for a socket closed again).
uint16_t FreePort(int type) { return PortOf(Bound(type, "127.0.0.1")); }

// Traffic that every section counts, in and out apart where loopback lets them be: TCP
// connections and one refused, UDP datagrams between two sockets, one to a port nobody holds
// (whose ICMP port unreachable comes back) and one out of the silent veth.
void MakeTraffic(CKnownSockets& sockets) {
  ASSERT_EQ(::send(sockets.established4.first.Fd(), "x", 1, 0), 1);
  ASSERT_EQ(::send(sockets.udp4Connected.Fd(), "y", 1, 0), 1);
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  const CSocket toSilent = Bound(SOCK_DGRAM, "0.0.0.0");
  socklen_t silentLength = 0;
  const sockaddr_storage silentAddress = SocketAddress(silent.c_str(), 9, silentLength);
  const std::string payload(1000, 'p');
  ASSERT_EQ(::sendto(toSilent.Fd(), payload.data(), payload.size(), 0,
                     reinterpret_cast<const sockaddr*>(&silentAddress), silentLength),
            std::ssize(payload));
  const CSocket refusedClient = Bound(SOCK_STREAM, "127.0.0.1");
  socklen_t length = 0;
  const sockaddr_storage nobodysTcp = SocketAddress("127.0.0.1", FreePort(SOCK_STREAM), length);
  EXPECT_EQ(::connect(refusedClient.Fd(), reinterpret_cast<const sockaddr*>(&nobodysTcp), length),
            -1);
  EXPECT_EQ(errno, ECONNREFUSED);
  const CSocket refused = Bound(SOCK_DGRAM, "127.0.0.1");
  const sockaddr_storage nobodysUdp = SocketAddress("127.0.0.1", FreePort(SOCK_DGRAM), length);
  ASSERT_EQ(::connect(refused.Fd(), reinterpret_cast<const sockaddr*>(&nobodysUdp), length), 0);
  ASSERT_EQ(::send(refused.Fd(), "z", 1, 0), 1);
  pollfd wait{refused.Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 5000), 1);
  char byte = 0;
  EXPECT_EQ(::recv(refused.Fd(), &byte, 1, MSG_DONTWAIT), -1);
  EXPECT_EQ(errno, ECONNREFUSED);  // the port unreachable has come
  // The same over ::1, for the ICMPv6 counters.
  const CSocket refused6 = Bound(SOCK_DGRAM, "::1");
  const uint16_t nobodysPort6 = PortOf(Bound(SOCK_DGRAM, "::1"));
  const sockaddr_storage nobodysUdp6 = SocketAddress("::1", nobodysPort6, length);
  ASSERT_EQ(::connect(refused6.Fd(), reinterpret_cast<const sockaddr*>(&nobodysUdp6), length), 0);
  ASSERT_EQ(::send(refused6.Fd(), "z", 1, 0), 1);
  pollfd wait6{refused6.Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&wait6, 1, 5000), 1);
  EXPECT_EQ(::recv(refused6.Fd(), &byte, 1, MSG_DONTWAIT), -1);
  EXPECT_EQ(errno, ECONNREFUSED);
}

// Each counter of the five sections lies between nstat's (or /sys's) readings just before and
// just after the run, and every interface of the namespace has its section.
TEST(NetStatsPeerTest, CountersLieBetweenTheKernelsReadingsAroundTheRun) {
  CKnownSockets sockets;
  ASSERT_NO_FATAL_FAILURE(MakeTraffic(sockets));
  const CLinks links = ReadLinks();
  std::map<std::string, std::pair<uint64_t, uint64_t>> bytesBefore, bytesAfter;  // sent, received
  for (const std::string& name : links.inIndexOrder) {
    bytesBefore[name] = {ReadSysCounter(name, "tx_bytes"), ReadSysCounter(name, "rx_bytes")};
  }
  const CCounters before = ReadNstat();
  const size_t establishedBefore = SocketsIn("established");
  const size_t closeWaitBefore = SocketsIn("close-wait");
  const CRunOutput output = RunTool(NetStatsTool(), {{"Check", kNetStatAll}, {"IPv6", 1}});
  const size_t establishedAfter = SocketsIn("established");
  const size_t closeWaitAfter = SocketsIn("close-wait");
  const CCounters after = ReadNstat();
  for (const std::string& name : links.inIndexOrder) {
    bytesAfter[name] = {ReadSysCounter(name, "tx_bytes"), ReadSysCounter(name, "rx_bytes")};
  }
  // The traffic reached every section, so a section of zeros cannot pass.
  for (const char* counter : {"TcpActiveOpens", "TcpInSegs", "UdpOutDatagrams", "UdpNoPorts",
                              "IcmpInDestUnreachs", "IcmpOutDestUnreachs", "IpInReceives",
                              "Ip6InReceives", "Icmp6InDestUnreachs"}) {
    EXPECT_GT(before.count(counter) ? before.at(counter) : 0, 0u) << counter;
  }
  // Pairs that differ, so that one read in place of the other cannot pass either.
  EXPECT_NE(before.at("TcpActiveOpens"), before.at("TcpPassiveOpens"));
  EXPECT_NE(before.at("UdpOutDatagrams"), before.at("UdpInDatagrams"));
  EXPECT_NE(before.at("IpOutRequests"), before.at("IpInReceives"));

  const auto between = [](uint64_t value, uint64_t first, uint64_t second) {
    return std::min(first, second) <= value && value <= std::max(first, second);
  };
  const std::vector<std::string> lines = Lines(output.text);
  std::map<std::string, CStatLine> printed;
  for (const auto& [header, expected] : kSections) {
    SCOPED_TRACE(header);
    const auto start = std::find(lines.begin(), lines.end(), header);
    ASSERT_NE(start, lines.end()) << output.text;
    for (auto line = start + 1; line != lines.end() && !line->empty(); ++line) {
      CStatLine parsed = ParseStatLine(*line);
      printed[parsed.label] = parsed;
    }
    for (const CCounterLine& want : expected) {
      SCOPED_TRACE(want.label);
      ASSERT_TRUE(printed.count(want.label)) << output.text;
      const CStatLine& got = printed.at(want.label);
      ASSERT_EQ(got.values.size(), std::max<size_t>(want.counters.size(), 1));
      for (size_t i = 0; i < want.counters.size(); ++i) {
        const std::string& counter = want.counters[i];
        ASSERT_TRUE(before.count(counter) && after.count(counter)) << counter;
        EXPECT_TRUE(between(got.values[i], before.at(counter), after.at(counter)))
            << counter << ": " << got.values[i] << " not within " << before.at(counter) << ".."
            << after.at(counter);
      }
    }
  }

  // tcpCurrEstab counts the connections in ESTABLISHED and CLOSE_WAIT (older kernels leave
  // CLOSE_WAIT out).
  const uint64_t currentSessions = printed["Current Sessions Established"].values.at(0);
  EXPECT_GE(currentSessions, std::min(establishedBefore, establishedAfter));
  EXPECT_LE(currentSessions,
            std::max(establishedBefore + closeWaitBefore, establishedAfter + closeWaitAfter));

  // Interfaces: a name, the column line, then "Bytes" with sent and received.
  const auto interfaces = std::find(lines.begin(), lines.end(), "Interface Statistics:");
  ASSERT_NE(interfaces, lines.end()) << output.text;
  std::set<std::string> shown;
  for (auto line = interfaces + 1; line + 2 < lines.end(); ++line) {
    if (!bytesBefore.count(*line)) continue;
    const std::string name = *line;
    shown.insert(name);
    const CStatLine bytes = ParseStatLine(line[2]);
    ASSERT_EQ(bytes.label, "Bytes") << name;
    ASSERT_EQ(bytes.values.size(), 2u) << name;
    EXPECT_TRUE(between(bytes.values[0], bytesBefore[name].first, bytesAfter[name].first))
        << name << " sent " << bytes.values[0];
    EXPECT_TRUE(between(bytes.values[1], bytesBefore[name].second, bytesAfter[name].second))
        << name << " received " << bytes.values[1];
  }
  EXPECT_EQ(shown, std::set<std::string>(links.inIndexOrder.begin(), links.inIndexOrder.end()));
  EXPECT_GT(bytesBefore["lo"].second, 0u);
}

// `ip -s link show NAME`'s counters: RX and TX bytes, packets, errors, dropped, then (RX)
// missed and multicast.
struct CIpLinkCounters {
  std::vector<uint64_t> rx, tx;
};

CIpLinkCounters ReadIpLinkCounters(const std::string& name) {
  CIpLinkCounters counters;
  const std::vector<std::string> lines = Lines(Shell("ip -s link show " + name));
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const auto words = Words(lines[i]);
    if (words.empty() || (words[0] != "RX:" && words[0] != "TX:")) continue;
    std::vector<uint64_t>& values = words[0] == "RX:" ? counters.rx : counters.tx;
    for (const std::string& word : Words(lines[i + 1])) values.push_back(std::stoull(word));
  }
  EXPECT_GE(counters.rx.size(), 6u) << name;
  EXPECT_GE(counters.tx.size(), 4u) << name;
  return counters;
}

// Sends `bytes` over a TCP connection on 127.0.0.1 without copying them through this
// process: sendfile from a sparse in-memory file; the receiver discards them in the kernel
// (MSG_TRUNC).
void PumpThroughLoopback(uint64_t bytes) {
  const CSocket listener = Listener("127.0.0.1");
  auto [client, accepted] = Connection(listener, "127.0.0.1");
  const CSocket file(::memfd_create("pump", MFD_CLOEXEC));
  constexpr size_t kChunk = 64 << 20;
  ASSERT_EQ(::ftruncate(file.Fd(), kChunk), 0);
  std::thread receiver([fd = accepted.Fd(), bytes] {
    std::vector<char> sink(1 << 20);
    for (uint64_t received = 0; received < bytes;) {
      const ssize_t count = ::recv(fd, sink.data(), sink.size(), MSG_TRUNC);
      if (count <= 0) return;
      received += static_cast<uint64_t>(count);
    }
  });
  for (uint64_t sent = 0; sent < bytes;) {
    off_t offset = 0;
    const ssize_t count = ::sendfile(client.Fd(), file.Fd(), &offset,
                                     static_cast<size_t>(std::min<uint64_t>(kChunk, bytes - sent)));
    if (count <= 0) {
      ADD_FAILURE() << "sendfile: " << std::strerror(errno);
      break;
    }
    sent += static_cast<uint64_t>(count);
  }
  client.Close();
  receiver.join();
}

// Past 4 GiB on loopback, the interface lines show the kernel's 64-bit counts, between
// `ip -s link`'s readings before and after the run: bytes, unicast packets (received less
// multicast), discards and errors, sent before received.
TEST(NetStatsPeerTest, InterfaceCountsPast4GiBAgreeWithIpLink) {
  const uint64_t already = ReadIpLinkCounters("lo").rx.at(0);
  const uint64_t wanted = (uint64_t{1} << 32) + (256 << 20);
  if (already < wanted) {
    ASSERT_NO_FATAL_FAILURE(PumpThroughLoopback(wanted - already));
  }
  const CIpLinkCounters before = ReadIpLinkCounters("lo");
  ASSERT_GT(before.rx.at(0), uint64_t{1} << 32);
  const CRunOutput output = RunTool(NetStatsTool(), {{"Check", kNetStatInterfaces}});
  const CIpLinkCounters after = ReadIpLinkCounters("lo");

  const std::vector<std::string> lines = Lines(output.text);
  const auto lo = std::find(lines.begin(), lines.end(), "lo");
  ASSERT_TRUE(lo != lines.end() && lines.end() - lo > 6) << output.text;
  const auto between = [](uint64_t value, uint64_t first, uint64_t second) {
    return first <= value && value <= second;
  };
  const struct {
    const char* label;
    uint64_t (*sent)(const std::vector<uint64_t>&);
    uint64_t (*received)(const std::vector<uint64_t>&);
  } kLines[] = {
      {"Bytes", [](const std::vector<uint64_t>& tx) { return tx[0]; },
       [](const std::vector<uint64_t>& rx) { return rx[0]; }},
      {"Unicast", [](const std::vector<uint64_t>& tx) { return tx[1]; },
       [](const std::vector<uint64_t>& rx) { return rx[1] - rx[5]; }},
      {"Discards", [](const std::vector<uint64_t>& tx) { return tx[3]; },
       [](const std::vector<uint64_t>& rx) { return rx[3]; }},
      {"Errors", [](const std::vector<uint64_t>& tx) { return tx[2]; },
       [](const std::vector<uint64_t>& rx) { return rx[2]; }},
  };
  for (const auto& want : kLines) {
    SCOPED_TRACE(want.label);
    const auto line = std::find_if(lo + 1, lines.end(), [&](const std::string& text) {
      return ParseStatLine(text).label == want.label;
    });
    ASSERT_NE(line, lines.end());
    const CStatLine got = ParseStatLine(*line);
    ASSERT_EQ(got.values.size(), 2u);
    EXPECT_TRUE(between(got.values[0], want.sent(before.tx), want.sent(after.tx)))
        << got.values[0];
    EXPECT_TRUE(between(got.values[1], want.received(before.rx), want.received(after.rx)))
        << got.values[1];
  }
}

}  // namespace
