// Ping, trace route and ping scan with the system's echo service on the routed test network
// of run-isolated --topology, where the router answers "host unreachable" for
// 203.0.113.128/25.
//
// The router sends its unreachable answers through the kernel's limit of unroutable packets:
// a burst of 5 per sender, then one a second. The tests below use 4 of them together (ping
// 2, scan 1, trace 1), in this order, so each gets its answers. Its ICMPv6 errors have no
// such limit (net.ipv6.icmp.ratelimit 0).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRunner.h"
#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "tools/icmp/IcmpRuns.h"

namespace {

using Row = std::vector<std::string>;

const std::string kNoReply = "응답없음";

template <class TTool>
typename TTool::Settings Settings() {
  typename TTool::Settings settings = CToolTypes<TTool>::SettingsFrom({});
  settings.delay = 1;
  settings.timeout = 2;  // bounds a lost answer; the router answers at once
  return settings;
}

// The rows a run listed.
std::vector<Row> Rows(const CRecordingListener& listener) {
  return {listener.Output().rows.begin(), listener.Output().rows.end()};
}

template <class TTool>
CResult RunTool(const typename TTool::Input& input, const typename TTool::Settings& settings,
                CRecordingListener& listener) {
  CStopSignal stop;
  CSystemIcmpServices system(stop);
  CIcmpServices services = system.Get();
  return TTool::Run(input, settings, services, stop, listener);
}

TEST(IcmpToolsPeerTest, PingToAnUnreachableAddressLosesEveryRequest) {
  CPingTool::Settings settings = Settings<CPingTool>();
  settings.numPings = 2;
  CRecordingListener listener;
  const CResult result =
      RunTool<CPingTool>({PeerAddress("MORVANE_TOPO_UNREACHABLE")}, settings, listener);
  ASSERT_TRUE(result.IsOk()) << result.Text();
  EXPECT_EQ(Rows(listener),
            (std::vector<Row>{{" 1 ", kNoReply, "", ""}, {" 2 ", kNoReply, "", ""}}));
  EXPECT_EQ(listener.Output().Readout(kReadoutLoss, ""), "100 %");
  EXPECT_EQ(listener.Output().Readout(kReadoutLostCount, ""), "2");
}

TEST(IcmpToolsPeerTest, PingScanOfAnUnreachableAddressHasNoReply) {
  const std::string unreachable = PeerAddress("MORVANE_TOPO_UNREACHABLE");
  CRecordingListener listener;
  const CResult result =
      RunTool<CPingScanTool>({unreachable, unreachable}, Settings<CPingScanTool>(), listener);
  ASSERT_TRUE(result.IsOk()) << result.Text();
  EXPECT_EQ(Rows(listener), (std::vector<Row>{{" 1 ", unreachable, "", kNoReply, ""}}));
  EXPECT_EQ(listener.Output().Readout(kReadoutLoss, ""), "100 %");
}

// The router's "unreachable" at the first hop ends the trace there.
TEST(IcmpToolsPeerTest, TraceRouteEndsAtTheUnreachableAnswer) {
  CTraceRouteTool::Settings settings = Settings<CTraceRouteTool>();
  settings.maxHops = 4;
  CRecordingListener listener;
  const CResult result =
      RunTool<CTraceRouteTool>({PeerAddress("MORVANE_TOPO_UNREACHABLE")}, settings, listener);
  ASSERT_TRUE(result.IsOk()) << result.Text();
  const std::vector<Row> rows = Rows(listener);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], " 1 ");
  EXPECT_EQ(rows[0][1], PeerAddress("MORVANE_TOPO_ROUTER"));
  EXPECT_EQ(rows[0][2], "");
  EXPECT_EQ(rows[0][3].substr(rows[0][3].size() - 3), " ms");
}

// --- IPv6 -----------------------------------------------------------------------------

TEST(IcmpToolsPeerTest, Ipv6TraceListsTheRouterThenTheServer) {
  const std::string server = PeerAddress("MORVANE_TOPO6_SERVER");
  const CCliRun run =
      RunProgram(MORVANE_CLI, {"trace", "--delay", "0", "--timeout", "2", server});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string router = PeerAddress("MORVANE_TOPO6_ROUTER");
  const size_t first = run.out.find(" 1 \t" + router + "\t\t");
  const size_t second = run.out.find(" 2 \t" + server + "\t\t");
  EXPECT_NE(first, std::string::npos) << run.out;
  EXPECT_NE(second, std::string::npos) << run.out;
  EXPECT_LT(first, second);
  EXPECT_EQ(run.out.find(" 3 \t"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("원격 호스트 주소: " + server + "\n"), std::string::npos) << run.out;
}

// -4 and -6 choose the address of a name that has both; a name with only an IPv6 address
// goes there by itself.
TEST(IcmpToolsPeerTest, FamilyOptionsChooseTheAddressOfAName) {
  const std::string server6 = PeerAddress("MORVANE_TOPO6_SERVER");
  const struct {
    std::vector<std::string> args;
    std::string replier;
  } cases[] = {
      {{"-6", "dual.test"}, server6},
      {{"--ipv6", "dual.test"}, server6},
      {{"-4", "dual.test"}, "198.51.100.3"},
      {{"dual.test"}, "198.51.100.3"},
      {{"server6.test"}, server6},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"ping", "--num-pings", "1", "--delay", "1", "--timeout", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const CCliRun run = RunProgram(MORVANE_CLI, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" 1 \t" + c.replier + "\t\t"), std::string::npos) << run.out;
  }
}

TEST(IcmpToolsPeerTest, UnusableTargetsAreRefusedOnTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;  // the start of stderr
  } cases[] = {
      {{"ping", "-4", "-6", "dual.test"}, 2, "morvane-cli ping: -4 and -6 exclude each other"},
      {{"ping", "[2001:db8:2::1]"}, 1, "IPv6 주소는 대괄호 없이 입력하십시오: [2001:db8:2::1]"},
      {{"trace", "-6", "198.51.100.1"}, 1, "198.51.100.1는 IPv6 주소가 아닙니다."},
      {{"ping", "-4", "server6.test"}, 1, "원격 호스트 주소를 분해할 수 없습니다: server6.test"},
      {{"ping", "::ffff:198.51.100.1"}, 1, "IPv4 매핑 주소에는 ICMPv6를 보낼 수 없습니다."},
      {{"trace", "fe80::fe"}, 1, "링크 로컬 주소에는 인터페이스를 붙여야 합니다"},
      {{"pingscan", "2001:db8:3::1", "2001:db8:3::8"}, 1,
       "핑 검색은 IPv4 주소 범위만 검색합니다: 2001:db8:3::1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CCliRun run = RunProgram(MORVANE_CLI, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.substr(0, c.error.size()), c.error) << run.err;
  }
}

// The zone names the interface a link-local address is reached through.
TEST(IcmpToolsPeerTest, PingOfALinkLocalAddressWithItsZone) {
  const std::string link = PeerAddress("MORVANE_TOPO6_ROUTER_LINK");
  const CCliRun run =
      RunProgram(MORVANE_CLI, {"ping", "--num-pings", "1", "--delay", "1", "--timeout", "2", link});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" 1 \t" + link.substr(0, link.find('%')) + "\t\t"), std::string::npos)
      << run.out;
}

// Behind the router: a silent address whose hops after the router never answer, and an
// unreachable route that ends a trace and loses every ping.
TEST(IcmpToolsPeerTest, Ipv6SilentAndUnreachableAddresses) {
  const std::string router = PeerAddress("MORVANE_TOPO6_ROUTER");
  {
    CTraceRouteTool::Settings settings = Settings<CTraceRouteTool>();
    settings.timeout = 1;
    settings.maxHops = 3;
    CRecordingListener listener;
    ASSERT_TRUE(RunTool<CTraceRouteTool>({PeerAddress("MORVANE_TOPO6_SILENT")}, settings, listener)
                    .IsOk());
    const std::vector<Row> rows = Rows(listener);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], router);
    EXPECT_EQ(rows[1], (Row{" 2 ", "", kNoReply, ""}));
    EXPECT_EQ(rows[2], (Row{" 3 ", "", kNoReply, ""}));
  }
  {
    CTraceRouteTool::Settings settings = Settings<CTraceRouteTool>();
    CRecordingListener listener;
    ASSERT_TRUE(
        RunTool<CTraceRouteTool>({PeerAddress("MORVANE_TOPO6_UNREACHABLE")}, settings, listener)
            .IsOk());
    const std::vector<Row> rows = Rows(listener);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], router);
  }
  {
    CPingTool::Settings settings = Settings<CPingTool>();
    settings.numPings = 2;
    CRecordingListener listener;
    ASSERT_TRUE(
        RunTool<CPingTool>({PeerAddress("MORVANE_TOPO6_UNREACHABLE")}, settings, listener).IsOk());
    EXPECT_EQ(Rows(listener),
              (std::vector<Row>{{" 1 ", kNoReply, "", ""}, {" 2 ", kNoReply, "", ""}}));
    EXPECT_EQ(listener.Output().Readout(kReadoutLoss, ""), "100 %");
  }
}

}  // namespace
