// The network status tools over fixture trees of /proc and /sys: statistics text, connection
// and route rows byte for byte, their error paths, and walks that must end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "MibFixtureTree.h"
#include "core/StopSignal.h"
#include "core/TextHelpers.h"
#include "net/mib/MibAccess.h"
#include "net/mib/MibAgent.h"
#include "tools/netstatus/MibQueries.h"
#include "tools/netstatus/NetStatusTools.h"

namespace {

// Counters past 2^31 (ActiveOpens, OutSegs, eth0's rx_bytes) must print unsigned; InReceives,
// past 2^32, in full.
const char* const kSnmp =
    "Ip: Forwarding DefaultTTL InReceives InHdrErrors InAddrErrors ForwDatagrams InUnknownProtos "
    "InDiscards InDelivers OutRequests OutDiscards OutNoRoutes ReasmTimeout ReasmReqds ReasmOKs "
    "ReasmFails FragOKs FragFails FragCreates\n"
    "Ip: 2 64 4294968297 1 2 3 4 5 1000 900 6 7 30 8 9 10 11 12 13\n"
    "Icmp: InMsgs InErrors InCsumErrors InDestUnreachs InTimeExcds InParmProbs InSrcQuenchs "
    "InRedirects InEchos InEchoReps InTimestamps InTimestampReps InAddrMasks InAddrMaskReps "
    "OutMsgs OutErrors OutDestUnreachs OutTimeExcds OutParmProbs OutSrcQuenchs OutRedirects "
    "OutEchos OutEchoReps OutTimestamps OutTimestampReps OutAddrMasks OutAddrMaskReps\n"
    "Icmp: 45 1 0 40 2 3 4 5 6 7 8 9 10 11 50 12 44 13 14 15 16 17 18 19 20 21 22\n"
    "Tcp: RtoAlgorithm RtoMin RtoMax MaxConn ActiveOpens PassiveOpens AttemptFails EstabResets "
    "CurrEstab InSegs OutSegs RetransSegs InErrs OutRsts InCsumErrors\n"
    "Tcp: 1 200 120000 -1 3000000000 20 3 4 2 4000 4294967297 6 7 8 0\n"
    "Udp: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors InCsumErrors "
    "IgnoredMulti MemErrors\n"
    "Udp: 700 5 1 650 0 0 0 0 0\n";

const char* const kTcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";
// A listener on 0.0.0.0:22 and both ends of 127.0.0.1:40000 <-> 127.0.0.1:22.
const char* const kTcpRows =
    "   0: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "1001 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:9C40 0100007F:0016 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "1002 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:0016 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 "
    "1003 1 0000000000000000 20 4 31 10 -1\n";
// 127.0.0.53:53 and 0.0.0.0:68.
const char* const kUdp =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode ref pointer drops\n"
    "  123: 3500007F:0035 00000000:0000 07 00000000:00000000 00:00000000 00000000   101        0 "
    "2001 2 0000000000000000 0\n"
    "  456: 00000000:0044 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 "
    "2002 2 0000000000000000 0\n";
// A default route via 192.168.1.1 and the adapter's own network, both on eth0 (kernel
// index 7).
const std::vector<CRouteInfo> kRoutes = {FixtureRoute("0.0.0.0", 0, "192.168.1.1", 7, 100),
                                         FixtureRoute("192.168.1.0", 24, "", 7, 5)};

// Loopback (kernel index 1) and an Ethernet adapter with kernel index 7: numbered 1 and 2.
void WriteMachine(CMibFixtureTree& tree, const std::vector<CRouteInfo>& routes = kRoutes) {
  tree.Write("proc/net/snmp", kSnmp);
  tree.Write("proc/net/tcp", std::string(kTcpHeader) + kTcpRows);
  tree.Write("proc/net/udp", kUdp);
  for (const CRouteInfo& route : routes) tree.AddRoute(route);
  tree.AddInterface({"lo", 1, 772, "0x9", "unknown", "00:00:00:00:00:00",
                     {{"rx_bytes", "500"}, {"tx_bytes", "501"}, {"rx_packets", "5"},
                      {"tx_packets", "6"}}});
  tree.AddInterface({"eth0", 7, 1, "0x1003", "up", "00:a0:c9:12:34:56",
                     {{"rx_bytes", "3000000000"}, {"rx_packets", "1000"}, {"multicast", "10"},
                      {"rx_dropped", "2"}, {"rx_errors", "1"}, {"tx_bytes", "4000"},
                      {"tx_packets", "800"}, {"tx_dropped", "3"}, {"tx_errors", "4"}}});
}

// Reverse lookups never leave the test: no address has a name.
class CNoNames final : public IHostNames {
 public:
  std::optional<in_addr> Resolve(const std::string&, const CStopSignal*) override {
    return std::nullopt;
  }
  std::optional<std::string> NameOf(in_addr, const CStopSignal*) override { return std::nullopt; }
};

std::string HostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

template <class TTool>
CResult RunTool(IMibAgent& agent, const typename TTool::Settings& settings,
                IRunListener& listener, const CStopSignal& stop) {
  CNoNames names;
  CMibServices services{&agent, &names};
  return TTool::Run({}, settings, services, stop, listener);
}

template <class TTool>
CRunOutput RunTool(IMibAgent& agent, const typename TTool::Settings& settings,
                   CResult* result = nullptr) {
  CRecordingListener listener;
  CStopSignal stop;
  const CResult ended = RunTool<TTool>(agent, settings, listener, stop);
  if (result) *result = ended;
  return listener.Output();
}

// Passes queries to the fixture's agent, failing those whose first name begins with
// `failPrefix`, or answering every get-next with `stuckName` when it is set.
class CFaultyAgent final : public IMibAgent {
 public:
  explicit CFaultyAgent(IMibAgent& agent) : m_agent(agent) {}
  bool ExtensionInit(uint32_t uptime) override { return m_agent.ExtensionInit(uptime); }
  bool ExtensionQuery(uint8_t type, CVarBindList& bindings, int32_t& status,
                      int32_t& index) override {
    if (!failPrefix.empty() && OidStartsWith(bindings.front().name, failPrefix)) {
      status = kSnmpGenErr;
      index = 1;
      return false;
    }
    if (type == kPduGetNext && !stuckName.empty()) {
      bindings.front().name = stuckName;
      bindings.front().value = stuckValue;
      status = index = 0;
      return true;
    }
    return m_agent.ExtensionQuery(type, bindings, status, index);
  }
  CStackReadFailure LastFailure() const override { return m_agent.LastFailure(); }
  COid failPrefix;
  COid stuckName;
  CAsnAny stuckValue;

 private:
  IMibAgent& m_agent;
};

const std::string kTcpSection =
    "TCP Statistics:\r\n"
    "Active opens \t\t\t3000000000\r\n"
    "Passive opens \t\t\t20\r\n"
    "Attempts Failed \t\t3\r\n"
    "Resets Established \t\t4\r\n"
    "Current Sessions Established \t2\r\n"
    "Segments Received \t\t4000\r\n"
    "Segments Sent \t\t\t4294967297\r\n"  // 2^32 + 1: the 64-bit count, not wrapped
    "Retransmitted Segments \t\t6\r\n"
    "\r\n";
const std::string kUdpSection =
    "UDP Statistics:\r\n"
    "Datagrams Received \t700\r\n"
    "No Ports \t\t5\r\n"
    "Receive Errors \t\t1\r\n"
    "Datagrams Sent \t\t650\r\n"
    "\r\n";
const std::string kIcmpSection =
    "ICMP Statistics:\r\n"
    "\t\t\t\tSend\tRecv\r\n"
    "MSGS \t\t\t\t50\t45\r\n"
    "Errors \t\t\t\t12\t1\r\n"
    "Destination Unreachable \t44\t40\r\n"
    "Time Exceeded \t\t\t13\t2\r\n"
    "Parameter Problems \t\t14\t3\r\n"
    "Source Quenches \t\t15\t4\r\n"
    "Redirects \t\t\t16\t5\r\n"
    "Echos \t\t\t\t17\t6\r\n"
    "Echo Replies \t\t\t18\t7\r\n"
    "Timestamps \t\t\t19\t8\r\n"
    "Timestamp Replies \t\t20\t9\r\n"
    "Information Requests \t\t21\t10\r\n"
    "Information Replies \t\t22\t11\r\n"
    "\r\n";
const std::string kIpSection =
    "IP Statistics:\r\n"
    "Packets Received \t\t4294968297\r\n"
    "Received HDR Errors \t\t1\r\n"
    "Received ADDR Errors \t\t2\r\n"
    "Datagrams Forwarded \t\t3\r\n"
    "Unknown Protos Received \t4\r\n"
    "Received Packets Discarded \t5\r\n"
    "Received Packets Delivered \t1000\r\n"
    "Output Requests \t\t900\r\n"
    "Routing Discards \t\t0\r\n"
    "Discarded Output Packets \t6\r\n"
    "Output Packet No Route \t\t7\r\n"
    "Reassembly Required \t\t8\r\n"
    "Reassembly Successful \t\t9\r\n"
    "Reassembly Failures \t\t10\r\n"
    "Successfully Fragmented \t11\r\n"
    "Failing Fragmentation \t\t12\r\n"
    "Fragments Created \t\t13\r\n"
    "\r\n";
// /proc/net/snmp6 with totals past 2^32; Icmp6's "InTypeN" and "OutTypeN" only for types seen.
const char* const kSnmp6 =
    "Ip6InReceives                   \t5000000000\n"
    "Ip6InHdrErrors                  \t1\n"
    "Ip6InAddrErrors                 \t2\n"
    "Ip6OutForwDatagrams             \t3\n"
    "Ip6InUnknownProtos              \t4\n"
    "Ip6InDiscards                   \t5\n"
    "Ip6InDelivers                   \t4999999999\n"
    "Ip6OutRequests                  \t4294967296\n"
    "Ip6OutDiscards                  \t6\n"
    "Ip6OutNoRoutes                  \t7\n"
    "Ip6ReasmReqds                   \t8\n"
    "Ip6ReasmOKs                     \t9\n"
    "Ip6ReasmFails                   \t10\n"
    "Ip6FragOKs                      \t11\n"
    "Ip6FragFails                    \t12\n"
    "Ip6FragCreates                  \t13\n"
    "Icmp6InMsgs                     \t20\n"
    "Icmp6InErrors                   \t1\n"
    "Icmp6OutMsgs                    \t30\n"
    "Icmp6OutErrors                  \t2\n"
    "Icmp6InDestUnreachs             \t3\n"
    "Icmp6OutDestUnreachs            \t4\n"
    "Icmp6InEchos                    \t5\n"
    "Icmp6OutEchoReplies             \t5\n"
    "Icmp6InNeighborAdvertisements   \t6\n"
    "Icmp6OutNeighborSolicits        \t7\n"
    "Icmp6OutMLDv2Reports            \t9\n"
    "Icmp6InType1                    \t3\n"
    "Icmp6InType128                  \t5\n"
    "Icmp6InType136                  \t6\n"
    "Icmp6OutType1                   \t4\n"
    "Icmp6OutType129                 \t5\n"
    "Icmp6OutType135                 \t7\n"
    "Icmp6OutType143                 \t9\n"
    "Udp6InDatagrams                 \t1\n";
const std::string kIcmp6Section =
    "ICMPv6 Statistics:\r\n"
    "\t\t\t\tSend\tRecv\r\n"
    "MSGS \t\t\t\t30\t20\r\n"
    "Errors \t\t\t\t2\t1\r\n"
    "Destination Unreachable \t4\t3\r\n"
    "Packet Too Big \t\t\t0\t0\r\n"
    "Time Exceeded \t\t\t0\t0\r\n"
    "Parameter Problems \t\t0\t0\r\n"
    "Echos \t\t\t\t0\t5\r\n"
    "Echo Replies \t\t\t5\t0\r\n"
    "Listener Queries \t\t0\t0\r\n"
    "Listener Reports \t\t9\t0\r\n"
    "Router Solicitations \t\t0\t0\r\n"
    "Router Advertisements \t\t0\t0\r\n"
    "Neighbor Solicitations \t\t7\t0\r\n"
    "Neighbor Advertisements \t0\t6\r\n"
    "Redirects \t\t\t0\t0\r\n"
    "\r\n";
const std::string kIp6Section =
    "IPv6 Statistics:\r\n"
    "Packets Received \t\t5000000000\r\n"
    "Received HDR Errors \t\t1\r\n"
    "Received ADDR Errors \t\t2\r\n"
    "Datagrams Forwarded \t\t3\r\n"
    "Unknown Protos Received \t4\r\n"
    "Received Packets Discarded \t5\r\n"
    "Received Packets Delivered \t4999999999\r\n"
    "Output Requests \t\t4294967296\r\n"
    "Discarded Output Packets \t6\r\n"
    "Output Packet No Route \t\t7\r\n"
    "Reassembly Required \t\t8\r\n"
    "Reassembly Successful \t\t9\r\n"
    "Reassembly Failures \t\t10\r\n"
    "Successfully Fragmented \t11\r\n"
    "Failing Fragmentation \t\t12\r\n"
    "Fragments Created \t\t13\r\n"
    "\r\n";
// Last interface first; rx_packets less multicast are the unicast packets.
const std::string kInterfaceSection =
    "Interface Statistics:\r\n"
    "eth0\r\n"
    "\t\tSend\tRecv\r\n"
    "Bytes \t\t4000\t3000000000\r\n"
    "Unicast \t800\t990\r\n"
    "Non-Unicast \t0\t10\r\n"
    "Discards \t3\t2\r\n"
    "Errors \t\t4\t1\r\n"
    "UnknownProtos \t0\t0\r\n"
    "\r\n\r\n"
    "lo\r\n"
    "\t\tSend\tRecv\r\n"
    "Bytes \t\t501\t500\r\n"
    "Unicast \t6\t5\r\n"
    "Non-Unicast \t0\t0\r\n"
    "Discards \t0\t0\r\n"
    "Errors \t\t0\t0\r\n"
    "UnknownProtos \t0\t0\r\n"
    "\r\n\r\n";

TEST(NetStatsTool, PrintsTheChosenSectionsInFixedOrderByteForByte) {
  CMibFixtureTree tree;
  WriteMachine(tree);
  const auto agentHolder = tree.Agent();
  CMibAgent& agent = *agentHolder;
  const struct {
    uint32_t mask;
    std::string text;
  } cases[] = {
      {kNetStatAll, kTcpSection + kUdpSection + kIcmpSection + kIpSection + kInterfaceSection},
      {kNetStatIcmp | kNetStatUdp, kUdpSection + kIcmpSection},
      {kNetStatInterfaces | kNetStatTcp, kTcpSection + kInterfaceSection},
      {0, ""},
  };
  for (const auto& c : cases) {
    CResult result;
    const CRunOutput output = RunTool<CNetStatsTool>(agent, {c.mask, false}, &result);
    EXPECT_TRUE(result.IsOk()) << c.mask;
    EXPECT_EQ(output.text, c.text) << "mask " << c.mask;
  }
  CRunOutput printed;
  printed.text = kUdpSection;
  EXPECT_EQ(CNetStatsTool::Report({}, {kNetStatUdp, false}, printed), "네트워크 통계\r\n\r\n" + kUdpSection);
}

// With "IPv6" the ICMPv6 and IPv6 sections of the chosen ICMP and IP sections follow the IPv4
// ones; a kernel without IPv6 (no snmp6) gives their error lines.
TEST(NetStatsTool, Ipv6SectionsFollowTheIpv4OnesWhenAsked) {
  CMibFixtureTree tree;
  WriteMachine(tree);
  const auto agent = tree.Agent();
  const std::string noSuchName = "SNMP Error Status = 2 Index = 1\r\n";
  EXPECT_EQ(RunTool<CNetStatsTool>(*agent, {kNetStatIcmp | kNetStatIp, true}).text,
            kIcmpSection + kIpSection + noSuchName + noSuchName);
  tree.Write("proc/net/snmp6", kSnmp6);
  EXPECT_EQ(RunTool<CNetStatsTool>(*agent, {kNetStatIcmp | kNetStatIp, true}).text,
            kIcmpSection + kIpSection + kIcmp6Section + kIp6Section);
  EXPECT_EQ(RunTool<CNetStatsTool>(*agent, {kNetStatIcmp | kNetStatUdp | kNetStatTcp, true}).text,
            kTcpSection + kUdpSection + kIcmpSection + kIcmp6Section);
  EXPECT_EQ(RunTool<CNetStatsTool>(*agent, {kNetStatIp, false}).text, kIpSection);
}

TEST(NetStatsTool, AFailingQueryPrintsTheErrorLineAndTheOtherSectionsStillRun) {
  CMibFixtureTree tree;
  WriteMachine(tree);
  const auto fixtureHolder = tree.Agent();
  CMibAgent& fixture = *fixtureHolder;
  CFaultyAgent agent(fixture);
  agent.failPrefix = {1, 3, 6, 1, 2, 1, 5};  // icmp
  CRunOutput output = RunTool<CNetStatsTool>(agent, {kNetStatIcmp | kNetStatUdp, false});
  EXPECT_EQ(output.text, kUdpSection + "SNMP Error Status = 5 Index = 1\r\n");

  // An interface entry that fails ends the section after the error line.
  agent.failPrefix = {1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 1};  // lo's ifDescr
  output = RunTool<CNetStatsTool>(agent, {kNetStatInterfaces, false});
  EXPECT_EQ(output.text, kInterfaceSection.substr(0, kInterfaceSection.find("lo\r\n")) +
                             "SNMP Error Status = 5 Index = 1\r\n");
}

TEST(NetStatusTools, AStackThatCannotBeReadFailsEveryRunWithTheInitialisationMessage) {
  CMibFixtureTree tree;  // no proc/net/snmp
  const std::string unreadable =
      "Could not read " + (tree.Root() / "proc/net/snmp").string() + ": No such file or directory";
  const auto agentHolder = tree.Agent();
  CMibAgent& agent = *agentHolder;
  CResult result;
  EXPECT_EQ(RunTool<CNetStatsTool>(agent, {kNetStatAll, false}, &result).text, "");
  EXPECT_EQ(result.Text(), unreadable);
  EXPECT_TRUE(RunTool<CConnectionsTool>(agent, {}, &result).rows.empty());
  EXPECT_EQ(result.Text(), unreadable);
  RunTool<CRouteTableTool>(agent, {}, &result);
  EXPECT_EQ(result.Text(), unreadable);
}

using CRows = std::deque<std::vector<std::string>>;

CConnectionsTool::Settings Connections(uint32_t proto, bool ipv6 = false) {
  return {.retry = false,
          .retryTime = 0,
          .clearPoll = false,
          .proto = proto,
          .ipv6 = ipv6,
          .process = false};
}

TEST(ConnectionsTool, ListsTcpThenUdpRowsWithNamesAsTheProtocolChoiceAsks) {
  CMibFixtureTree tree;
  WriteMachine(tree);
  const auto agentHolder = tree.Agent();
  CMibAgent& agent = *agentHolder;
  const std::string host = HostName();
  const std::string ssh = PortToServiceName(22, "tcp");
  const CRows tcp = {
      {"TCP", host + ":" + ssh, "0.0.0.0:0", "LISTENING"},
      {"TCP", host + ":" + PortToServiceName(22, "tcp"), "localhost:" + PortToServiceName(40000, "tcp"),
       "ESTABLISHED"},
      {"TCP", host + ":" + PortToServiceName(40000, "tcp"), "localhost:" + ssh, "ESTABLISHED"},
  };
  const CRows udp = {
      {"UDP", host + ":" + PortToServiceName(68, "udp"), "*:*", ""},
      {"UDP", "127.0.0.53:" + PortToServiceName(53, "udp"), "*:*", ""},
  };
  CRows both = tcp;
  both.insert(both.end(), udp.begin(), udp.end());
  EXPECT_EQ(RunTool<CConnectionsTool>(agent, Connections(kConnectionsBoth)).rows, both);
  EXPECT_EQ(RunTool<CConnectionsTool>(agent, Connections(kConnectionsTcp)).rows, tcp);
  EXPECT_EQ(RunTool<CConnectionsTool>(agent, Connections(kConnectionsUdp)).rows, udp);
}

// Stops the run once `polls` "Start:" rows have come.
class CStopAfterPolls final : public CRecordingListener {
 public:
  CStopAfterPolls(CStopSignal& stop, int polls) : m_stop(stop), m_polls(polls) {}
  void OnRow(const std::vector<std::string>& cells) override {
    if (cells[0] == "Start:" && ++m_seen > m_polls) {
      m_stop.Stop();
      return;
    }
    CRecordingListener::OnRow(cells);
  }
  void OnClearList() override {
    rowsBeforeClear.push_back(Output().rows.size());
    CRecordingListener::OnClearList();
  }
  std::vector<size_t> rowsBeforeClear;

 private:
  CStopSignal& m_stop;
  int m_polls;
  int m_seen = 0;
};

TEST(ConnectionsTool, RepeatedPollsStartWithATimeRowAndClearBetweenPollsWhenAsked) {
  CMibFixtureTree tree;
  WriteMachine(tree);
  const auto agentHolder = tree.Agent();
  CMibAgent& agent = *agentHolder;
  for (const bool clear : {false, true}) {
    CStopSignal stop;
    CStopAfterPolls listener(stop, 2);
    const CConnectionsTool::Settings settings{
        .retry = true,
        .retryTime = 0,
        .clearPoll = clear,
        .proto = kConnectionsUdp,
        .ipv6 = false,
        .process = false};
    EXPECT_EQ(RunTool<CConnectionsTool>(agent, settings, listener, stop).status, EStatus::kStopped);
    // Each poll is a time row and two UDP rows; clearing empties the list after each wait,
    // so it held one poll each time, and nothing once the third poll's time row stopped it.
    const CRows& rows = listener.Output().rows;
    const std::vector<size_t> cleared = clear ? std::vector<size_t>{3, 3} : std::vector<size_t>{};
    EXPECT_EQ(listener.rowsBeforeClear, cleared);
    if (clear) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3][0], "Start:");
    EXPECT_EQ(rows[0][0], "Start:");
    EXPECT_TRUE(rows[0][1].starts_with("*** ") && rows[0][1].ends_with(" ***")) << rows[0][1];
    EXPECT_EQ(rows[0][1].size(), std::string("*** 12:34:56 ***").size());
    EXPECT_EQ(rows[1][0], "UDP");
  }
}

TEST(ConnectionsTool, WalksEndWhenTheAgentRepeatsANameOrLeavesTheTable) {
  CMibFixtureTree tree;
  WriteMachine(tree);
  const auto fixtureHolder = tree.Agent();
  CMibAgent& fixture = *fixtureHolder;
  CFaultyAgent agent(fixture);
  // Every get-next answers the same row name: the walk must not go on for ever.
  agent.stuckName = {1, 3, 6, 1, 2, 1, 6, 13, 1, 1, 127, 0, 0, 1, 22, 127, 0, 0, 1, 40000};
  agent.stuckValue = CAsnAny::Integer(5);
  CResult result;
  const CRows rows = RunTool<CConnectionsTool>(agent, Connections(kConnectionsTcp), &result).rows;
  EXPECT_TRUE(result.IsOk());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][3], "ESTABLISHED");
  // A name of row length outside the table (the name-length rule alone would take it).
  agent.stuckName = {1, 3, 6, 1, 2, 1, 6, 14, 1, 1, 127, 0, 0, 1, 22, 127, 0, 0, 1, 40000};
  EXPECT_TRUE(RunTool<CConnectionsTool>(agent, Connections(kConnectionsTcp)).rows.empty());
}

// A dual-stack listener on [::]:8080 with an IPv4 client (a mapped socket) and an IPv6 one,
// beside the IPv4 sockets of WriteMachine; tcp6 writes each 32-bit word in host order.
const char* const kDualStackTcp6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000    33        0 3001 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0000000000000000FFFF00000100007F:1F90 0000000000000000FFFF00000100007F:9C41 01 "
    "00000000:00000000 00:00000000 00000000    33        0 3002 1 0000000000000000 20 0 0 10 -1\n"
    "   2: 00000000000000000000000001000000:1F90 00000000000000000000000001000000:9C42 01 "
    "00000000:00000000 00:00000000 00000000    33        0 3003 1 0000000000000000 20 0 0 10 -1\n";

// Mapped sockets are IPv4 rows named as IPv4 ones; the dual-stack listener is 0.0.0.0 among
// them and :: among the IPv6 rows. With "Process" each row ends with its owner where one is
// known; without it, the rows and the report have four columns.
TEST(ConnectionsTool, DualStackSocketsListAsIpv4RowsAndOwnersFollowWhenAsked) {
  CMibFixtureTree tree;
  WriteMachine(tree);
  tree.Write("proc/net/tcp6", kDualStackTcp6);
  tree.SetOwner(1002, 900, "ssh");
  tree.SetOwner(2002, 55, "dhclient");
  for (const uint32_t inode : {3001u, 3002u, 3003u}) tree.SetOwner(inode, 4242, "nginx");
  const auto agent = tree.Agent();
  const std::string host = HostName();
  const auto tcp = [](uint32_t port) { return PortToServiceName(port, "tcp"); };
  const CRows ipv4 = {
      {"TCP", host + ":" + tcp(22), "0.0.0.0:0", "LISTENING", ""},
      {"TCP", host + ":" + tcp(8080), "0.0.0.0:0", "LISTENING", "4242/nginx"},
      {"TCP", host + ":" + tcp(22), "localhost:" + tcp(40000), "ESTABLISHED", ""},
      {"TCP", host + ":" + tcp(8080), "localhost:" + tcp(40001), "ESTABLISHED", "4242/nginx"},
      {"TCP", host + ":" + tcp(40000), "localhost:" + tcp(22), "ESTABLISHED", "900/ssh"},
  };
  const CRows ipv6 = {
      {"TCPv6", host + ":" + tcp(8080), "[::]:0", "LISTENING", "4242/nginx"},
      {"TCPv6", host + ":" + tcp(8080), "localhost:" + tcp(40002), "ESTABLISHED", "4242/nginx"},
  };
  CConnectionsTool::Settings settings = Connections(kConnectionsTcp, true);
  settings.process = true;
  const CRunOutput withOwners = RunTool<CConnectionsTool>(*agent, settings);
  CRows both = ipv4;
  both.insert(both.end(), ipv6.begin(), ipv6.end());
  EXPECT_EQ(withOwners.rows, both);
  EXPECT_EQ(RunTool<CConnectionsTool>(*agent, Connections(kConnectionsUdp)).rows.front().size(),
            4u);
  settings.proto = kConnectionsUdp;
  EXPECT_EQ(RunTool<CConnectionsTool>(*agent, settings).rows.front(),
            (std::vector<std::string>{"UDP", host + ":" + PortToServiceName(68, "udp"), "*:*", "",
                                      "55/dhclient"}));

  // The report has the owners' column only when the run had it; the page's list always has
  // the (hidden) column.
  const std::string heading = "프로토콜\t로컬 주소\t원격 주소\t현재 상태\t";
  EXPECT_EQ(CConnectionsTool::Report({}, settings, withOwners),
            "활성 연결\r\n\r\n" + heading + "프로세스\t\r\n" +
                ListToText({}, CRows(withOwners.rows)).substr(2));
  CRunOutput pageRows;
  pageRows.rows = {{"TCP", "a:1", "b:2", "ESTABLISHED", ""}};
  settings.process = false;
  EXPECT_EQ(CConnectionsTool::Report({}, settings, pageRows),
            "활성 연결\r\n\r\n" + heading + "\r\nTCP\ta:1\tb:2\tESTABLISHED\t\r\n");
}

// A DNS server that never answers: every reverse lookup waits until it is stopped.
class CSilentNames final : public IHostNames {
 public:
  std::optional<in_addr> Resolve(const std::string&, const CStopSignal*) override {
    return std::nullopt;
  }
  std::optional<std::string> NameOf(in_addr, const CStopSignal* stop) override {
    stop->WaitFor(std::chrono::minutes(1));
    return std::nullopt;
  }
};

// With DNS down, a run's lookups end together once the budget is spent, not each after its own
// wait: 21 remote addresses are named by their numbers within the budget, not in 21 waits.
TEST(ConnectionsTool, NameLookupsOfARunEndWithItsBudget) {
  CSilentNames names;
  const CStopSignal stop;
  auto naming = std::async(std::launch::async, [&] {
    CEndpointNames endpoints(names, stop);
    std::vector<std::string> shown;
    for (uint32_t i = 1; i <= 21; ++i) {
      shown.push_back(endpoints.HostName(false, CTableAddress::FromIpv4(htonl(0xC6336400 + i))));
    }
    return shown;
  });
  // A hang guard far beyond the budget: without it 21 lookups would take 21 minutes here.
  ASSERT_EQ(naming.wait_for(kNameLookupBudget * 4), std::future_status::ready);
  const std::vector<std::string> shown = naming.get();
  EXPECT_EQ(shown.front(), "198.51.100.1");
  EXPECT_EQ(shown.back(), "198.51.100.21");
}

TEST(ConnectionsTool, StateNamesOutsideTheTableShowAsQuestionMark) {
  EXPECT_EQ(ConnectionStateName(2), "LISTENING");
  EXPECT_EQ(ConnectionStateName(4), "SEN_RECEIVED");
  EXPECT_EQ(ConnectionStateName(11), "TIME_WAIT");
  EXPECT_EQ(ConnectionStateName(12), "?");
  EXPECT_EQ(ConnectionStateName(-1), "?");
}

TEST(RouteTableTool, ListsInterfacesByIndexAndRoutesWithTheirAdaptersAddress) {
  CMibFixtureTree tree;
  WriteMachine(tree);
  const auto agentHolder = tree.Agent();
  CMibAgent& agent = *agentHolder;
  CResult result;
  const CRunOutput output = RunTool<CRouteTableTool>(agent, {}, &result);
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(output.secondListRows, (CRows{{"127.0.0.1", "lo"}, {"00-A0-C9-12-34-56", "eth0"}}));
  EXPECT_EQ(output.rows,
            (CRows{{"0.0.0.0", "0.0.0.0", "192.168.1.1", "00-A0-C9-12-34-56", "100"},
                   {"192.168.1.0", "255.255.255.0", "0.0.0.0", "00-A0-C9-12-34-56", "5"}}));
  EXPECT_EQ(CRouteTableTool::Report({}, {}, output),
            "라우팅 표\r\n\r\n"
            "인터페이스 목록\r\n"
            " 주소\t인터페이스\t\r\n127.0.0.1\tlo\t\r\n00-A0-C9-12-34-56\teth0\t\r\n"
            "\r\n\r\n"
            "라우팅 표\r\n"
            "네트워크 대상\t넷마스크\t게이트웨이\t인터페이스\t메트릭\t\r\n"
            "0.0.0.0\t0.0.0.0\t192.168.1.1\t00-A0-C9-12-34-56\t100\t\r\n"
            "192.168.1.0\t255.255.255.0\t0.0.0.0\t00-A0-C9-12-34-56\t5\t\r\n");
}

TEST(RouteTableTool, AnEmptyRouteTableEndsTheRunNormallyWithTheInterfacesOnly) {
  CMibFixtureTree tree;
  WriteMachine(tree, {});
  const auto agentHolder = tree.Agent();
  CMibAgent& agent = *agentHolder;
  CResult result;
  const CRunOutput output = RunTool<CRouteTableTool>(agent, {}, &result);
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(output.secondListRows.size(), 2u);
  EXPECT_TRUE(output.rows.empty());
}

TEST(RouteTableTool, ALoopbackRouteShowsItsNextHopAndAStopEndsTheWalkAfterARow) {
  CMibFixtureTree tree;
  std::vector<CRouteInfo> routes = kRoutes;
  routes.insert(routes.begin(), FixtureRoute("127.0.0.0", 8, "127.0.0.1", 1, 0));
  WriteMachine(tree, routes);
  const auto agentHolder = tree.Agent();
  CMibAgent& agent = *agentHolder;
  CRunOutput output = RunTool<CRouteTableTool>(agent, {});
  ASSERT_EQ(output.rows.size(), 3u);
  EXPECT_EQ(output.rows[1], (std::vector<std::string>{"127.0.0.0", "255.0.0.0", "127.0.0.1",
                                                      "127.0.0.1", "0"}));
  // Stop before the run: the interfaces are listed all the same, then one route row.
  CRecordingListener listener;
  CStopSignal stop;
  stop.Stop();
  EXPECT_EQ(RunTool<CRouteTableTool>(agent, {}, listener, stop).status, EStatus::kStopped);
  EXPECT_EQ(listener.Output().secondListRows.size(), 2u);
  EXPECT_EQ(listener.Output().rows.size(), 1u);
}

}  // namespace
