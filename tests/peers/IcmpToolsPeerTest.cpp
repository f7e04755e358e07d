// Ping, trace route and ping scan with the system's echo service on the routed test network
// of run-isolated --topology, where the router answers "host unreachable" for
// 203.0.113.128/25.
//
// The router sends its unreachable answers through the kernel's limit of unroutable packets:
// a burst of 5 per sender, then one a second. The tests below use 4 of them together (ping
// 2, scan 1, trace 1), in this order, so each gets its answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
