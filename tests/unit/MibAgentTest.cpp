// The MIB-II agent over fixture trees of /proc and /sys, and the access layer around it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "MibFixtureTree.h"
#include "core/StringIds.h"
#include "net/HostNames.h"
#include "net/mib/MibAccess.h"
#include "net/mib/MibAgent.h"
#include "net/mib/MibProcFiles.h"
#include "net/mib/MibTypes.h"

namespace fs = std::filesystem;

// Readable failures: the type and the value rather than the struct's bytes.
void PrintTo(const CAsnAny& value, std::ostream* out) {
  *out << "type 0x" << std::hex << int{value.asnType} << std::dec << " integer " << value.integer
       << " number " << value.number << " octets " << value.octets.size();
}

namespace {

COid Oid(const std::string& text) {
  auto oid = ParseOid(text);
  EXPECT_TRUE(oid.has_value()) << text;
  return oid.value_or(COid{});
}

uint32_t Address(const char* dotted) {
  in_addr in{};
  EXPECT_EQ(inet_pton(AF_INET, dotted, &in), 1) << dotted;
  return in.s_addr;
}

// "1.4.<4 octets>" or "2.16.<16 octets>": an address as the index of a table that holds both
// IP versions.
std::string InetIndex(const char* text) {
  uint8_t octets[16] = {};
  std::string index;
  size_t length = 4;
  if (inet_pton(AF_INET, text, octets) == 1) {
    index = "1.4";
  } else {
    EXPECT_EQ(inet_pton(AF_INET6, text, octets), 1) << text;
    index = "2.16";
    length = 16;
  }
  for (size_t i = 0; i < length; ++i) index += "." + std::to_string(octets[i]);
  return index;
}

// The last object of the standard machine: ifHCOutBroadcastPkts of interface 2.
std::string LastStandardObject() { return "1.3.6.1.2.1.31.1.1.1.13.2"; }

// Counter values past 2^31 (ActiveOpens, rx_bytes) and past 2^32 (InSegs) show that counters
// stay unsigned and wrap as Counter32 does; MaxConn is the kernel's signed -1.
const char* const kSnmp =
    "Ip: Forwarding DefaultTTL InReceives InHdrErrors InAddrErrors ForwDatagrams InUnknownProtos "
    "InDiscards InDelivers OutRequests OutDiscards OutNoRoutes ReasmTimeout ReasmReqds ReasmOKs "
    "ReasmFails FragOKs FragFails FragCreates\n"
    "Ip: 2 64 1001 1 2 3 4 5 1000 900 6 7 30 8 9 10 11 12 13\n"
    "Icmp: InMsgs InErrors InCsumErrors InDestUnreachs InTimeExcds InParmProbs InSrcQuenchs "
    "InRedirects InEchos InEchoReps InTimestamps InTimestampReps InAddrMasks InAddrMaskReps "
    "OutMsgs OutErrors OutDestUnreachs OutTimeExcds OutParmProbs OutSrcQuenchs OutRedirects "
    "OutEchos OutEchoReps OutTimestamps OutTimestampReps OutAddrMasks OutAddrMaskReps\n"
    "Icmp: 45 1 0 40 2 0 0 0 3 0 0 0 0 0 50 0 44 0 0 0 0 0 6 0 0 0 0\n"
    "IcmpMsg: InType3 OutType3\n"
    "IcmpMsg: 40 44\n"
    "Tcp: RtoAlgorithm RtoMin RtoMax MaxConn ActiveOpens PassiveOpens AttemptFails EstabResets "
    "CurrEstab InSegs OutSegs RetransSegs InErrs OutRsts InCsumErrors\n"
    "Tcp: 1 200 120000 -1 3000000000 20 3 4 2 4294967297 5000 6 7 8 0\n"
    "Udp: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors InCsumErrors "
    "IgnoredMulti MemErrors\n"
    "Udp: 700 5 1 650 0 0 0 0 0\n"
    "UdpLite: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors InCsumErrors "
    "IgnoredMulti MemErrors\n"
    "UdpLite: 0 0 0 0 0 0 0 0 0\n";

const char* const kTcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";
// A listener on 0.0.0.0:22 and both ends of 127.0.0.1:40000 <-> 127.0.0.1:22 (port 40000 is
// 9C40).
const char* const kTcpRows =
    "   0: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "1001 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:9C40 0100007F:0016 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "1002 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:0016 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 "
    "1003 1 0000000000000000 20 4 31 10 -1\n";

// 0.0.0.0:68 and 127.0.0.53:53.
const char* const kUdp =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode ref pointer drops\n"
    "  123: 3500007F:0035 00000000:0000 07 00000000:00000000 00:00000000 00000000   101        0 "
    "2001 2 0000000000000000 0\n"
    "  456: 00000000:0044 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 "
    "2002 2 0000000000000000 0\n";

// tcp6 prints each 32-bit word of an address as a number in host order, so on this
// (little-endian) host ::1 ends in "01000000". A listener on [::]:22; [::1]:40000 connected to
// [::1]:22; an IPv4 peer of the listener, [::ffff:127.0.0.1]:40001 (9C41); and 2001:db8::1:443
// closing with [2001:db8:aaaa:bbbb:cccc:dddd:eeee:ff01]:50000 (C350), whose words tell every
// octet apart.
const char* const kTcp6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:0016 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000     0        0 3001 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000000000000000000001000000:9C40 00000000000000000000000001000000:0016 01 "
    "00000000:00000000 00:00000000 00000000  1000        0 3002 2 0000000000000000 20 0 0 10 -1\n"
    "   2: 0000000000000000FFFF00000100007F:0016 0000000000000000FFFF00000100007F:9C41 01 "
    "00000000:00000000 00:00000000 00000000     0        0 3003 1 0000000000000000 20 0 0 10 -1\n"
    "   3: B80D0120000000000000000001000000:01BB B80D0120BBBBAAAADDDDCCCC01FFEEEE:C350 06 "
    "00000000:00000000 03:00001770 00000000     0        0 0 3 0000000000000000\n";

// Two responders sharing [::]:5353 (SO_REUSEPORT) and [::1]:40002 (9C42) connected to [::1]:53.
const char* const kUdp6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
    "  100: 00000000000000000000000000000000:14E9 00000000000000000000000000000000:0000 07 "
    "00000000:00000000 00:00000000 00000000   104        0 4001 2 0000000000000000 0\n"
    "  101: 00000000000000000000000000000000:14E9 00000000000000000000000000000000:0000 07 "
    "00000000:00000000 00:00000000 00000000   104        0 4002 2 0000000000000000 0\n"
    "  200: 00000000000000000000000001000000:9C42 00000000000000000000000001000000:0035 01 "
    "00000000:00000000 00:00000000 00000000  1000        0 4003 2 0000000000000000 0\n";

// The IPv6 routes: the default route via fe80::1 on eth0 (kernel index 7); 2001:db8::/64 on
// eth0; 2001:db8:1::/48 via fe80::2 with the largest metric; fe80::/64 on lo and on eth0 (one
// prefix on two links); ::1 in the local table.
std::vector<CRouteInfo> StandardRoutes6() {
  return {FixtureRoute("::", 0, "fe80::1", 7, 1024),
          FixtureRoute("2001:db8::", 64, "", 7, 256),
          FixtureRoute("2001:db8:1::", 48, "fe80::2", 7, UINT32_MAX),
          FixtureRoute("fe80::", 64, "", 7, 256),
          FixtureRoute("fe80::", 64, "", 1, 256),
          FixtureRoute("::1", 128, "", 1, 0, 255)};
}

// Loopback (kernel index 1) and one Ethernet adapter whose kernel index is 7.
std::vector<CSysInterface> TwoInterfaces() {
  return {
      {"lo",
       1,
       772,
       "0x9",
       "unknown",
       "00:00:00:00:00:00",
       {{"rx_bytes", "500"}, {"tx_bytes", "500"}, {"rx_packets", "5"}, {"tx_packets", "5"}}},
      {"eth0",
       7,
       1,
       "0x1003",
       "up",
       "52:54:00:12:34:56",
       {{"rx_bytes", "3000000000"},
        {"rx_packets", "1000"},
        {"multicast", "10"},
        {"rx_dropped", "2"},
        {"rx_errors", "1"},
        {"tx_bytes", "4294967301"},
        {"tx_packets", "800"},
        {"tx_dropped", "3"},
        {"tx_errors", "4"}}},
  };
}

// The fixture tree with the machine of most tests.
class CFixtureTree : public CMibFixtureTree {
 public:
  // The machine of most tests: two interfaces, no IPv4 routes, the sockets and IPv6 routes
  // above.
  void WriteStandardMachine() {
    Write("proc/net/snmp", kSnmp);
    Write("proc/net/tcp", std::string(kTcpHeader) + kTcpRows);
    Write("proc/net/udp", kUdp);
    Write("proc/net/tcp6", kTcp6);
    Write("proc/net/udp6", kUdp6);
    for (const CRouteInfo& route : StandardRoutes6()) AddRoute(route);
    for (const auto& face : TwoInterfaces()) AddInterface(face);
  }
};

struct CQuery {
  bool ok = false;
  int32_t errorStatus = -1;
  int32_t errorIndex = -1;
};

CQuery Query(IMibAgent& agent, uint8_t type, CVarBindList& bindings) {
  CQuery query;
  query.ok = agent.ExtensionQuery(type, bindings, query.errorStatus, query.errorIndex);
  return query;
}

std::optional<CAsnAny> Get(IMibAgent& agent, const std::string& name) {
  CVarBindList bindings{MakeRequestBinding(Oid(name))};
  if (!Query(agent, kPduGet, bindings).ok) return std::nullopt;
  return bindings[0].value;
}

// Every (name, value) a get-next walk from `start` returns while the names stay under
// `prefix`; the walk is cut off far above any fixture's size so a looping agent fails.
std::vector<CVarBind> Walk(IMibAgent& agent, const COid& start, const COid& prefix) {
  std::vector<CVarBind> visited;
  CVarBindList bindings{MakeRequestBinding(start)};
  for (int step = 0; step < 100000; ++step) {
    if (!Query(agent, kPduGetNext, bindings).ok) return visited;
    if (!OidStartsWith(bindings[0].name, prefix)) return visited;
    visited.push_back(bindings[0]);
  }
  ADD_FAILURE() << "walk from " << OidToText(start) << " did not end";
  return visited;
}

class MibAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_tree.WriteStandardMachine();
    ASSERT_TRUE(m_agent.ExtensionInit(0));
  }
  CFixtureTree m_tree;
  std::unique_ptr<CMibAgent> m_agentHolder = m_tree.Agent();
  CMibAgent& m_agent = *m_agentHolder;
};

TEST_F(MibAgentTest, GetReturnsScalarsInRequestOrderWithTheirMibTypes) {
  struct CCase {
    const char* name;
    uint8_t type;
    int64_t value;
  };
  const CCase cases[] = {
      {"1.3.6.1.2.1.7.1.0", kAsnCounter32, 700},         // udpInDatagrams
      {"1.3.6.1.2.1.6.5.0", kAsnCounter32, 3000000000},  // tcpActiveOpens > 2^31
      {"1.3.6.1.2.1.6.10.0", kAsnCounter32, 1},          // tcpInSegs 2^32+1 wraps
      {"1.3.6.1.2.1.6.4.0", kAsnInteger, -1},            // tcpMaxConn
      {"1.3.6.1.2.1.6.9.0", kAsnGauge32, 2},             // tcpCurrEstab
      {"1.3.6.1.2.1.6.15.0", kAsnCounter32, 8},          // tcpOutRsts
      {"1.3.6.1.2.1.2.1.0", kAsnInteger, 2},             // ifNumber
      {"1.3.6.1.2.1.4.1.0", kAsnInteger, 2},             // ipForwarding
      {"1.3.6.1.2.1.4.3.0", kAsnCounter32, 1001},        // ipInReceives
      {"1.3.6.1.2.1.4.19.0", kAsnCounter32, 13},         // ipFragCreates
      {"1.3.6.1.2.1.4.23.0", kAsnCounter32, 0},          // ipRoutingDiscards
      {"1.3.6.1.2.1.5.3.0", kAsnCounter32, 40},          // icmpInDestUnreachs (after
                                                         // InCsumErrors in the file)
      {"1.3.6.1.2.1.5.22.0", kAsnCounter32, 6},          // icmpOutEchoReps
      {"1.3.6.1.2.1.5.26.0", kAsnCounter32, 0},          // icmpOutAddrMaskReps
  };
  CVarBindList bindings;
  for (const CCase& c : cases) bindings.push_back(MakeRequestBinding(Oid(c.name)));
  ASSERT_TRUE(Query(m_agent, kPduGet, bindings).ok);
  ASSERT_EQ(bindings.size(), std::size(cases));
  for (size_t i = 0; i < bindings.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(OidToText(bindings[i].name), cases[i].name);
    EXPECT_EQ(bindings[i].value.asnType, cases[i].type);
    const int64_t got = cases[i].type == kAsnInteger ? bindings[i].value.integer
                                                     : int64_t{bindings[i].value.number};
    EXPECT_EQ(got, cases[i].value);
  }
}

TEST_F(MibAgentTest, FailedQueriesNameTheBindingAndLeaveTheListAlone) {
  struct CCase {
    uint8_t type;
    std::vector<std::string> names;
    int32_t errorStatus;
    int32_t errorIndex;
  };
  const CCase cases[] = {
      // ifDescr.3: interfaces are 1..ifNumber; the adapter's kernel index 7 is not one.
      {kPduGet, {"1.3.6.1.2.1.2.1.0", "1.3.6.1.2.1.2.2.1.2.3"}, kSnmpNoSuchName, 2},
      {kPduGet, {"1.3.6.1.2.1.2.2.1.2.7"}, kSnmpNoSuchName, 1},
      {kPduGet, {"1.3.6.1.2.1.6"}, kSnmpNoSuchName, 1},  // not an instance
      // Nothing follows ifXTable: the end of the MIB.
      {kPduGetNext, {"1.3.6.1.2.1.6.5.0", LastStandardObject()}, kSnmpNoSuchName, 2},
      {kPduGetNext, {"1.3.6.1.2.1.32"}, kSnmpNoSuchName, 1},
      {0xA3, {"1.3.6.1.2.1.2.1.0"}, kSnmpGenErr, 0},  // set: not served
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.names.back());
    CVarBindList bindings;
    for (const auto& name : c.names) bindings.push_back(MakeRequestBinding(Oid(name)));
    const CVarBindList before = bindings;
    const CQuery query = Query(m_agent, c.type, bindings);
    EXPECT_FALSE(query.ok);
    EXPECT_EQ(query.errorStatus, c.errorStatus);
    EXPECT_EQ(query.errorIndex, c.errorIndex);
    ASSERT_EQ(bindings.size(), before.size());
    for (size_t i = 0; i < bindings.size(); ++i) {
      EXPECT_EQ(bindings[i].name, before[i].name);
      EXPECT_EQ(bindings[i].value.asnType, kAsnNull);
    }
  }
}

TEST_F(MibAgentTest, InterfacesAreNumberedWithoutGapsInKernelOrder) {
  struct CCase {
    const char* name;
    CAsnAny value;
  };
  const uint8_t mac[] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
  const CCase cases[] = {
      {"1.3.6.1.2.1.2.2.1.1.1", CAsnAny::Integer(1)},
      {"1.3.6.1.2.1.2.2.1.1.2", CAsnAny::Integer(2)},
      {"1.3.6.1.2.1.2.2.1.2.1", CAsnAny::Text("lo")},
      {"1.3.6.1.2.1.2.2.1.2.2", CAsnAny::Text("eth0")},
      {"1.3.6.1.2.1.2.2.1.3.1", CAsnAny::Integer(24)},  // softwareLoopback
      {"1.3.6.1.2.1.2.2.1.3.2", CAsnAny::Integer(6)},   // ethernetCsmacd
      {"1.3.6.1.2.1.2.2.1.5.2", CAsnAny::Unsigned(kAsnGauge32, 0)},  // links do not say
      // Loopback has no hardware address: the routing page shows "127.0.0.1" for length 0.
      {"1.3.6.1.2.1.2.2.1.6.1", CAsnAny::Octets({})},
      {"1.3.6.1.2.1.2.2.1.6.2", CAsnAny::Octets(mac)},
      {"1.3.6.1.2.1.2.2.1.8.1", CAsnAny::Integer(1)},  // "unknown" but up
      {"1.3.6.1.2.1.2.2.1.10.2", CAsnAny::Unsigned(kAsnCounter32, 3000000000)},
      {"1.3.6.1.2.1.2.2.1.11.2", CAsnAny::Unsigned(kAsnCounter32, 990)},  // unicast only
      {"1.3.6.1.2.1.2.2.1.12.2", CAsnAny::Unsigned(kAsnCounter32, 10)},
      {"1.3.6.1.2.1.2.2.1.16.2", CAsnAny::Unsigned(kAsnCounter32, 5)},  // 2^32 + 5 wraps
      {"1.3.6.1.2.1.2.2.1.20.2", CAsnAny::Unsigned(kAsnCounter32, 4)},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = Get(m_agent, c.name);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.value);
  }
}

TEST_F(MibAgentTest, InterfaceNumbersFollowKernelIndexNotName) {
  // "aaa0" sorts first by name but has the highest kernel index.
  m_tree.AddInterface({"aaa0", 12, 1, "0x1003", "down", "02:00:00:00:00:01", {}});
  ASSERT_TRUE(m_agent.ExtensionInit(0));
  EXPECT_EQ(Get(m_agent, "1.3.6.1.2.1.2.1.0"), CAsnAny::Integer(3));
  const char* const expected[] = {"lo", "eth0", "aaa0"};
  const auto descriptions = Walk(m_agent, Oid("1.3.6.1.2.1.2.2.1.2"), Oid("1.3.6.1.2.1.2.2.1.2"));
  ASSERT_EQ(descriptions.size(), std::size(expected));
  for (size_t i = 0; i < descriptions.size(); ++i) {
    EXPECT_EQ(descriptions[i].value.AsText(), expected[i]);
    EXPECT_EQ(descriptions[i].name.back(), i + 1);
  }
  EXPECT_EQ(Get(m_agent, "1.3.6.1.2.1.2.2.1.8.3"), CAsnAny::Integer(2));  // operStatus down
}

TEST_F(MibAgentTest, WalkOfTheInterfaceTableGoesColumnByColumnInNumericOrder) {
  // Column 10 comes after 8 (ifLastChange, 9, is not kept), never between 1 and 2 as
  // text ordering would put it.
  const auto objects = Walk(m_agent, Oid("1.3.6.1.2.1.2.2"), Oid("1.3.6.1.2.1.2.2"));
  std::vector<uint32_t> columns;
  for (const auto& object : objects) {
    ASSERT_EQ(object.name.size(), 11u) << OidToText(object.name);
    if (columns.empty() || columns.back() != object.name[9]) columns.push_back(object.name[9]);
    EXPECT_TRUE(object.name[10] == 1 || object.name[10] == 2) << OidToText(object.name);
  }
  const std::vector<uint32_t> expected = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11,
                                          12, 13, 14, 15, 16, 17, 18, 19, 20};
  EXPECT_EQ(columns, expected);
  EXPECT_EQ(objects.size(), expected.size() * 2);
}

TEST_F(MibAgentTest, WalkOfTheWholeMibIsStrictlyIncreasingAndEnds) {
  CVarBindList bindings{MakeRequestBinding(COid{})};
  COid previous;
  int count = 0;
  CQuery query;
  for (; count < 100000; ++count) {
    query = Query(m_agent, kPduGetNext, bindings);
    if (!query.ok) break;
    ASSERT_LT(previous, bindings[0].name) << OidToText(bindings[0].name);
    previous = bindings[0].name;
  }
  EXPECT_EQ(query.errorStatus, kSnmpNoSuchName);
  EXPECT_EQ(OidToText(previous), LastStandardObject());
  EXPECT_GT(count, 100);
  EXPECT_LT(count, 1000);
}

TEST_F(MibAgentTest, TcpConnectionTableWalksAsThePageReadsIt) {
  // The page ends the walk at the first name shorter than column + index (10 components).
  struct CRow {
    std::string index;
    int32_t state;
  };
  const CRow expected[] = {
      {"0.0.0.0.22.0.0.0.0.0", 2},          // listen
      {"127.0.0.1.22.127.0.0.1.40000", 5},  // established, the server's end
      // The dual-stack listener's IPv4 client, by its IPv4 addresses; the listener itself
      // shares the IPv4 listener's row.
      {"127.0.0.1.22.127.0.0.1.40001", 5},
      {"127.0.0.1.40000.127.0.0.1.22", 5},  // the client's end
  };
  CVarBindList bindings{MakeRequestBinding(Oid("1.3.6.1.2.1.6.13.1.1"))};
  std::map<uint32_t, std::vector<CVarBind>> columns;
  for (int step = 0; step < 1000; ++step) {
    ASSERT_TRUE(Query(m_agent, kPduGetNext, bindings).ok);
    if (bindings[0].name.size() < 10) break;
    columns[bindings[0].name[9]].push_back(bindings[0]);
  }
  // The first object after the table.
  EXPECT_EQ(OidToText(bindings[0].name), "1.3.6.1.2.1.6.14.0");
  ASSERT_EQ(columns.size(), 5u);
  for (const auto& [column, values] : columns) {
    ASSERT_EQ(values.size(), std::size(expected)) << column;
    for (size_t row = 0; row < values.size(); ++row) {
      EXPECT_EQ(OidToText(values[row].name),
                "1.3.6.1.2.1.6.13.1." + std::to_string(column) + "." + expected[row].index);
    }
  }
  EXPECT_EQ(columns[1][0].value, CAsnAny::Integer(2));
  EXPECT_EQ(columns[1][2].value, CAsnAny::Integer(5));
  EXPECT_EQ(columns[2][1].value, CAsnAny::IpAddress(Address("127.0.0.1")));
  EXPECT_EQ(columns[3][3].value, CAsnAny::Integer(40000));
  EXPECT_EQ(columns[4][0].value, CAsnAny::IpAddress(Address("0.0.0.0")));
  EXPECT_EQ(columns[5][2].value, CAsnAny::Integer(40001));
  EXPECT_EQ(columns[5][3].value, CAsnAny::Integer(22));
}

TEST_F(MibAgentTest, UdpListenerTableHoldsTheIpv4SocketsAndThoseOnAnyThatTakeIpv4) {
  // The two dual-stack responders on [::]:5353 are one IPv4 row, 0.0.0.0:5353.
  const auto objects = Walk(m_agent, Oid("1.3.6.1.2.1.7.5.1.1"), Oid("1.3.6.1.2.1.7.5.1"));
  ASSERT_EQ(objects.size(), 6u);
  EXPECT_EQ(OidToText(objects[0].name), "1.3.6.1.2.1.7.5.1.1.0.0.0.0.68");
  EXPECT_EQ(objects[0].value, CAsnAny::IpAddress(Address("0.0.0.0")));
  EXPECT_EQ(OidToText(objects[1].name), "1.3.6.1.2.1.7.5.1.1.0.0.0.0.5353");
  EXPECT_EQ(OidToText(objects[2].name), "1.3.6.1.2.1.7.5.1.1.127.0.0.53.53");
  EXPECT_EQ(objects[2].value, CAsnAny::IpAddress(Address("127.0.0.53")));
  EXPECT_EQ(objects[3].value, CAsnAny::Integer(68));
  EXPECT_EQ(objects[4].value, CAsnAny::Integer(5353));
  EXPECT_EQ(objects[5].value, CAsnAny::Integer(53));
}

TEST_F(MibAgentTest, AnIpv6OnlySocketOnAnyStaysOutOfTheIpv4Tables) {
  m_tree.SetV6Only(4001);
  m_tree.SetV6Only(4002);
  m_tree.SetV6Only(3001);
  ASSERT_TRUE(m_agent.ExtensionInit(0));
  EXPECT_EQ(Walk(m_agent, Oid("1.3.6.1.2.1.7.5.1.1"), Oid("1.3.6.1.2.1.7.5.1.1")).size(), 2u);
  // The IPv4 listener on 0.0.0.0:22 stays; the IPv6-only one adds nothing.
  const auto states = Walk(m_agent, Oid("1.3.6.1.2.1.6.13.1.1"), Oid("1.3.6.1.2.1.6.13.1.1"));
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(OidToText(states[0].name), "1.3.6.1.2.1.6.13.1.1.0.0.0.0.22.0.0.0.0.0");
}

TEST_F(MibAgentTest, SocketOwnersFillTheProcessColumnsAndTheProgramNames) {
  m_tree.SetOwner(3001, 4242, "sshd");   // the dual-stack listener
  m_tree.SetOwner(4003, 777, "resolvectl");
  ASSERT_TRUE(m_agent.ExtensionInit(0));
  EXPECT_EQ(Get(m_agent, "1.3.6.1.2.1.6.20.1.4." + InetIndex("::") + ".22"),
            CAsnAny::Unsigned(kAsnGauge32, 4242));
  EXPECT_EQ(Get(m_agent, "1.3.6.1.2.1.6.20.1.4." + InetIndex("0.0.0.0") + ".22"),
            CAsnAny::Unsigned(kAsnGauge32, 0));  // inode 1001: nobody we may see
  EXPECT_EQ(Get(m_agent, "1.3.6.1.2.1.7.7.1.8." + InetIndex("::1") + ".40002." + InetIndex("::1") +
                             ".53.1"),
            CAsnAny::Unsigned(kAsnGauge32, 777));
  EXPECT_EQ(Get(m_agent, "1.3.6.1.2.1.25.4.2.1.2.4242"), CAsnAny::Text("sshd"));
  EXPECT_EQ(Get(m_agent, "1.3.6.1.2.1.25.4.2.1.2.777"), CAsnAny::Text("resolvectl"));
  EXPECT_FALSE(Get(m_agent, "1.3.6.1.2.1.25.4.2.1.2.1").has_value());
}

TEST_F(MibAgentTest, TcpConnectionAndListenerTablesHoldBothIpVersions) {
  const std::string loopback4 = InetIndex("127.0.0.1");
  const std::string loopback6 = InetIndex("::1");
  struct CRow {
    std::string index;
    int32_t state;
  };
  // IPv4 rows (type 1) before IPv6 rows (type 2); no listeners. The mapped connection is
  // an IPv4 one.
  const CRow connections[] = {
      {loopback4 + ".22." + loopback4 + ".40000", 5},
      {loopback4 + ".22." + loopback4 + ".40001", 5},
      {loopback4 + ".40000." + loopback4 + ".22", 5},
      {loopback6 + ".40000." + loopback6 + ".22", 5},
      {InetIndex("2001:db8::1") + ".443." + InetIndex("2001:db8:aaaa:bbbb:cccc:dddd:eeee:ff01") +
           ".50000",
       11},  // timeWait
  };
  const size_t rows = std::size(connections);
  const auto objects = Walk(m_agent, Oid("1.3.6.1.2.1.6.19"), Oid("1.3.6.1.2.1.6.19"));
  ASSERT_EQ(objects.size(), 2 * rows);
  for (size_t i = 0; i < objects.size(); ++i) {
    const CRow& row = connections[i % rows];
    const bool state = i < rows;  // column 7, then the process column 8
    SCOPED_TRACE(row.index);
    EXPECT_EQ(OidToText(objects[i].name),
              std::string("1.3.6.1.2.1.6.19.1.") + (state ? "7." : "8.") + row.index);
    EXPECT_EQ(objects[i].value,
              state ? CAsnAny::Integer(row.state) : CAsnAny::Unsigned(kAsnGauge32, 0));
  }

  const auto listeners = Walk(m_agent, Oid("1.3.6.1.2.1.6.20"), Oid("1.3.6.1.2.1.6.20"));
  ASSERT_EQ(listeners.size(), 2u);
  EXPECT_EQ(OidToText(listeners[0].name), "1.3.6.1.2.1.6.20.1.4." + InetIndex("0.0.0.0") + ".22");
  EXPECT_EQ(OidToText(listeners[1].name), "1.3.6.1.2.1.6.20.1.4." + InetIndex("::") + ".22");
  EXPECT_EQ(listeners[1].value, CAsnAny::Unsigned(kAsnGauge32, 0));
}

TEST_F(MibAgentTest, UdpEndpointTableNumbersSocketsThatShareTheirAddresses) {
  const std::string any4 = InetIndex("0.0.0.0");
  const std::string any6 = InetIndex("::");
  const std::string loopback6 = InetIndex("::1");
  const std::string expected[] = {
      any4 + ".68." + any4 + ".0.1",
      InetIndex("127.0.0.53") + ".53." + any4 + ".0.1",
      any6 + ".5353." + any6 + ".0.1",
      any6 + ".5353." + any6 + ".0.2",
      loopback6 + ".40002." + loopback6 + ".53.1",
  };
  const auto objects = Walk(m_agent, Oid("1.3.6.1.2.1.7.7"), Oid("1.3.6.1.2.1.7.7"));
  ASSERT_EQ(objects.size(), std::size(expected));
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(OidToText(objects[i].name), "1.3.6.1.2.1.7.7.1.8." + expected[i]);
    EXPECT_EQ(objects[i].value, CAsnAny::Unsigned(kAsnGauge32, 0));
  }
}

TEST_F(MibAgentTest, InetCidrRouteTableHoldsEveryRouteOfEveryTable) {
  // Two default routes that differ by metric alone, one prefix on two interfaces and a route
  // of the local table each have a row: the policy (routing table, metric, interface) tells
  // them apart.
  for (const CRouteInfo& route :
       {FixtureRoute("0.0.0.0", 0, "10.0.2.2", 7, 100), FixtureRoute("0.0.0.0", 0, "10.0.2.2", 7, 50),
        FixtureRoute("10.0.2.0", 24, "", 7, 100), FixtureRoute("10.0.2.0", 24, "", 1, 600),
        FixtureRoute("127.0.0.1", 32, "", 1, 0, 255)}) {
    m_tree.AddRoute(route);
  }
  ASSERT_TRUE(m_agent.ExtensionInit(0));
  struct CRow {
    std::string index;  // destination, prefix length, policy, next hop
    int32_t ifIndex;
    int32_t type;  // 3 local, 4 remote
    int32_t metric;
  };
  const auto index = [](const char* destination, int prefixLength, int table, uint32_t metric,
                        int ifIndex, const char* nextHop) {
    return InetIndex(destination) + "." + std::to_string(prefixLength) + ".3." +
           std::to_string(table) + "." + std::to_string(metric) + "." + std::to_string(ifIndex) +
           "." + InetIndex(nextHop);
  };
  const CRow expected[] = {
      {index("0.0.0.0", 0, 254, 50, 2, "10.0.2.2"), 2, 4, 50},
      {index("0.0.0.0", 0, 254, 100, 2, "10.0.2.2"), 2, 4, 100},
      {index("10.0.2.0", 24, 254, 100, 2, "0.0.0.0"), 2, 3, 100},
      {index("10.0.2.0", 24, 254, 600, 1, "0.0.0.0"), 1, 3, 600},
      {index("127.0.0.1", 32, 255, 0, 1, "0.0.0.0"), 1, 3, 0},
      {index("::", 0, 254, 1024, 2, "fe80::1"), 2, 4, 1024},
      {index("::1", 128, 255, 0, 1, "::"), 1, 3, 0},
      {index("2001:db8::", 64, 254, 256, 2, "::"), 2, 3, 256},
      {index("2001:db8:1::", 48, 254, UINT32_MAX, 2, "fe80::2"), 2, 4, INT32_MAX},
      {index("fe80::", 64, 254, 256, 1, "::"), 1, 3, 256},
      {index("fe80::", 64, 254, 256, 2, "::"), 2, 3, 256},
  };
  const size_t rows = std::size(expected);
  // Columns 7 to 17, each over every row in the same order.
  const auto objects = Walk(m_agent, Oid("1.3.6.1.2.1.4.24"), Oid("1.3.6.1.2.1.4.24"));
  ASSERT_EQ(objects.size(), 11 * rows);
  for (size_t i = 0; i < objects.size(); ++i) {
    const auto column = std::to_string(7 + i / rows);
    EXPECT_EQ(OidToText(objects[i].name),
              "1.3.6.1.2.1.4.24.7.1." + column + "." + expected[i % rows].index);
  }
  const auto value = [&](const CRow& row, int column) {
    return Get(m_agent, "1.3.6.1.2.1.4.24.7.1." + std::to_string(column) + "." + row.index);
  };
  for (const CRow& row : expected) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(value(row, 7), CAsnAny::Integer(row.ifIndex));
    EXPECT_EQ(value(row, 8), CAsnAny::Integer(row.type));
    EXPECT_EQ(value(row, 12), CAsnAny::Integer(row.metric));
  }
  const std::pair<int, CAsnAny> alike[] = {
      {9, CAsnAny::Integer(2)},  // local
      {10, CAsnAny::Unsigned(kAsnGauge32, 0)},
      {11, CAsnAny::Unsigned(kAsnGauge32, 0)},
      {13, CAsnAny::Integer(-1)},
      {16, CAsnAny::Integer(-1)},
      {17, CAsnAny::Integer(1)},  // active
  };
  for (const auto& [column, expectedValue] : alike) {
    EXPECT_EQ(value(expected[3], column), expectedValue) << column;
  }
}

TEST_F(MibAgentTest, EmptyRouteTableYieldsTheFirstObjectAfterIt) {
  CVarBindList bindings{MakeRequestBinding(Oid("1.3.6.1.2.1.4.21"))};
  ASSERT_TRUE(Query(m_agent, kPduGetNext, bindings).ok);
  EXPECT_EQ(OidToText(bindings[0].name), "1.3.6.1.2.1.4.23.0");
}

TEST_F(MibAgentTest, RouteTableMapsDevicesToInterfaceNumbers) {
  // The main table's IPv4 routes: default via 10.0.2.2 on eth0; 10.0.2.0/24 on eth0; a
  // second route to 10.0.2.0 (another metric) that the table cannot index; a route on a
  // missing device; and a route of the local table, which is not the main table's.
  for (const CRouteInfo& route :
       {FixtureRoute("0.0.0.0", 0, "10.0.2.2", 7, 100), FixtureRoute("10.0.2.0", 24, "", 7, 100),
        FixtureRoute("10.0.2.0", 24, "", 7, 600), FixtureRoute("192.168.0.0", 24, "", 99, 5),
        FixtureRoute("10.9.0.0", 16, "", 7, 0, 255)}) {
    m_tree.AddRoute(route);
  }
  ASSERT_TRUE(m_agent.ExtensionInit(0));
  struct CCase {
    const char* name;
    CAsnAny value;
  };
  const CCase cases[] = {
      {"1.3.6.1.2.1.4.21.1.1.0.0.0.0", CAsnAny::IpAddress(Address("0.0.0.0"))},
      {"1.3.6.1.2.1.4.21.1.2.0.0.0.0", CAsnAny::Integer(2)},
      {"1.3.6.1.2.1.4.21.1.3.0.0.0.0", CAsnAny::Integer(100)},
      {"1.3.6.1.2.1.4.21.1.7.0.0.0.0", CAsnAny::IpAddress(Address("10.0.2.2"))},
      {"1.3.6.1.2.1.4.21.1.8.0.0.0.0", CAsnAny::Integer(4)},  // indirect
      {"1.3.6.1.2.1.4.21.1.11.0.0.0.0", CAsnAny::IpAddress(Address("0.0.0.0"))},
      {"1.3.6.1.2.1.4.21.1.3.10.0.2.0", CAsnAny::Integer(100)},
      {"1.3.6.1.2.1.4.21.1.8.10.0.2.0", CAsnAny::Integer(3)},  // direct
      {"1.3.6.1.2.1.4.21.1.11.10.0.2.0", CAsnAny::IpAddress(Address("255.255.255.0"))},
      {"1.3.6.1.2.1.4.21.1.2.192.168.0.0", CAsnAny::Integer(0)},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Get(m_agent, c.name), c.value);
  }
  EXPECT_FALSE(Get(m_agent, "1.3.6.1.2.1.4.21.1.1.10.9.0.0").has_value());
  const auto destinations = Walk(m_agent, Oid("1.3.6.1.2.1.4.21"), Oid("1.3.6.1.2.1.4.21.1.1"));
  ASSERT_EQ(destinations.size(), 3u);
  // The page's end rule: the object after the last destination is INTEGER-typed.
  CVarBindList next{destinations.back()};
  ASSERT_TRUE(Query(m_agent, kPduGetNext, next).ok);
  EXPECT_EQ(next[0].value.asnType, kAsnInteger);
}

TEST(MibAgentSources, MalformedOrMissingFilesLeaveTheirObjectsOut) {
  CFixtureTree tree;
  const auto agentHolder = tree.Agent();
  CMibAgent& agent = *agentHolder;
  int32_t status = 0;
  int32_t index = 0;
  CVarBindList bindings{MakeRequestBinding(Oid("1.3.6.1.2.1.2.1.0"))};
  // Without /proc/net/snmp the stack cannot be read at all.
  EXPECT_FALSE(agent.ExtensionInit(0));
  EXPECT_FALSE(agent.ExtensionQuery(kPduGet, bindings, status, index));

  tree.Write("proc/net/snmp",
             "Tcp: RtoAlgorithm ActiveOpens\n"
             "Tcp: 1 x\n"                      // a value that is not a number
             "Udp: 5 6\n"                      // values without their names
             "Ip: Forwarding\nIcmp: InMsgs\n"  // names without values
             "Ip: 7\n"                         // values after another group's names
             "garbage\n"
             "Udp: InDatagrams\nUdp: 99 100 101\n");  // more values than names
  tree.Write("proc/net/tcp",
             std::string(kTcpHeader) +
                 "   0: 0100007F:0016 0100007F:9C40 01\n"   // short, but all that is read
                 "   1: 0100007F:16 0100007F:9C40 01\n"     // port too short
                 "   2: 0100007Z:0016 0100007F:9C40 01\n"   // not hex
                 "   3: 0100007F:0016 0100007F:9C41\n"      // no state
                 "   4: 0100007F0016 0100007F:9C42 01\n" +  // no colon
                 std::string(100000, 'x') +
                 "\n"                                      // a line far too long
                 "   5: 0100007F:0016 0100007F:9C43 0A");  // last line without LF
  ASSERT_TRUE(agent.ExtensionInit(0));
  EXPECT_EQ(Get(agent, "1.3.6.1.2.1.6.1.0"), CAsnAny::Integer(1));
  EXPECT_EQ(Get(agent, "1.3.6.1.2.1.6.5.0"), CAsnAny::Unsigned(kAsnCounter32, 0));
  EXPECT_EQ(Get(agent, "1.3.6.1.2.1.4.1.0"), CAsnAny::Integer(0));
  EXPECT_EQ(Get(agent, "1.3.6.1.2.1.7.1.0"), CAsnAny::Unsigned(kAsnCounter32, 99));
  EXPECT_EQ(Get(agent, "1.3.6.1.2.1.2.1.0"), CAsnAny::Integer(0));  // no /sys
  const auto states = Walk(agent, Oid("1.3.6.1.2.1.6.13.1.1"), Oid("1.3.6.1.2.1.6.13.1.1"));
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(OidToText(states[0].name), "1.3.6.1.2.1.6.13.1.1.127.0.0.1.22.127.0.0.1.40000");
  EXPECT_EQ(OidToText(states[1].name), "1.3.6.1.2.1.6.13.1.1.127.0.0.1.22.127.0.0.1.40003");
  EXPECT_EQ(states[1].value, CAsnAny::Integer(2));
  EXPECT_TRUE(Walk(agent, Oid("1.3.6.1.2.1.7.5"), Oid("1.3.6.1.2.1.7.5")).empty());
}

TEST(MibAgentSources, Ipv6SocketParserSkipsLinesItCannotRead) {
  const std::string tcp6 =
      "   0: 00000000000000000000000001000000:9C40 00000000000000000000000001000000:0016 01\n"
      "   1: 0100007F:9C40 0100007F:0016 01\n"  // IPv4 width
      "   2: 0000000000000000000000000100000:9C40 00000000000000000000000001000000:0016 01\n"
      "   3: 0000000000000000000000000100000Z:9C40 00000000000000000000000001000000:0016 01\n"
      "   4: 00000000000000000000000001000000:9C40 0000000000000000000000000100";  // cut
  const auto sockets = ParseSocketTable(tcp6, kInetAddressIpv6);
  ASSERT_EQ(sockets.size(), 1u);
  CInetAddress loopback{kInetAddressIpv6, {}};
  loopback.octets[15] = 1;
  EXPECT_EQ(sockets[0].localAddress, loopback);
  EXPECT_EQ(sockets[0].localPort, 40000);
  EXPECT_EQ(sockets[0].remotePort, 22);
  // Read as /proc/net/tcp, only the line of IPv4 width is a row.
  const auto sockets4 = ParseSocketTable(tcp6);
  ASSERT_EQ(sockets4.size(), 1u);
  EXPECT_EQ(sockets4[0].localAddress, CInetAddress::FromIpv4(Address("127.0.0.1")));
}

// A descriptor closed with the object.
class CSocketFd {
 public:
  explicit CSocketFd(int fd) : m_fd(fd) {}
  ~CSocketFd() {
    if (m_fd >= 0) close(m_fd);
  }
  CSocketFd(const CSocketFd&) = delete;
  CSocketFd& operator=(const CSocketFd&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

uint16_t LocalPort(int fd) {
  sockaddr_in6 address{};
  socklen_t length = sizeof address;
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  return ntohs(address.sin6_port);
}

TEST(MibAgentSources, ThisMachinesIpv6SocketsShowTheirAddressesInNetworkOrder) {
  // A connection over ::1, and a listener on a documentation address that is bound without
  // being assigned (nothing can reach it), whose octets all differ.
  const CSocketFd listener(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  if (listener.Get() < 0 ||
      bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  ASSERT_EQ(listen(listener.Get(), 1), 0);
  address.sin6_port = htons(LocalPort(listener.Get()));
  const CSocketFd client(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  const char* const unassigned = "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ff01";
  const CSocketFd freeListener(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  ASSERT_EQ(setsockopt(freeListener.Get(), SOL_IP, IP_FREEBIND, &on, sizeof on), 0);
  sockaddr_in6 freeAddress{};
  freeAddress.sin6_family = AF_INET6;
  ASSERT_EQ(inet_pton(AF_INET6, unassigned, &freeAddress.sin6_addr), 1);
  ASSERT_EQ(
      bind(freeListener.Get(), reinterpret_cast<const sockaddr*>(&freeAddress), sizeof freeAddress),
      0);
  ASSERT_EQ(listen(freeListener.Get(), 1), 0);

  CMibAgent agent;
  ASSERT_TRUE(agent.ExtensionInit(0));
  const std::string loopback = InetIndex("::1");
  const std::string server = std::to_string(ntohs(address.sin6_port));
  const std::string clientPort = std::to_string(LocalPort(client.Get()));
  EXPECT_EQ(Get(agent, "1.3.6.1.2.1.6.19.1.7." + loopback + "." + clientPort + "." + loopback +
                           "." + server),
            CAsnAny::Integer(5));  // established
  EXPECT_TRUE(Get(agent, "1.3.6.1.2.1.6.20.1.4." + loopback + "." + server).has_value());
  EXPECT_TRUE(Get(agent, "1.3.6.1.2.1.6.20.1.4." + InetIndex(unassigned) + "." +
                             std::to_string(LocalPort(freeListener.Get())))
                  .has_value());
}

TEST(MibAgentSources, ThisMachinesStackReadsAndWalksToTheEnd) {
  CMibAgent agent;
  ASSERT_TRUE(agent.ExtensionInit(0));
  const auto count = Get(agent, "1.3.6.1.2.1.2.1.0");
  ASSERT_TRUE(count.has_value());
  EXPECT_GE(count->integer, 1);  // loopback at least
  const auto objects = Walk(agent, COid{}, COid{});
  EXPECT_FALSE(objects.empty());
}

TEST(MibOid, ParsesAndPrintsDottedIdentifiers) {
  EXPECT_EQ(ParseOid("1.3.6.1.2.1.6.13.1.1"), (COid{1, 3, 6, 1, 2, 1, 6, 13, 1, 1}));
  EXPECT_EQ(ParseOid("4294967295"), (COid{4294967295u}));
  for (const char* bad : {"", ".1", "1.", "1..2", "1.x", "4294967296", "-1", "1. 2"}) {
    EXPECT_FALSE(ParseOid(bad).has_value()) << bad;
  }
  EXPECT_EQ(OidToText(COid{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 2}), "1.3.6.1.2.1.2.2.1.10.2");
  COid copy;
  CopyOid(copy, COid{1, 2, 3});
  EXPECT_EQ(copy, (COid{1, 2, 3}));
  CVarBind binding{COid{1, 2}, CAsnAny::Text("x")};
  FreeVarBind(binding);
  EXPECT_TRUE(binding.name.empty());
  EXPECT_EQ(binding.value.asnType, kAsnNull);
}

TEST(MibAccess, LoadSetsTheAvailabilityFlag) {
  CFixtureTree tree;
  CResult failure;
  EXPECT_FALSE(LoadMibLibrary(&failure, tree.Root()));
  EXPECT_FALSE(g_bMibAvailable);
  EXPECT_EQ(ProcessMibAgent(), nullptr);
  EXPECT_EQ(failure.messageId, ids::kMibLoadFailed);
  // What could not be read and why, not a number alone.
  EXPECT_EQ(failure.detail, (tree.Root() / "proc/net/snmp").string() + ": " + std::strerror(ENOENT));

  tree.WriteStandardMachine();
  EXPECT_TRUE(LoadMibLibrary(nullptr, tree.Root()));
  EXPECT_TRUE(g_bMibAvailable);
  ASSERT_NE(ProcessMibAgent(), nullptr);
  EXPECT_EQ(Get(*ProcessMibAgent(), "1.3.6.1.2.1.4.1.0"), CAsnAny::Integer(2));
}

TEST(MibAccess, TextsForThePages) {
  EXPECT_EQ(MibErrorLine(2, 1), "SNMP Error Status = 2 Index = 1");
  EXPECT_EQ(MibErrorLine(-5, 0), "SNMP Error Status = -5 Index = 0");
  EXPECT_EQ(MibReadFailedText({"rtnetlink RTM_GETLINK", EACCES}),
            "Could not read rtnetlink RTM_GETLINK: Permission denied");
}

TEST(MibAccess, PortToServiceName) {
  EXPECT_EQ(PortToServiceName(80, "tcp"), "http");
  EXPECT_EQ(PortToServiceName(53, "udp"), "domain");
  EXPECT_EQ(PortToServiceName(65000, "tcp"), "65000");
  EXPECT_EQ(PortToServiceName(70000, "tcp"), "70000");
}

class CFakeNames final : public IHostNames {
 public:
  std::optional<in_addr> Resolve(const std::string&, const CStopSignal*) override {
    return std::nullopt;
  }
  std::optional<std::string> NameOf(in_addr address, const CStopSignal*) override {
    ++m_lookups;
    if (address.s_addr == Address("192.0.2.1")) return std::string("named.example");
    if (address.s_addr == Address("192.0.2.2")) return std::string(300, 'n');
    return std::nullopt;
  }
  int m_lookups = 0;
};

TEST(MibAccess, AddressToHostName) {
  char local[256] = {};
  ASSERT_EQ(gethostname(local, sizeof local - 1), 0);
  struct CCase {
    bool isLocal;
    const char* address;
    std::string expected;
    int lookups;
  };
  const CCase cases[] = {
      {false, "0.0.0.0", "0.0.0.0", 0},         {true, "0.0.0.0", local, 0},
      {false, "127.0.0.1", "localhost", 0},     {true, "127.0.0.1", local, 0},
      {false, "192.0.2.1", "named.example", 1}, {true, "192.0.2.1", "named.example", 1},
      {false, "192.0.2.9", "192.0.2.9", 1},     {false, "192.0.2.2", std::string(255, 'n'), 1},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.address);
    CFakeNames names;
    EXPECT_EQ(AddressToHostName(c.isLocal, Address(c.address), names, nullptr), c.expected);
    EXPECT_EQ(names.m_lookups, c.lookups);
  }
}

}  // namespace
