// The ICMP echo service and the system host names against the routed test network of
// run-isolated --topology: a server two hops away, a router that answers time-exceeded and
// unreachable, a silent address. net.ipv4.ping_group_range belongs to this namespace, so
// each test sets it as it needs.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "net/HostNames.h"
#include "net/IcmpEcho.h"
#include "net/IcmpPacket.h"
#include "net/IpAddress.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Hang guards, not speed requirements.
constexpr uint32_t kAnswerTimeoutMs = 5000;
constexpr uint32_t kLongTimeoutMs = 60000;
constexpr auto kPrompt = 2s;

constexpr const char* kAllowAll = "0 2147483647";
constexpr const char* kAllowNone = "1 0";

void SetPingGroupRange(const char* range) {
  std::ofstream("/proc/sys/net/ipv4/ping_group_range") << range << '\n';
  std::string now;
  std::getline(std::ifstream("/proc/sys/net/ipv4/ping_group_range"), now);
  // The kernel prints the range with a tab.
  ASSERT_EQ(now, range == std::string(kAllowAll) ? "0\t2147483647" : "1\t0");
}

in_addr TopologyAddress(const char* name) {
  in_addr address{};
  const std::string text = PeerAddress(name);
  EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &address), 1) << name << "=" << text;
  return address;
}

std::string Text(const CIpAddress& address) { return AddressToText(address); }

int Echo(CIcmpEcho& icmp, const CIpAddress& to, CEchoReply& reply, uint32_t timeoutMs = kAnswerTimeoutMs,
         uint8_t ttl = 255, uint16_t size = 32) {
  const std::vector<uint8_t> data(size, 0xFF);
  return icmp.SendEcho(to, data.data(), size, ttl, reply, timeoutMs);
}

const char* KindName(EIcmpSocketKind kind) {
  switch (kind) {
    case EIcmpSocketKind::Datagram:
      return "Datagram";
    case EIcmpSocketKind::Raw:
      return "Raw";
    case EIcmpSocketKind::Automatic:
      break;
  }
  return "Automatic";
}

// Each test runs with a datagram socket (ping_group_range admitting root's group) and with a
// raw one.
class IcmpEchoTest : public testing::TestWithParam<EIcmpSocketKind> {
 protected:
  void SetUp() override {
    SetPingGroupRange(kAllowAll);
    ASSERT_EQ(m_icmp.Open(AF_INET), 1) << m_icmp.OpenFailureText();
    ASSERT_EQ(m_icmp.OpenKind(), GetParam());
  }

  CStopSignal m_stop;
  CIcmpEcho m_icmp{GetParam(), &m_stop};
  const in_addr m_server = TopologyAddress("MORVANE_TOPO_SERVER");
  const in_addr m_router = TopologyAddress("MORVANE_TOPO_ROUTER");
  const in_addr m_silent = TopologyAddress("MORVANE_TOPO_SILENT");
};

struct CAnswerCase {
  const char* name;
  const char* target;  // environment variable naming the destination
  uint8_t ttl;
  const char* from;  // environment variable naming who must answer
  uint8_t type;
  uint8_t code;
};

TEST_P(IcmpEchoTest, AnswersComeFromTheRightHostWithTheirKind) {
  const CAnswerCase cases[] = {
      {"echo to the server", "MORVANE_TOPO_SERVER", 255, "MORVANE_TOPO_SERVER", 0, 0},
      {"two hops suffice", "MORVANE_TOPO_SERVER", 2, "MORVANE_TOPO_SERVER", 0, 0},
      {"another address of the server", "MORVANE_TOPO_ANSWERING", 255, "MORVANE_TOPO_ANSWERING", 0,
       0},
      // TTL exceeded in transit.
      {"TTL 1 dies at the router", "MORVANE_TOPO_SERVER", 1, "MORVANE_TOPO_ROUTER", 11, 0},
      // The router's unreachable route: host unreachable.
      {"unreachable block", "MORVANE_TOPO_UNREACHABLE", 255, "MORVANE_TOPO_ROUTER", 3, 1},
  };
  for (const CAnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // MORVANE_TOPO_ANSWERING lists several addresses: the first will do.
    const std::string target = PeerAddress(c.target), from = PeerAddress(c.from);
    in_addr to{}, expected{};
    ASSERT_EQ(inet_pton(AF_INET, target.substr(0, target.find(' ')).c_str(), &to), 1);
    ASSERT_EQ(inet_pton(AF_INET, from.substr(0, from.find(' ')).c_str(), &expected), 1);
    CEchoReply reply;
    ASSERT_EQ(Echo(m_icmp, to, reply, kAnswerTimeoutMs, c.ttl), 1);
    EXPECT_EQ(Text(reply.address), Text(expected));
    EXPECT_EQ(reply.icmpType, c.type);
    EXPECT_EQ(reply.icmpCode, c.code);
    EXPECT_LT(reply.roundTripMs, kAnswerTimeoutMs);
  }
}

TEST_P(IcmpEchoTest, PacketSizesFromEmptyToTheLargestDatagram) {
  for (const uint16_t size : std::initializer_list<uint16_t>{0, 1, 4096, 65507}) {
    SCOPED_TRACE(size);
    CEchoReply reply;
    EXPECT_EQ(Echo(m_icmp, m_server, reply, kAnswerTimeoutMs, 255, size), 1);
    EXPECT_EQ(Text(reply.address), Text(m_server));
  }
  // One byte more does not fit in an IPv4 datagram.
  CEchoReply reply;
  EXPECT_EQ(Echo(m_icmp, m_server, reply, kAnswerTimeoutMs, 255, 65508), 0);
  // The socket is still good.
  EXPECT_EQ(Echo(m_icmp, m_server, reply), 1);
}

TEST_P(IcmpEchoTest, SilentAddressTimesOutAfterTheTimeout) {
  CEchoReply reply;
  const auto start = Clock::now();
  EXPECT_EQ(Echo(m_icmp, m_silent, reply, 400), 0);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 400ms);
  EXPECT_LT(elapsed, 400ms + kPrompt);
  // A late answer to an earlier request is not taken for the next one's.
  EXPECT_EQ(Echo(m_icmp, m_server, reply), 1);
  EXPECT_EQ(Text(reply.address), Text(m_server));
}

TEST_P(IcmpEchoTest, TimeoutZeroChecksOnceWithoutWaiting) {
  CEchoReply reply;
  const auto start = Clock::now();
  EXPECT_EQ(Echo(m_icmp, m_silent, reply, 0), 0);
  EXPECT_LT(Clock::now() - start, kPrompt);
}

TEST_P(IcmpEchoTest, CloseFromAnotherThreadEndsTheWaitAtOnce) {
  std::atomic<Clock::rep> closedAt{0};
  std::atomic<int> closed{-1};
  std::jthread closer([&] {
    std::this_thread::sleep_for(200ms);
    closedAt = Clock::now().time_since_epoch().count();
    closed = m_icmp.Close();
  });
  CEchoReply reply;
  EXPECT_EQ(Echo(m_icmp, m_silent, reply, kLongTimeoutMs), 0);
  const auto returnedAt = Clock::now();
  closer.join();
  ASSERT_NE(closedAt.load(), 0);
  EXPECT_LT(returnedAt - Clock::time_point(Clock::duration(closedAt.load())), kPrompt);
  EXPECT_EQ(closed.load(), 1);

  // Closed: nothing more is sent, a second Close has nothing to do, Open starts afresh.
  EXPECT_EQ(m_icmp.OpenKind(), EIcmpSocketKind::Automatic);
  EXPECT_EQ(Echo(m_icmp, m_server, reply), 0);
  EXPECT_EQ(m_icmp.Close(), 0);
  ASSERT_EQ(m_icmp.Open(AF_INET), 1);
  EXPECT_EQ(Echo(m_icmp, m_server, reply), 1);
  // The wake that ended the first wait does not end this one early.
  const auto start = Clock::now();
  EXPECT_EQ(Echo(m_icmp, m_silent, reply, 300), 0);
  EXPECT_GE(Clock::now() - start, 300ms);
}

TEST_P(IcmpEchoTest, StopEndsTheWaitAtOnceAndKeepsFurtherEchoesFromWaiting) {
  std::atomic<Clock::rep> stoppedAt{0};
  std::jthread stopper([&] {
    std::this_thread::sleep_for(200ms);
    stoppedAt = Clock::now().time_since_epoch().count();
    m_stop.Stop();
  });
  CEchoReply reply;
  EXPECT_EQ(Echo(m_icmp, m_silent, reply, kLongTimeoutMs), 0);
  const auto returnedAt = Clock::now();
  stopper.join();
  ASSERT_NE(stoppedAt.load(), 0);
  EXPECT_LT(returnedAt - Clock::time_point(Clock::duration(stoppedAt.load())), kPrompt);

  EXPECT_EQ(Echo(m_icmp, m_server, reply), 0);  // still stopped
  m_stop.Reset();
  EXPECT_EQ(Echo(m_icmp, m_server, reply), 1);
}

// Another process pings the server as fast as it can. A raw socket sees all of its replies;
// none may count as ours, and they must neither cut short nor stretch our wait.
TEST_P(IcmpEchoTest, ForeignRepliesNeverCount) {
  const std::string server = Text(m_server);
  std::vector<std::string> args = {"ping", "-q", "-f", "-w", "30", server};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t ping = -1;
  ASSERT_EQ(posix_spawnp(&ping, "ping", &actions, nullptr, argv.data(), environ), 0)
      << "iputils ping is needed (scripts/setup installs it)";
  posix_spawn_file_actions_destroy(&actions);
  struct CReap {
    pid_t pid;
    ~CReap() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } reap{ping};
  std::this_thread::sleep_for(300ms);  // let the flood start
  ASSERT_EQ(waitpid(ping, nullptr, WNOHANG), 0) << "ping ended early";

  CEchoReply reply;
  const auto start = Clock::now();
  EXPECT_EQ(Echo(m_icmp, m_silent, reply, 1000), 0);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 1000ms);
  EXPECT_LT(elapsed, 1000ms + kPrompt);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(Echo(m_icmp, m_server, reply), 1) << i;
    EXPECT_EQ(reply.icmpType, 0);
  }
}

// Floods this host with ICMP that is not ours from a thread of its own, about a thousand
// rounds a second until destroyed: an echo reply and an echo request (which the host
// answers with another reply) with a foreign identifier, and a time-exceeded message quoting
// a foreign request. A raw socket that reads none of it between requests fills its receive
// buffer within a fraction of a second.
class CForeignFlood {
 public:
  CForeignFlood(in_addr client, in_addr server) : m_client(client), m_server(server) {
    m_fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (m_fd >= 0) m_thread = std::jthread([this](std::stop_token stop) { Flood(stop); });
  }
  ~CForeignFlood() {
    if (m_thread.joinable()) {
      m_thread.request_stop();
      m_thread.join();
    }
    if (m_fd >= 0) close(m_fd);
  }
  CForeignFlood(const CForeignFlood&) = delete;
  CForeignFlood& operator=(const CForeignFlood&) = delete;

  bool Started() const { return m_fd >= 0; }
  int Sent() const { return m_sent.load(); }

 private:
  static constexpr uint16_t kForeignId = 0xF00D;

  static void SetChecksum(std::vector<uint8_t>& message) {
    message[2] = message[3] = 0;
    const uint16_t checksum = icmp::InternetChecksum(message);
    message[2] = static_cast<uint8_t>(checksum >> 8);
    message[3] = static_cast<uint8_t>(checksum);
  }

  void Send(const std::vector<uint8_t>& message) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = m_client;
    if (sendto(m_fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to) == static_cast<ssize_t>(message.size())) {
      ++m_sent;
    }
  }

  void Flood(const std::stop_token& stop) {
    const std::vector<uint8_t> payload(32, 0xFF);
    // Sequences our requests never reach.
    for (uint16_t sequence = 0x8000; !stop.stop_requested(); ++sequence) {
      std::vector<uint8_t> request = icmp::BuildEchoRequest(kForeignId, sequence, payload);
      std::vector<uint8_t> reply = request;
      reply[0] = icmp::kEchoReply;
      SetChecksum(reply);
      // Type 11, code 0, checksum, unused; then what it quotes: the IPv4 header of a request
      // from the client to the server (IHL 5, TTL 1, ICMP) and the request's first 8 bytes.
      std::vector<uint8_t> exceeded = {icmp::kTimeExceeded, 0, 0, 0, 0, 0, 0, 0};
      const uint8_t quotedIp[] = {0x45, 0, 0, 60, 0, 0, 0x40, 0, 1, 1, 0, 0};
      exceeded.insert(exceeded.end(), std::begin(quotedIp), std::end(quotedIp));
      const auto* client = reinterpret_cast<const uint8_t*>(&m_client);
      const auto* server = reinterpret_cast<const uint8_t*>(&m_server);
      exceeded.insert(exceeded.end(), client, client + 4);
      exceeded.insert(exceeded.end(), server, server + 4);
      exceeded.insert(exceeded.end(), request.begin(), request.begin() + icmp::kHeaderSize);
      SetChecksum(exceeded);
      Send(reply);
      Send(request);
      Send(exceeded);
      std::this_thread::sleep_for(1ms);
    }
  }

  in_addr m_client;
  in_addr m_server;
  int m_fd = -1;
  std::atomic<int> m_sent{0};
  std::jthread m_thread;
};

// The pause between requests is when a raw socket's queue fills with the flood; every reply
// must still arrive. (A datagram socket only ever sees its own replies and errors.)
TEST_P(IcmpEchoTest, EveryReplyArrivesThroughAForeignFlood) {
  const CForeignFlood flood(TopologyAddress("MORVANE_TOPO_CLIENT"), m_server);
  ASSERT_TRUE(flood.Started()) << std::strerror(errno);
  std::this_thread::sleep_for(200ms);
  int replies = 0;
  for (int i = 0; i < 10; ++i) {
    CEchoReply reply;
    // The time-out only bounds a lost reply; the server answers within a millisecond.
    if (Echo(m_icmp, m_server, reply, 1000) == 1 && Text(reply.address) == Text(m_server) &&
        reply.icmpType == icmp::kEchoReply) {
      ++replies;
    }
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(replies, 10);
  EXPECT_GT(flood.Sent(), 1000);  // the flood did run alongside
}

INSTANTIATE_TEST_SUITE_P(Kinds, IcmpEchoTest,
                         testing::Values(EIcmpSocketKind::Datagram, EIcmpSocketKind::Raw),
                         [](const testing::TestParamInfo<EIcmpSocketKind>& p) {
                           return std::string(KindName(p.param));
                         });

// The IPv6 address in environment variable `name` (its first word), with its zone.
CIpAddress TopologyAddress6(const char* name) {
  std::string text = PeerAddress(name);
  text = text.substr(0, text.find(' '));
  std::string problem;
  const std::optional<CIpAddress> address = ParseIpv6Host(text, problem);
  EXPECT_TRUE(address) << name << "=" << text << ": " << problem;
  return address.value_or(CIpAddress());
}

// ICMPv6 over the same network, through datagram and raw sockets.
class Icmp6EchoTest : public IcmpEchoTest {
 protected:
  void SetUp() override {
    SetPingGroupRange(kAllowAll);
    ASSERT_EQ(m_icmp.Open(AF_INET6), 1) << m_icmp.OpenFailureText();
    ASSERT_EQ(m_icmp.OpenKind(), GetParam());
  }
};

TEST_P(Icmp6EchoTest, AnswersComeFromTheRightHostWithTheirKind) {
  // Types as their ICMP counterparts: echo reply 0, unreachable 3 (code 0, no route),
  // time exceeded 11.
  const CAnswerCase cases[] = {
      {"echo to the server", "MORVANE_TOPO6_SERVER", 255, "MORVANE_TOPO6_SERVER", 0, 0},
      {"two hops suffice", "MORVANE_TOPO6_SERVER", 2, "MORVANE_TOPO6_SERVER", 0, 0},
      {"an address routed to the server", "MORVANE_TOPO6_ANSWERING", 255,
       "MORVANE_TOPO6_ANSWERING", 0, 0},
      {"hop limit 1 dies at the router", "MORVANE_TOPO6_SERVER", 1, "MORVANE_TOPO6_ROUTER", 11,
       0},
      {"unreachable route", "MORVANE_TOPO6_UNREACHABLE", 255, "MORVANE_TOPO6_ROUTER", 3, 0},
      {"link-local address with its zone", "MORVANE_TOPO6_ROUTER_LINK", 255,
       "MORVANE_TOPO6_ROUTER_LINK", 0, 0},
  };
  for (const CAnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    CEchoReply reply;
    ASSERT_EQ(Echo(m_icmp, TopologyAddress6(c.target), reply, kAnswerTimeoutMs, c.ttl), 1);
    EXPECT_EQ(Text(reply.address), Text(TopologyAddress6(c.from)));
    EXPECT_EQ(reply.icmpType, c.type);
    EXPECT_EQ(reply.icmpCode, c.code);
  }
}

TEST_P(Icmp6EchoTest, PacketSizesUpToTheLargestPacket) {
  const CIpAddress server = TopologyAddress6("MORVANE_TOPO6_SERVER");
  for (const uint16_t size : std::initializer_list<uint16_t>{0, 1, 4096, 65527}) {
    SCOPED_TRACE(size);
    CEchoReply reply;
    EXPECT_EQ(Echo(m_icmp, server, reply, kAnswerTimeoutMs, 255, size), 1);
    EXPECT_EQ(Text(reply.address), Text(server));
  }
  CEchoReply reply;
  EXPECT_EQ(Echo(m_icmp, server, reply, kAnswerTimeoutMs, 255, 65528), 0);
  // An IPv4 destination does not go out on an IPv6 socket, which stays good.
  EXPECT_EQ(Echo(m_icmp, m_server, reply), 0);
  EXPECT_EQ(Echo(m_icmp, server, reply), 1);
}

TEST_P(Icmp6EchoTest, SilentAddressTimesOutAndItsLateAnswerIsNotTaken) {
  CEchoReply reply;
  const auto start = Clock::now();
  EXPECT_EQ(Echo(m_icmp, TopologyAddress6("MORVANE_TOPO6_SILENT"), reply, 400), 0);
  EXPECT_GE(Clock::now() - start, 400ms);
  EXPECT_LT(Clock::now() - start, 400ms + kPrompt);
  // A late answer to an earlier request is not taken for the next one's.
  const CIpAddress server = TopologyAddress6("MORVANE_TOPO6_SERVER");
  ASSERT_EQ(Echo(m_icmp, server, reply), 1);
  EXPECT_EQ(Text(reply.address), Text(server));
  EXPECT_EQ(reply.icmpType, icmp::kEchoReply);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Icmp6EchoTest,
                         testing::Values(EIcmpSocketKind::Datagram, EIcmpSocketKind::Raw),
                         [](const testing::TestParamInfo<EIcmpSocketKind>& p) {
                           return std::string(KindName(p.param));
                         });

// A name goes to its IPv4 address unless it has none or IPv6 is asked for.
TEST(SystemHostNamesTest, ResolveAddressChoosesTheFamily) {
  CSystemHostNames names;
  const CStopSignal stop;
  const struct {
    const char* host;
    EAddressFamily family;
    const char* expected;  // "" for none
  } cases[] = {
      {"dual.test", EAddressFamily::kAny, "198.51.100.3"},
      {"dual.test", EAddressFamily::kIPv4, "198.51.100.3"},
      {"dual.test", EAddressFamily::kIPv6, "2001:db8:2::1"},
      {"server6.test", EAddressFamily::kAny, "2001:db8:2::1"},
      {"server6.test", EAddressFamily::kIPv4, ""},
      {"finger.test", EAddressFamily::kIPv6, ""},
      {"198.51.100.1", EAddressFamily::kAny, "198.51.100.1"},
      {"198.51.100.1", EAddressFamily::kIPv6, ""},
      {"no-such-name.test", EAddressFamily::kAny, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(static_cast<int>(c.family)));
    const std::optional<CIpAddress> address = names.ResolveAddress(c.host, c.family, &stop);
    EXPECT_EQ(address ? Text(*address) : std::string(), c.expected);
  }
  EXPECT_EQ(names.NameOf6(TopologyAddress6("MORVANE_TOPO6_SERVER").v6, &stop),
            std::optional<std::string>("server6.test"));
}

TEST(IcmpEchoOpenTest, AutomaticPrefersDatagramAndFallsBackToRaw) {
  struct CCase {
    const char* range;
    EIcmpSocketKind expected;
  };
  for (const CCase& c :
       {CCase{kAllowAll, EIcmpSocketKind::Datagram}, CCase{kAllowNone, EIcmpSocketKind::Raw}}) {
    SCOPED_TRACE(c.range);
    SetPingGroupRange(c.range);
    CIcmpEcho icmp;
    CEchoReply reply;
    // Before Open: nothing to close, nothing sent.
    EXPECT_EQ(icmp.OpenKind(), EIcmpSocketKind::Automatic);
    EXPECT_EQ(icmp.Close(), 0);
    EXPECT_EQ(Echo(icmp, TopologyAddress("MORVANE_TOPO_SERVER"), reply), 0);
    ASSERT_EQ(icmp.Open(AF_INET), 1) << icmp.OpenFailureText();
    EXPECT_EQ(icmp.OpenKind(), c.expected);
    EXPECT_EQ(Echo(icmp, TopologyAddress("MORVANE_TOPO_SERVER"), reply), 1);
    EXPECT_EQ(icmp.Close(), 1);
    EXPECT_EQ(icmp.OpenKind(), EIcmpSocketKind::Automatic);
  }
}

// Capabilities belong to the thread: this drops CAP_NET_RAW from the calling thread's
// effective set only, and puts it back when it goes.
class CWithoutNetRaw {
 public:
  CWithoutNetRaw() {
    m_header.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    reduced[CAP_TO_INDEX(CAP_NET_RAW)].effective &= ~CAP_TO_MASK(CAP_NET_RAW);
    m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
  }
  ~CWithoutNetRaw() {
    if (m_dropped) syscall(SYS_capset, &m_header, m_saved);
  }
  CWithoutNetRaw(const CWithoutNetRaw&) = delete;
  CWithoutNetRaw& operator=(const CWithoutNetRaw&) = delete;
  bool Dropped() const { return m_dropped; }

 private:
  __user_cap_header_struct m_header{};
  __user_cap_data_struct m_saved[2]{};
  bool m_dropped = false;
};

std::string OwnPath() {
  char path[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

TEST(IcmpEchoOpenTest, FailureExplainsHowToAllowIcmp) {
  SetPingGroupRange(kAllowNone);
  struct CCase {
    const char* name;
    EIcmpSocketKind kind;
    const char* reason;  // strerror of the last socket() that failed
  };
  const CCase cases[] = {
      {"datagram forbidden by ping_group_range", EIcmpSocketKind::Datagram, "Permission denied"},
      {"both refused", EIcmpSocketKind::Automatic, "Operation not permitted"},
      {"raw without CAP_NET_RAW", EIcmpSocketKind::Raw, "Operation not permitted"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    int opened = -1;
    bool dropped = false;
    std::thread([&] {
      const CWithoutNetRaw without;
      dropped = without.Dropped();
      CIcmpEcho icmp(c.kind);
      opened = icmp.Open(AF_INET);
      text = icmp.OpenFailureText();
      EXPECT_EQ(icmp.OpenKind(), EIcmpSocketKind::Automatic);
      CEchoReply reply;
      EXPECT_EQ(Echo(icmp, TopologyAddress("MORVANE_TOPO_SERVER"), reply), 0);
    }).join();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(text.rfind(std::string("Unable to open an ICMP socket: ") + c.reason, 0), 0) << text;
    EXPECT_NE(text.find("ping_group_range"), std::string::npos) << text;
    EXPECT_NE(text.find("setcap cap_net_raw+ep " + OwnPath()), std::string::npos) << text;
  }
  // The same object opens once the sysctl allows it.
  SetPingGroupRange(kAllowAll);
  CIcmpEcho icmp(EIcmpSocketKind::Datagram);
  EXPECT_EQ(icmp.Open(AF_INET), 1) << icmp.OpenFailureText();
}

// Reverse and forward lookups go through this namespace's /etc/hosts and its resolv.conf,
// which names 127.0.0.4.
TEST(SystemHostNamesTest, LooksUpThroughTheNamespacesFiles) {
  CSystemHostNames names;
  const CStopSignal stop;
  const auto finger = names.Resolve("finger.test", &stop);
  ASSERT_TRUE(finger);
  EXPECT_EQ(Text(*finger), "127.0.0.2");
  const auto dotted = names.Resolve("198.51.100.1", nullptr);
  ASSERT_TRUE(dotted);
  EXPECT_EQ(Text(*dotted), "198.51.100.1");
  EXPECT_EQ(names.NameOf(*finger, &stop), std::optional<std::string>("finger.test"));
  EXPECT_EQ(names.NameOf(*finger, nullptr), std::optional<std::string>("finger.test"));
  // No name: nothing answers on 127.0.0.4, and the address is not given back as text.
  EXPECT_EQ(names.NameOf(TopologyAddress("MORVANE_TOPO_SERVER"), &stop), std::nullopt);
}

// A name server that takes queries and never answers keeps a reverse lookup waiting for
// its full retry time; a stop ends the wait at once.
TEST(SystemHostNamesTest, StopEndsAReverseLookupThatHangs) {
  const int dns = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(dns, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(53);
  inet_pton(AF_INET, "127.0.0.4", &at.sin_addr);
  ASSERT_EQ(bind(dns, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);

  CSystemHostNames names;
  CStopSignal stop;
  std::atomic<Clock::rep> stoppedAt{0};
  std::jthread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stoppedAt = Clock::now().time_since_epoch().count();
    stop.Stop();
  });
  EXPECT_EQ(names.NameOf(TopologyAddress("MORVANE_TOPO_SERVER"), &stop), std::nullopt);
  const auto returnedAt = Clock::now();
  stopper.join();
  ASSERT_NE(stoppedAt.load(), 0);
  EXPECT_LT(returnedAt - Clock::time_point(Clock::duration(stoppedAt.load())), kPrompt);
  // Stopped before it starts: no lookup at all.
  EXPECT_EQ(names.NameOf(TopologyAddress("MORVANE_TOPO_SERVER"), &stop), std::nullopt);
  EXPECT_EQ(names.Resolve("finger.test", &stop), std::nullopt);
  close(dns);  // the abandoned lookup's next try is refused and it ends
}

}  // namespace
