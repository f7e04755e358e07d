#include "tools/icmp/IcmpRuns.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/StopSignal.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "net/HostNames.h"
#include "net/IcmpEcho.h"

namespace {

using Row = std::vector<std::string>;

const std::string kNoReply = "응답없음";
const std::string kUnknown = "알 수 없음";
constexpr uint32_t kForever = 600000;  // a pause only a stop can end in a test's lifetime

in_addr Address(const std::string& dotted) {
  in_addr address{};
  EXPECT_EQ(inet_pton(AF_INET, dotted.c_str(), &address), 1) << dotted;
  return address;
}

std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &address, text, sizeof text);
}

// A dotted quad or an IPv6 address.
CIpAddress IpOf(const std::string& text) {
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return CIpAddress(v6);
  return Address(text);
}

// One scripted answer of the fake echo service.
struct CAnswer {
  bool replied = false;
  std::string from;
  uint32_t ms = 0;
  uint8_t icmpType = 0;  // 0 echo reply, 3 unreachable, 11 time exceeded
  uint8_t icmpCode = 0;
};
CAnswer ReplyFrom(const std::string& from, uint32_t ms) { return {true, from, ms}; }
// A router's (or the destination's) error about the request, as the echo service hands it
// back: answered, with the sender's address and the ICMP type.
CAnswer UnreachableFrom(const std::string& from, uint32_t ms, uint8_t code = 1) {
  return {true, from, ms, 3, code};
}
CAnswer TimeExceededFrom(const std::string& from, uint32_t ms) { return {true, from, ms, 11, 0}; }
const CAnswer kLost{};

struct CSentEcho {
  std::string destination;
  uint16_t size;
  uint8_t ttl;
  std::vector<uint8_t> data;
  uint32_t timeoutMs;
};

// Answers from a script (no reply once it runs out) and records every request.
class CScriptedEcho final : public IIcmpEcho {
 public:
  std::deque<CAnswer> script;
  std::vector<CSentEcho> sent;
  bool openWorks = true;
  int opens = 0;
  std::vector<sa_family_t> openedFamilies;
  int closes = 0;
  std::function<void()> onSend;  // inside SendEcho, before it answers

  int Open(sa_family_t family) override {
    ++opens;
    openedFamilies.push_back(family);
    return openWorks ? 1 : 0;
  }
  int Close() override {
    ++closes;
    return 0;
  }
  int SendEcho(const CIpAddress& destination, const void* data, uint16_t size, uint8_t ttl,
               CEchoReply& reply, uint32_t timeoutMs) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    sent.push_back({AddressToText(destination), size, ttl, {bytes, bytes + size}, timeoutMs});
    if (onSend) onSend();
    if (script.empty()) return 0;
    const CAnswer answer = script.front();
    script.pop_front();
    if (!answer.replied) return 0;
    reply.address = IpOf(answer.from);
    reply.roundTripMs = answer.ms;
    reply.icmpType = answer.icmpType;
    reply.icmpCode = answer.icmpCode;
    return 1;
  }
  std::string OpenFailureText() const override { return "no ICMP socket: see ping_group_range"; }

  std::vector<unsigned> Ttls() const {
    std::vector<unsigned> ttls;
    for (const auto& echo : sent) ttls.push_back(echo.ttl);
    return ttls;
  }
  std::vector<std::string> Destinations() const {
    std::vector<std::string> destinations;
    for (const auto& echo : sent) destinations.push_back(echo.destination);
    return destinations;
  }
};

// Dotted quads resolve as they are, names from a table; every lookup is recorded.
class CFakeNames final : public IHostNames {
 public:
  std::map<std::string, std::string> addresses;   // name → dotted
  std::map<std::string, std::string> addresses6;  // name → IPv6 address
  std::map<std::string, std::string> names;       // dotted or IPv6 → name
  std::vector<std::string> resolved;
  std::vector<std::string> reversed;

  std::optional<CIpAddress> ResolveAddress(const std::string& host, EAddressFamily family,
                                           const CStopSignal* stop) override {
    if (family != EAddressFamily::kIPv6) {
      if (const auto address = Resolve(host, stop)) return *address;
      if (family == EAddressFamily::kIPv4) return std::nullopt;
    }
    const auto it = addresses6.find(host);
    if (it == addresses6.end()) return std::nullopt;
    return IpOf(it->second);
  }
  std::optional<std::string> NameOf6(const in6_addr& address, const CStopSignal*) override {
    const std::string text = AddressToText(CIpAddress(address));
    reversed.push_back(text);
    const auto it = names.find(text);
    if (it == names.end()) return std::nullopt;
    return it->second;
  }

  std::optional<in_addr> Resolve(const std::string& host, const CStopSignal*) override {
    resolved.push_back(host);
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
    const auto it = addresses.find(host);
    if (it == addresses.end()) return std::nullopt;
    return Address(it->second);
  }
  std::optional<std::string> NameOf(in_addr address, const CStopSignal*) override {
    reversed.push_back(Dotted(address));
    const auto it = names.find(Dotted(address));
    if (it == names.end()) return std::nullopt;
    return it->second;
  }
};

// Keeps what a run reports, and each request's five read-outs as one snapshot.
class CRecorder final : public CRecordingListener {
 public:
  std::vector<Row> rows;
  std::vector<CPingReadouts> readouts;
  std::function<void()> onRow;

  void OnRow(const Row& cells) override {
    CRecordingListener::OnRow(cells);
    rows.push_back(cells);
    if (onRow) onRow();
  }
  void OnReadout(const std::string& name, const std::string& text, EReadoutColor color) override {
    CRecordingListener::OnReadout(name, text, color);
    const auto value = [this](const char* readout) { return Output().Readout(readout, ""); };
    // The lost count comes last of the five.
    if (name != kReadoutLostCount) return;
    readouts.push_back({value(kReadoutMaximum), value(kReadoutMinimum), value(kReadoutAverage),
                        value(kReadoutLoss), text, color == EReadoutColor::kRed});
  }
  bool Untouched() const { return rows.empty() && readouts.empty() && Output().messages.empty(); }
};

using CPingSettings = CPingTool::Settings;
using CTraceSettings = CTraceRouteTool::Settings;
using CPingScanSettings = CPingScanTool::Settings;

// The runs with the fakes as their services.
CResult RunPing(const std::string& host, const CPingSettings& settings, IIcmpEcho& echo,
                IHostNames& names, const CStopSignal& stop, IRunListener& listener) {
  CIcmpServices services{echo, names};
  return CPingTool::Run({host}, settings, services, stop, listener);
}
CResult RunTraceRoute(const std::string& host, const CTraceSettings& settings, IIcmpEcho& echo,
                      IHostNames& names, const CStopSignal& stop, IRunListener& listener) {
  CIcmpServices services{echo, names};
  return CTraceRouteTool::Run({host}, settings, services, stop, listener);
}
CResult RunPingScan(const std::string& start, const std::string& end,
                    const CPingScanSettings& settings, IIcmpEcho& echo, IHostNames& names,
                    const CStopSignal& stop, IRunListener& listener) {
  CIcmpServices services{echo, names};
  return CPingScanTool::Run({start, end}, settings, services, stop, listener);
}

// Read-outs as comparable texts, the colour last.
std::vector<std::string> Texts(const CPingReadouts& r) {
  return {r.maximum, r.minimum, r.average, r.loss, r.lostCount, r.lossRed ? "red" : "green"};
}

// What a run is given and what it tells, fresh for every run.
struct CRunFakes {
  CScriptedEcho echo;
  CFakeNames names;
  CStopSignal stop;
  CRecorder recorder;
  CResult result;
};

class IcmpRunTest : public testing::Test, protected CRunFakes {
 protected:
  void Ping(const std::string& host, const CPingSettings& settings) {
    result = RunPing(host, settings, echo, names, stop, recorder);
  }
  void Trace(const std::string& host, const CTraceSettings& settings) {
    result = RunTraceRoute(host, settings, echo, names, stop, recorder);
  }
  void Scan(const std::string& start, const std::string& end, const CPingScanSettings& settings) {
    result = RunPingScan(start, end, settings, echo, names, stop, recorder);
  }
};

using PingRunTest = IcmpRunTest;
using TraceRunTest = IcmpRunTest;
using PingScanRunTest = IcmpRunTest;

CPingSettings PingSettings(uint32_t numPings) {
  CPingSettings settings = CToolTypes<CPingTool>::SettingsFrom({});
  settings.numPings = numPings;
  settings.delay = 1;
  return settings;
}
CTraceSettings TraceSettings(uint32_t maxHops) {
  CTraceSettings settings = CToolTypes<CTraceRouteTool>::SettingsFrom({});
  settings.maxHops = maxHops;
  settings.delay = 0;
  return settings;
}
CPingScanSettings ScanSettings() {
  CPingScanSettings settings = CToolTypes<CPingScanTool>::SettingsFrom({});
  settings.delay = 0;
  return settings;
}

// --- statistics -----------------------------------------------------------------------

TEST(PingStatisticsTest, ReadoutsUseIntegerArithmeticOverEveryRequestSent) {
  struct CCase {
    std::vector<std::optional<uint32_t>> answers;  // round-trip time, or nullopt when lost
    std::vector<std::string> expected;
  };
  const std::optional<uint32_t> lost;
  const CCase cases[] = {
      // The average divides by all five requests: 40 / 5.
      {{10, 10, lost, 10, 10}, {" 10 ms", " 10 ms", "  8 ms", "20 %", "1", "red"}},
      // Before a reply the maximum and minimum keep their starting values.
      {{lost, lost, lost}, {"  0 ms", "64000 ms", "  0 ms", "100 %", "3", "red"}},
      {{64, 8, 3}, {" 64 ms", "  3 ms", " 25 ms", " 0 %", "0", "green"}},
      // Truncating divisions: 1007 / 3 and 100 / 3.
      {{lost, 1000, 7}, {"1000 ms", "  7 ms", "335 ms", "33 %", "1", "red"}},
      {{0}, {"  0 ms", "  0 ms", "  0 ms", " 0 %", "0", "green"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.expected));
    CPingStatistics statistics;
    for (const auto& answer : c.answers) statistics.Add(answer.has_value(), answer.value_or(0));
    EXPECT_EQ(Texts(statistics.Readouts()), c.expected);
  }
}

TEST(PingStatisticsTest, ClearedReadoutsAreWhatNoRequestShows) {
  const std::vector<std::string> cleared{"0 ms", "0 ms", "0 ms", "0 %", "0", "green"};
  EXPECT_EQ(Texts(CPingStatistics::ClearedReadouts()), cleared);
  EXPECT_EQ(Texts(CPingStatistics().Readouts()), cleared);
}

TEST(IcmpColumnsTest, HeadingsComeFromTheStringTable) {
  const Row four{" # ", "IP 주소", "호스트 이름", "응답 시간"};
  EXPECT_EQ(CPingTool::Columns(), four);
  EXPECT_EQ(CTraceRouteTool::Columns(), four);
  Row five = four;
  five.push_back("응답 주소");
  EXPECT_EQ(CPingScanTool::Columns(), five);
}

// --- ping -----------------------------------------------------------------------------

TEST_F(PingRunTest, SendsEachRequestAsSetAndListsEveryReply) {
  names.addresses["echo.example"] = "192.0.2.10";
  echo.script = {ReplyFrom("192.0.2.10", 4), ReplyFrom("192.0.2.10", 12),
                 ReplyFrom("192.0.2.10", 8)};
  CPingSettings settings = PingSettings(3);
  settings.packetSize = 5;
  settings.timeout = 2;
  Ping("echo.example", settings);

  ASSERT_EQ(echo.sent.size(), 3u);
  for (const auto& sent : echo.sent) {
    EXPECT_EQ(sent.destination, "192.0.2.10");
    EXPECT_EQ(sent.size, 5);
    EXPECT_EQ(sent.ttl, 255);
    EXPECT_EQ(sent.data, std::vector<uint8_t>(5, 0xFF));
    EXPECT_EQ(sent.timeoutMs, 2000u);
  }
  // The cells are " %3d ms"; the read-outs below keep "%3d ms".
  EXPECT_EQ(recorder.rows, (std::vector<Row>{{" 1 ", "192.0.2.10", "", "   4 ms"},
                                             {" 2 ", "192.0.2.10", "", "  12 ms"},
                                             {" 3 ", "192.0.2.10", "", "   8 ms"}}));
  ASSERT_EQ(recorder.readouts.size(), 3u);
  EXPECT_EQ(Texts(recorder.readouts.back()),
            (std::vector<std::string>{" 12 ms", "  4 ms", "  8 ms", " 0 %", "0", "green"}));
  EXPECT_TRUE(names.reversed.empty());  // "NSLookup" off
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(echo.opens, 1);
  EXPECT_EQ(echo.closes, 1);
}

TEST_F(PingRunTest, ListsLostRequestsAndCountsThemInTheLoss) {
  echo.script = {ReplyFrom("192.0.2.10", 10), ReplyFrom("192.0.2.10", 10), kLost,
                 ReplyFrom("192.0.2.10", 10), ReplyFrom("192.0.2.10", 10)};
  Ping("192.0.2.10", PingSettings(5));

  ASSERT_EQ(recorder.rows.size(), 5u);
  EXPECT_EQ(recorder.rows[2], (Row{" 3 ", kNoReply, "", ""}));
  std::vector<std::string> losses;
  std::vector<bool> red;
  for (const auto& r : recorder.readouts) {
    losses.push_back(r.loss);
    red.push_back(r.lossRed);
  }
  EXPECT_EQ(losses, (std::vector<std::string>{" 0 %", " 0 %", "33 %", "25 %", "20 %"}));
  EXPECT_EQ(red, (std::vector<bool>{false, false, true, true, true}));
  EXPECT_EQ(recorder.readouts.back().average, "  8 ms");
}

// Only an echo reply answers a ping: a router's "unreachable" or "time exceeded" (or the
// destination's own "port unreachable") is a lost request, counted in the loss.
TEST(PingErrorAnswerTest, ErrorAnswersAreLostRequests) {
  const CAnswer cases[] = {UnreachableFrom("192.0.2.254", 0), UnreachableFrom("192.0.2.254", 0, 0),
                           TimeExceededFrom("192.0.2.254", 2), UnreachableFrom("192.0.2.10", 1, 3)};
  for (const CAnswer& error : cases) {
    SCOPED_TRACE(testing::Message() << error.from << " type " << int{error.icmpType} << " code "
                                    << int{error.icmpCode});
    CRunFakes f;
    f.echo.script = {ReplyFrom("192.0.2.10", 6), error, error, ReplyFrom("192.0.2.10", 8)};
    CPingSettings settings = PingSettings(4);
    settings.nsLookup = true;
    RunPing("192.0.2.10", settings, f.echo, f.names, f.stop, f.recorder);

    EXPECT_EQ(f.recorder.rows, (std::vector<Row>{{" 1 ", "192.0.2.10", kUnknown, "   6 ms"},
                                                 {" 2 ", kNoReply, "", ""},
                                                 {" 3 ", kNoReply, "", ""},
                                                 {" 4 ", "192.0.2.10", kUnknown, "   8 ms"}}));
    ASSERT_EQ(f.recorder.readouts.size(), 4u);
    EXPECT_EQ(Texts(f.recorder.readouts.back()),
              (std::vector<std::string>{"  8 ms", "  6 ms", "  3 ms", "50 %", "2", "red"}));
    // Only the echo reply's sender is looked up.
    EXPECT_EQ(f.names.reversed, std::vector<std::string>{"192.0.2.10"});
  }
}

TEST_F(PingRunTest, EveryRequestLost) {
  Ping("192.0.2.10", PingSettings(4));
  EXPECT_EQ(echo.sent.size(), 4u);
  EXPECT_EQ(recorder.rows, (std::vector<Row>{{" 1 ", kNoReply, "", ""},
                                             {" 2 ", kNoReply, "", ""},
                                             {" 3 ", kNoReply, "", ""},
                                             {" 4 ", kNoReply, "", ""}}));
  ASSERT_FALSE(recorder.readouts.empty());
  EXPECT_EQ(Texts(recorder.readouts.back()),
            (std::vector<std::string>{"  0 ms", "64000 ms", "  0 ms", "100 %", "4", "red"}));
}

TEST_F(PingRunTest, NoRequestsSendsNothing) {
  Ping("192.0.2.10", PingSettings(0));
  EXPECT_TRUE(echo.sent.empty());
  EXPECT_TRUE(recorder.Untouched());
}

TEST_F(PingRunTest, PacketSizeZeroSendsNoData) {
  CPingSettings settings = PingSettings(1);
  settings.packetSize = 0;
  Ping("192.0.2.10", settings);
  ASSERT_EQ(echo.sent.size(), 1u);
  EXPECT_EQ(echo.sent[0].size, 0);
  EXPECT_TRUE(echo.sent[0].data.empty());
}

TEST_F(PingRunTest, LooksUpTheFirstReplierOnceAndKeepsTheName) {
  struct CCase {
    std::optional<std::string> name;  // what the reverse lookup of 192.0.2.10 gives
    std::string shown;
  };
  for (const CCase& c : {CCase{"echo.example", "echo.example"}, CCase{std::nullopt, kUnknown}}) {
    SCOPED_TRACE(c.shown);
    CRunFakes f;
    if (c.name) f.names.names["192.0.2.10"] = *c.name;
    f.names.names["192.0.2.11"] = "other.example";
    f.echo.script = {kLost, ReplyFrom("192.0.2.10", 3), ReplyFrom("192.0.2.11", 4)};
    CPingSettings settings = PingSettings(3);
    settings.nsLookup = true;
    RunPing("192.0.2.10", settings, f.echo, f.names, f.stop, f.recorder);

    EXPECT_EQ(f.names.reversed, std::vector<std::string>{"192.0.2.10"});
    EXPECT_EQ(f.recorder.rows, (std::vector<Row>{{" 1 ", kNoReply, "", ""},
                                                 {" 2 ", "192.0.2.10", c.shown, "   3 ms"},
                                                 {" 3 ", "192.0.2.11", c.shown, "   4 ms"}}));
  }
}

TEST_F(PingRunTest, EndlessGoesOnUntilStopped) {
  CPingSettings settings = PingSettings(2);
  settings.endless = true;
  echo.onSend = [this] {
    if (echo.sent.size() == 7) stop.Stop();
  };
  Ping("192.0.2.10", settings);
  EXPECT_EQ(echo.sent.size(), 7u);
  // The request the stop cut short is neither counted nor listed.
  EXPECT_EQ(recorder.rows.size(), 6u);
  EXPECT_EQ(recorder.readouts.size(), 6u);
  EXPECT_EQ(recorder.rows.back()[0], " 6 ");
  EXPECT_EQ(echo.closes, 1);
}

// --- trace route ----------------------------------------------------------------------

TEST_F(TraceRunTest, GoesHopByHopUntilTheDestinationAnswers) {
  names.addresses["far.example"] = "203.0.113.9";
  echo.script = {ReplyFrom("198.51.100.1", 1), kLost, ReplyFrom("203.0.113.9", 23),
                 ReplyFrom("203.0.113.9", 5)};
  CTraceSettings settings = TraceSettings(30);
  settings.packetSize = 8;
  settings.timeout = 3;
  Trace("far.example", settings);

  EXPECT_EQ(echo.Ttls(), (std::vector<unsigned>{1, 2, 3}));
  for (const auto& sent : echo.sent) {
    EXPECT_EQ(sent.destination, "203.0.113.9");
    EXPECT_EQ(sent.data, std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(sent.timeoutMs, 3000u);
  }
  EXPECT_EQ(recorder.rows, (std::vector<Row>{{" 1 ", "198.51.100.1", "", "   1 ms"},
                                             {" 2 ", "", kNoReply, ""},
                                             {" 3 ", "203.0.113.9", "", "  23 ms"}}));
  EXPECT_TRUE(recorder.readouts.empty());
  EXPECT_EQ(echo.closes, 1);
}

// "Unreachable" ends the path wherever it comes from: that hop is listed with its sender,
// and nothing further is tried. "Time exceeded" is a router on the way and the trace goes on.
TEST(TraceUnreachableTest, UnreachableHopIsTheLast) {
  struct CCase {
    const char* name;
    std::vector<CAnswer> script;
    std::vector<Row> rows;
  };
  const CCase cases[] = {
      {"host unreachable from the second router",
       {TimeExceededFrom("198.51.100.1", 1), UnreachableFrom("198.51.100.2", 4),
        ReplyFrom("203.0.113.9", 5)},
       {{" 1 ", "198.51.100.1", "", "   1 ms"}, {" 2 ", "198.51.100.2", "", "   4 ms"}}},
      {"network unreachable from the first router",
       {UnreachableFrom("198.51.100.1", 0, 0), ReplyFrom("203.0.113.9", 5)},
       {{" 1 ", "198.51.100.1", "", "   0 ms"}}},
      {"after an unanswered hop",
       {TimeExceededFrom("198.51.100.1", 1), kLost, UnreachableFrom("198.51.100.3", 12, 13)},
       {{" 1 ", "198.51.100.1", "", "   1 ms"},
        {" 2 ", "", kNoReply, ""},
        {" 3 ", "198.51.100.3", "", "  12 ms"}}},
      {"time exceeded all the way",
       {TimeExceededFrom("198.51.100.1", 1), TimeExceededFrom("198.51.100.2", 2),
        ReplyFrom("203.0.113.9", 3)},
       {{" 1 ", "198.51.100.1", "", "   1 ms"},
        {" 2 ", "198.51.100.2", "", "   2 ms"},
        {" 3 ", "203.0.113.9", "", "   3 ms"}}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRunFakes f;
    f.echo.script = {c.script.begin(), c.script.end()};
    const CResult result =
        RunTraceRoute("203.0.113.9", TraceSettings(30), f.echo, f.names, f.stop, f.recorder);
    EXPECT_TRUE(result.IsOk());
    EXPECT_EQ(f.recorder.rows, c.rows);
    EXPECT_EQ(f.echo.sent.size(), c.rows.size());
    EXPECT_EQ(f.echo.closes, 1);
  }
}

TEST_F(TraceRunTest, WithoutAnswersTriesEveryHopUpTo255) {
  struct CCase {
    uint32_t maxHops;
    unsigned hopsTried;
  };
  // Above 255 the time to live has no room: the trace stops at 255 instead of wrapping.
  for (const CCase& c : {CCase{0, 0}, CCase{1, 1}, CCase{30, 30}, CCase{255, 255}, CCase{256, 255},
                         CCase{999, 255}}) {
    SCOPED_TRACE(c.maxHops);
    CRunFakes f;
    RunTraceRoute("203.0.113.9", TraceSettings(c.maxHops), f.echo, f.names, f.stop, f.recorder);

    std::vector<unsigned> ttls;
    std::vector<Row> rows;
    for (unsigned hop = 1; hop <= c.hopsTried; ++hop) {
      ttls.push_back(hop);
      rows.push_back({" " + std::to_string(hop) + " ", "", kNoReply, ""});
    }
    EXPECT_EQ(f.echo.Ttls(), ttls);
    EXPECT_EQ(f.recorder.rows, rows);
  }
}

TEST_F(TraceRunTest, LooksUpEveryAnsweringHop) {
  names.names["198.51.100.1"] = "gw.example";
  names.names["203.0.113.9"] = "far.example";
  echo.script = {ReplyFrom("198.51.100.1", 1), kLost, ReplyFrom("198.51.100.2", 2),
                 ReplyFrom("203.0.113.9", 3)};
  CTraceSettings settings = TraceSettings(30);
  settings.nsLookup = true;
  Trace("203.0.113.9", settings);

  EXPECT_EQ(names.reversed,
            (std::vector<std::string>{"198.51.100.1", "198.51.100.2", "203.0.113.9"}));
  EXPECT_EQ(recorder.rows, (std::vector<Row>{{" 1 ", "198.51.100.1", "gw.example", "   1 ms"},
                                             {" 2 ", "", kNoReply, ""},
                                             {" 3 ", "198.51.100.2", kUnknown, "   2 ms"},
                                             {" 4 ", "203.0.113.9", "far.example", "   3 ms"}}));
}

TEST_F(TraceRunTest, StoppedDuringAnEchoListsThatHopAndSendsNoMore) {
  echo.script = {ReplyFrom("198.51.100.1", 1)};
  echo.onSend = [this] {
    if (echo.sent.size() == 2) stop.Stop();
  };
  Trace("203.0.113.9", TraceSettings(30));
  EXPECT_EQ(echo.sent.size(), 2u);
  EXPECT_EQ(recorder.rows,
            (std::vector<Row>{{" 1 ", "198.51.100.1", "", "   1 ms"}, {" 2 ", "", kNoReply, ""}}));
}

// --- IPv6 -----------------------------------------------------------------------------

// Which address a host goes to, and the family of the socket opened for it.
TEST_F(PingRunTest, HostGoesToTheAddressOfTheFamilyAsked) {
  const struct {
    const char* host;
    bool ipv4, ipv6;
    const char* destination;  // "" when the run must fail with 144
  } cases[] = {
      {"2001:db8:0:0::0:1", false, false, "2001:db8::1"},  // typed: shown compressed
      {"dual.example", false, false, "192.0.2.10"},        // IPv4 first, as before
      {"dual.example", false, true, "2001:db8::10"},
      {"dual.example", true, false, "192.0.2.10"},
      {"v6only.example", false, false, "2001:db8::20"},  // no IPv4 address: IPv6
      {"v6only.example", true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.ipv4 ? " -4" : "") + (c.ipv6 ? " -6" : ""));
    CRunFakes fakes;
    fakes.names.addresses["dual.example"] = "192.0.2.10";
    fakes.names.addresses6["dual.example"] = "2001:db8::10";
    fakes.names.addresses6["v6only.example"] = "2001:db8::20";
    fakes.echo.script = {ReplyFrom(c.destination, 3)};
    CPingSettings settings = PingSettings(1);
    settings.ipv4 = c.ipv4;
    settings.ipv6 = c.ipv6;
    fakes.result = RunPing(c.host, settings, fakes.echo, fakes.names, fakes.stop, fakes.recorder);
    if (*c.destination == '\0') {
      EXPECT_EQ(fakes.result.Text(), std::string("원격 호스트 주소를 분해할 수 없습니다: ") + c.host);
      EXPECT_TRUE(fakes.echo.sent.empty());
      continue;
    }
    EXPECT_TRUE(fakes.result.IsOk());
    EXPECT_EQ(fakes.echo.Destinations(), std::vector<std::string>{c.destination});
    const bool v6 = std::string(c.destination).find(':') != std::string::npos;
    EXPECT_EQ(fakes.echo.openedFamilies,
              std::vector<sa_family_t>{static_cast<sa_family_t>(v6 ? AF_INET6 : AF_INET)});
    EXPECT_EQ(fakes.recorder.rows, (std::vector<Row>{{" 1 ", c.destination, "", "   3 ms"}}));
  }
}

TEST_F(PingRunTest, Ipv6RowsReadoutsAndReportAreThoseOfIpv4) {
  names.names["2001:db8::1"] = "v6.example";
  echo.script = {ReplyFrom("2001:db8::1", 5), kLost,
                 UnreachableFrom("2001:db8:ffff:ffff:ffff:ffff:ffff:fffe", 1, 0)};
  CPingSettings settings = PingSettings(3);
  settings.nsLookup = true;
  Ping("2001:db8::1", settings);
  EXPECT_EQ(recorder.rows, (std::vector<Row>{{" 1 ", "2001:db8::1", "v6.example", "   5 ms"},
                                             {" 2 ", kNoReply, "", ""},
                                             {" 3 ", kNoReply, "", ""}}));
  EXPECT_EQ(CPingTool::Report({"2001:db8::1"}, settings, recorder.Output()),
            "핑\r\n원격 호스트 주소: 2001:db8::1\r\n대기 시간: 10 \r\n지연: 1 \r\n"
            "패킷 크기: 32 \r\n최대:   5 ms\t최소:   5 ms\t평균:   1 ms\t손실: 66 %\t손상: 2\r\n\r\n"
            " # \tIP 주소\t호스트 이름\t응답 시간\t\r\n"
            " 1 \t2001:db8::1\tv6.example\t   5 ms\t\r\n"
            " 2 \t응답없음\t\t\t\r\n"
            " 3 \t응답없음\t\t\t\r\n");
}

TEST_F(TraceRunTest, Ipv6TraceListsEachHopAndEndsAtTheDestination) {
  names.addresses6["far.example"] = "2001:db8:3::1";
  echo.script = {TimeExceededFrom("2001:db8:1::fe", 1), kLost,
                 ReplyFrom("2001:db8:3::1", 3), ReplyFrom("2001:db8:3::1", 3)};
  Trace("far.example", TraceSettings(30));
  EXPECT_EQ(echo.Ttls(), (std::vector<unsigned>{1, 2, 3}));
  EXPECT_EQ(recorder.rows, (std::vector<Row>{{" 1 ", "2001:db8:1::fe", "", "   1 ms"},
                                             {" 2 ", "", kNoReply, ""},
                                             {" 3 ", "2001:db8:3::1", "", "   3 ms"}}));
}

// What a user may type that is no usable IPv6 target: a message that says why, nothing
// sent; and the same checks for ping and trace route.
TEST(IcmpHostCheckTest, UnusableAddressesAreRefusedWithTheReason) {
  const struct {
    const char* host;
    bool ipv4, ipv6;
    const char* message;  // "" when the host passes
  } cases[] = {
      {"2001:db8::1", false, false, ""},
      {"fe80::1%lo", false, false, ""},
      {"fe80::1%1", false, false, ""},  // lo by its number
      {"http://[2001:db8::1]/", false, false, "IPv6 주소는 대괄호 없이 입력하십시오: [2001:db8::1]"},
      {"[2001:db8::1]", false, false, "IPv6 주소는 대괄호 없이 입력하십시오: [2001:db8::1]"},
      {"::ffff:192.0.2.1", false, false,
       "IPv4 매핑 주소에는 ICMPv6를 보낼 수 없습니다. IPv4 주소 192.0.2.1를 입력하십시오."},
      {"fe80::1", false, false,
       "링크 로컬 주소에는 인터페이스를 붙여야 합니다(예: fe80::1%eth0): fe80::1"},
      {"2001:db8::1%lo", false, false,
       "영역 색인(%)은 링크 로컬 주소(fe80::/10)에만 붙일 수 있습니다: 2001:db8::1%lo"},
      {"fe80::1%no-such-if0", false, false, "그런 인터페이스가 없습니다: no-such-if0"},
      {"fe80::1%", false, false, "그런 인터페이스가 없습니다: "},
      {"2001:db8::1", true, false, "2001:db8::1는 IPv4 주소가 아닙니다."},
      {"192.0.2.1", false, true, "192.0.2.1는 IPv6 주소가 아닙니다."},
      {"192.0.2.1", true, false, ""},
      {"name.example", false, true, ""},
      {"not:an:address", false, false, ""},  // a name to the resolver, which fails with 144
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    CPingTool::Input ping{c.host};
    CPingSettings pingSettings = PingSettings(1);
    pingSettings.ipv4 = c.ipv4;
    pingSettings.ipv6 = c.ipv6;
    EXPECT_EQ(CPingTool::Check(ping, pingSettings).Text(), c.message);
    CTraceRouteTool::Input trace{c.host};
    CTraceSettings traceSettings = TraceSettings(30);
    traceSettings.ipv4 = c.ipv4;
    traceSettings.ipv6 = c.ipv6;
    EXPECT_EQ(CTraceRouteTool::Check(trace, traceSettings).Text(), c.message);
  }
}

TEST_F(PingRunTest, RefusedAddressTypedPastTheCheckSendsNothing) {
  Ping("[2001:db8::1]", PingSettings(2));
  EXPECT_EQ(result.Text(), "IPv6 주소는 대괄호 없이 입력하십시오: [2001:db8::1]");
  EXPECT_TRUE(echo.sent.empty());
  EXPECT_TRUE(names.resolved.empty());
}

TEST(PingScanCheckTest, Ipv6EndsOfTheRangeAreRefused) {
  for (const auto& [start, end, shown] :
       {std::tuple{"2001:db8::1", "", "2001:db8::1"},
        std::tuple{"192.0.2.1", "2001:db8::ff", "2001:db8::ff"}}) {
    CPingScanTool::Input input{start, end};
    EXPECT_EQ(CPingScanTool::Check(input, ScanSettings()).Text(),
              std::string("핑 검색은 IPv4 주소 범위만 검색합니다: ") + shown);
  }
}

// --- ping scan ------------------------------------------------------------------------

TEST_F(PingScanRunTest, ProbesEveryAddressInOrderAcrossTheNetworkBoundary) {
  Scan("192.168.1.250", "192.168.2.2", ScanSettings());
  const std::vector<std::string> expected{"192.168.1.250", "192.168.1.251", "192.168.1.252",
                                          "192.168.1.253", "192.168.1.254", "192.168.1.255",
                                          "192.168.2.0",   "192.168.2.1",   "192.168.2.2"};
  EXPECT_EQ(echo.Destinations(), expected);
  ASSERT_EQ(recorder.rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(recorder.rows[i],
              (Row{" " + std::to_string(i + 1) + " ", expected[i], "", kNoReply, ""}));
    EXPECT_EQ(echo.sent[i].ttl, 255);
  }
}

TEST_F(PingScanRunTest, RunsUpwardsFromTheLowerAddress) {
  struct CCase {
    std::string start, end;
    std::vector<std::string> resolved, probed;
  };
  const CCase cases[] = {
      {"192.0.2.12",
       "192.0.2.10",
       {"192.0.2.12", "192.0.2.10"},
       {"192.0.2.10", "192.0.2.11", "192.0.2.12"}},
      {"192.0.2.10", "192.0.2.10", {"192.0.2.10", "192.0.2.10"}, {"192.0.2.10"}},
      {"192.0.2.10", "", {"192.0.2.10"}, {"192.0.2.10"}},  // no end: the start alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start + " .. " + c.end);
    CRunFakes f;
    RunPingScan(c.start, c.end, ScanSettings(), f.echo, f.names, f.stop, f.recorder);
    EXPECT_EQ(f.names.resolved, c.resolved);
    EXPECT_EQ(f.echo.Destinations(), c.probed);
  }
}

TEST_F(PingScanRunTest, ShowsWhoRepliedAndNamesTheProbedAddress) {
  names.names["192.0.2.1"] = "one.example";
  names.names["198.51.100.7"] = "router.example";
  echo.script = {ReplyFrom("192.0.2.1", 5), kLost, ReplyFrom("198.51.100.7", 9)};
  CPingScanSettings settings = ScanSettings();
  settings.nsLookup = true;
  Scan("192.0.2.1", "192.0.2.3", settings);

  // A reply from another address counts as answered; column 4 shows who it was.
  EXPECT_EQ(recorder.rows,
            (std::vector<Row>{{" 1 ", "192.0.2.1", "one.example", "   5 ms", "192.0.2.1"},
                              {" 2 ", "192.0.2.2", kUnknown, kNoReply, ""},
                              {" 3 ", "192.0.2.3", kUnknown, "   9 ms", "198.51.100.7"}}));
  EXPECT_EQ(names.reversed, (std::vector<std::string>{"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
  ASSERT_EQ(recorder.readouts.size(), 3u);
  EXPECT_EQ(Texts(recorder.readouts.back()),
            (std::vector<std::string>{"  9 ms", "  5 ms", "  4 ms", "33 %", "1", "red"}));
}

// Only an echo reply answers a probe; the reply address column names its sender.
TEST_F(PingScanRunTest, ErrorAnswersAreNoReply) {
  echo.script = {UnreachableFrom("198.51.100.254", 0), ReplyFrom("198.51.100.7", 9),
                 TimeExceededFrom("198.51.100.254", 1), UnreachableFrom("192.0.2.4", 2, 3)};
  Scan("192.0.2.1", "192.0.2.4", ScanSettings());

  EXPECT_EQ(recorder.rows, (std::vector<Row>{{" 1 ", "192.0.2.1", "", kNoReply, ""},
                                             {" 2 ", "192.0.2.2", "", "   9 ms", "198.51.100.7"},
                                             {" 3 ", "192.0.2.3", "", kNoReply, ""},
                                             {" 4 ", "192.0.2.4", "", kNoReply, ""}}));
  ASSERT_EQ(recorder.readouts.size(), 4u);
  EXPECT_EQ(Texts(recorder.readouts.back()),
            (std::vector<std::string>{"  9 ms", "  9 ms", "  2 ms", "75 %", "3", "red"}));
}

// More than 65536 addresses: the run asks first; "no" ends it before any socket or request.
TEST(PingScanSizeTest, AsksBeforeAScanOfMoreThan65536Addresses) {
  struct CCase {
    const char* start;
    const char* end;
    std::optional<bool> answer;  // nullopt: no question is asked
    const char* count;           // in the question
    const char* lowest;          // the first address probed when the scan goes on
  };
  const CCase cases[] = {
      {"10.0.0.0", "10.0.255.255", std::nullopt, "", "10.0.0.0"},  // 65536 exactly
      {"10.0.0.0", "10.1.0.0", false, "65537", ""},
      {"10.1.0.0", "10.0.0.0", true, "65537", "10.0.0.0"},
      {"127.0.0.1", "127.255.255.254", false, "16777214", ""},
      {"255.255.255.255", "0.0.0.0", true, "4294967296", "0.0.0.0"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
    CRunFakes f;
    f.recorder.SetAnswer(c.answer.value_or(false));
    // A scan that goes on is stopped during its first request.
    f.echo.onSend = [&f] { f.stop.Stop(); };
    const CResult result =
        RunPingScan(c.start, c.end, ScanSettings(), f.echo, f.names, f.stop, f.recorder);

    std::vector<std::string> asked;
    if (c.answer) {
      asked.push_back(std::string(c.count) + "개의 주소를 검색합니다. 계속하시겠습니까?");
    }
    EXPECT_EQ(f.recorder.Output().messages, asked);
    EXPECT_EQ(result.status, EStatus::kStopped);
    if (c.answer == false) {
      EXPECT_EQ(f.echo.opens, 0);
      EXPECT_TRUE(f.echo.sent.empty());
      EXPECT_TRUE(f.recorder.rows.empty());
      EXPECT_TRUE(f.recorder.readouts.empty());
    } else {
      EXPECT_EQ(f.echo.Destinations(), std::vector<std::string>{c.lowest});
    }
  }
}

TEST_F(PingScanRunTest, UnresolvableStartOrEndIsTold) {
  struct CCase {
    std::string start, end;
    unsigned message;
  };
  for (const CCase& c :
       {CCase{"nowhere.example", "192.0.2.1", 119}, CCase{"192.0.2.1", "nowhere.example", 120}}) {
    SCOPED_TRACE(c.message);
    CRunFakes f;
    const CResult failure =
        RunPingScan(c.start, c.end, ScanSettings(), f.echo, f.names, f.stop, f.recorder);
    EXPECT_TRUE(failure.IsFailed());
    EXPECT_EQ(failure.Text(), LoadString(c.message));
    EXPECT_EQ(f.echo.opens, 0);
    EXPECT_TRUE(f.echo.sent.empty());
    EXPECT_TRUE(f.recorder.rows.empty());
  }
}

TEST_F(PingScanRunTest, StoppedDuringAnEchoListsNothingMore) {
  echo.onSend = [this] {
    if (echo.sent.size() == 2) stop.Stop();
  };
  Scan("192.0.2.1", "192.0.2.9", ScanSettings());
  EXPECT_EQ(echo.sent.size(), 2u);
  EXPECT_EQ(recorder.rows.size(), 1u);
}

// --- what the three runs share ----------------------------------------------------------

struct CToolRun {
  const char* tool;
  std::function<CResult(CRunFakes&)> run;
};

CToolRun PingRun(std::string host, uint32_t delay = 1) {
  return {"ping", [host, delay](CRunFakes& f) {
            CPingSettings settings = PingSettings(2);
            settings.delay = delay;
            return RunPing(host, settings, f.echo, f.names, f.stop, f.recorder);
          }};
}
CToolRun TraceRun(std::string host, uint32_t delay = 0) {
  return {"trace", [host, delay](CRunFakes& f) {
            CTraceSettings settings = TraceSettings(2);
            settings.delay = delay;
            return RunTraceRoute(host, settings, f.echo, f.names, f.stop, f.recorder);
          }};
}
CToolRun ScanRun(std::string start, uint32_t delay = 0) {
  return {"pingscan", [start, delay](CRunFakes& f) {
            CPingScanSettings settings = ScanSettings();
            settings.delay = delay;
            return RunPingScan(start, "192.0.2.11", settings, f.echo, f.names, f.stop, f.recorder);
          }};
}

TEST(IcmpRunSharedTest, UnresolvableHostIsToldWithTheHost) {
  const std::string expected = "원격 호스트 주소를 분해할 수 없습니다: nowhere.example";
  for (const CToolRun& tool : {PingRun("nowhere.example"), TraceRun("nowhere.example")}) {
    SCOPED_TRACE(tool.tool);
    CRunFakes f;
    const CResult result = tool.run(f);
    EXPECT_TRUE(result.IsFailed());
    EXPECT_EQ(result.Text(), expected);
    EXPECT_EQ(f.echo.opens, 0);
    EXPECT_TRUE(f.echo.sent.empty());
    EXPECT_TRUE(f.recorder.rows.empty());
  }
}

TEST(IcmpRunSharedTest, FailedOpenTellsTheReasonAndSendsNothing) {
  for (const CToolRun& tool :
       {PingRun("192.0.2.10"), TraceRun("192.0.2.10"), ScanRun("192.0.2.10")}) {
    SCOPED_TRACE(tool.tool);
    CRunFakes f;
    f.echo.openWorks = false;
    const CResult result = tool.run(f);
    EXPECT_TRUE(result.IsFailed());
    EXPECT_EQ(result.Text(), f.echo.OpenFailureText());
    EXPECT_TRUE(f.echo.sent.empty());
    EXPECT_TRUE(f.recorder.rows.empty());
    EXPECT_TRUE(f.recorder.readouts.empty());
  }
}

TEST(IcmpRunSharedTest, StopBeforeTheRunSendsNothing) {
  for (const CToolRun& tool :
       {PingRun("192.0.2.10"), TraceRun("192.0.2.10"), ScanRun("192.0.2.10")}) {
    SCOPED_TRACE(tool.tool);
    CRunFakes f;
    f.stop.Stop();
    tool.run(f);
    EXPECT_TRUE(f.echo.sent.empty());
    EXPECT_TRUE(f.recorder.Untouched());
  }
}

TEST(IcmpRunSharedTest, StopEndsThePauseAfterARequest) {
  // Pauses far longer than the test may take: only a stop that ends them lets it finish.
  for (const CToolRun& tool : {PingRun("192.0.2.10", kForever), TraceRun("192.0.2.10", kForever),
                               ScanRun("192.0.2.10", kForever)}) {
    SCOPED_TRACE(tool.tool);
    CRunFakes f;
    std::promise<void> listed;
    f.recorder.onRow = [&] {
      if (f.recorder.rows.size() == 1) listed.set_value();
    };
    std::thread stopper([&f, rowListed = listed.get_future()] {
      rowListed.wait();
      f.stop.Stop();
    });
    tool.run(f);
    stopper.join();
    EXPECT_EQ(f.echo.sent.size(), 1u);
    EXPECT_EQ(f.recorder.rows.size(), 1u);
  }
}

TEST(IcmpRunSharedTest, BusyToolRefusesASecondRunButNotOtherTools) {
  const CToolRun tools[] = {PingRun("192.0.2.10"), TraceRun("192.0.2.10"), ScanRun("192.0.2.10")};
  for (const CToolRun& busyTool : tools) {
    SCOPED_TRACE(busyTool.tool);
    // The first run waits inside its first echo until released.
    CRunFakes blocked;
    std::promise<void> entered;
    std::once_flag enteredOnce;
    auto signalEntered = [&] { std::call_once(enteredOnce, [&] { entered.set_value(); }); };
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    blocked.echo.onSend = [&] {
      signalEntered();
      released.wait();
    };
    std::thread first([&] {
      busyTool.run(blocked);
      signalEntered();  // a run that never sent must not leave the test waiting
    });
    entered.get_future().wait();

    CRunFakes refused;
    busyTool.run(refused);
    EXPECT_EQ(refused.echo.opens, 0);
    EXPECT_TRUE(refused.names.resolved.empty());
    EXPECT_TRUE(refused.recorder.Untouched());

    for (const CToolRun& other : tools) {
      if (&other == &busyTool) continue;
      CRunFakes meanwhile;
      other.run(meanwhile);
      EXPECT_FALSE(meanwhile.echo.sent.empty()) << other.tool << " was refused";
    }

    release.set_value();
    first.join();
    EXPECT_FALSE(blocked.echo.sent.empty());

    CRunFakes after;
    busyTool.run(after);
    EXPECT_FALSE(after.echo.sent.empty()) << "the flag was not given back";
  }
}

// --- reports --------------------------------------------------------------------------

TEST_F(PingRunTest, ReportIsByteForByte) {
  names.addresses["echo.example"] = "192.0.2.10";
  echo.script = {ReplyFrom("192.0.2.10", 10), kLost};
  Ping("echo.example", PingSettings(2));
  ASSERT_FALSE(recorder.readouts.empty());

  const std::string report =
      CPingTool::Report({"echo.example"}, PingSettings(2), recorder.Output());
  EXPECT_EQ(report,
            "핑\r\n"
            "원격 호스트 주소: echo.example\r\n"
            "대기 시간: 10 \r\n"
            "지연: 1 \r\n"
            "패킷 크기: 32 \r\n"
            "최대:  10 ms\t최소:  10 ms\t평균:   5 ms\t손실: 50 %\t손상: 1\r\n"
            "\r\n"
            " # \tIP 주소\t호스트 이름\t응답 시간\t\r\n"
            " 1 \t192.0.2.10\t\t  10 ms\t\r\n"
            " 2 \t응답없음\t\t\t\r\n");
}

TEST_F(TraceRunTest, ReportIsByteForByte) {
  echo.script = {kLost, ReplyFrom("203.0.113.9", 120)};
  CTraceSettings settings = TraceSettings(30);  // the page's defaults but for the delay
  Trace("203.0.113.9", settings);

  const std::string report = CTraceRouteTool::Report({"203.0.113.9"}, settings, recorder.Output());
  EXPECT_EQ(report,
            "경로 추적\r\n"
            "원격 호스트 주소: 203.0.113.9\r\n"
            "대기 시간: 10 \r\n"
            "지연: 0 \r\n"
            "패킷 크기: 32 \r\n"
            "최대 노드(홉): 30 \r\n"
            " # \tIP 주소\t호스트 이름\t응답 시간\t\r\n"
            " 1 \t\t응답없음\t\t\r\n"
            " 2 \t203.0.113.9\t\t 120 ms\t\r\n");
}

TEST_F(PingScanRunTest, ReportIsByteForByte) {
  echo.script = {ReplyFrom("192.0.2.1", 7), kLost};
  CPingScanSettings settings = ScanSettings();
  settings.packetSize = 64;
  Scan("192.0.2.2", "192.0.2.1", settings);

  const std::string report =
      CPingScanTool::Report({"192.0.2.2", "192.0.2.1"}, settings, recorder.Output());
  EXPECT_EQ(report,
            "핑 검색\r\n"
            "호스트 주소(시작): 192.0.2.2\r\n"
            "호스트 주소(끝): 192.0.2.1\r\n"
            "대기 시간: 10 \r\n"
            "지연: 0 \r\n"
            "패킷 크기: 64 \r\n"
            "최대:   7 ms\t최소:   7 ms\t평균:   3 ms\t손실: 50 %\t손상: 1\r\n"
            "\r\n"
            " # \tIP 주소\t호스트 이름\t응답 시간\t응답 주소\t\r\n"
            " 1 \t192.0.2.1\t\t   7 ms\t192.0.2.1\t\r\n"
            " 2 \t192.0.2.2\t\t응답없음\t\t\r\n");
}

// Answers by destination, so the order requests go out in does not matter: the last octet
// divisible by 3 replies after that many ms, the others stay silent. Safe from any thread.
class CAddressEcho final : public IIcmpEcho {
 public:
  explicit CAddressEcho(std::atomic<int>& opened) : m_opened(opened) {}
  int Open(sa_family_t) override {
    ++m_opened;
    return 1;
  }
  int Close() override { return 0; }
  int SendEcho(const CIpAddress& destination, const void*, uint16_t, uint8_t, CEchoReply& reply,
               uint32_t) override {
    const uint32_t last = ntohl(destination.v4.s_addr) & 0xFF;
    if (last % 3 != 0) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(last % 5));
    reply.address = destination;
    reply.roundTripMs = last;
    reply.icmpType = 0;
    return 1;
  }
  std::string OpenFailureText() const override { return {}; }

 private:
  std::atomic<int>& m_opened;
};

TEST(PingScanParallelTest, ProbesInParallelListAndReportExactlyAsOneAtATime) {
  std::vector<std::string> reports;
  std::vector<std::vector<std::string>> readouts;
  for (const uint32_t parallel : {1u, 16u}) {
    SCOPED_TRACE(parallel);
    std::atomic<int> opened{0};
    CAddressEcho echo(opened);
    CFakeNames names;
    names.names = {{"192.0.2.3", "three.test"}};
    CStopSignal stop;
    CRecorder recorder;
    CIcmpServices services{echo, names, [&opened]() -> std::unique_ptr<IIcmpEcho> {
                             return std::make_unique<CAddressEcho>(opened);
                           }};
    CPingScanSettings settings = ScanSettings();
    settings.parallelProbes = parallel;
    settings.nsLookup = false;
    EXPECT_TRUE(CPingScanTool::Run({"192.0.2.0", "192.0.2.99"}, settings, services, stop, recorder)
                    .IsOk());
    EXPECT_EQ(opened.load(), static_cast<int>(parallel));  // one echo socket per probe in flight
    ASSERT_EQ(recorder.rows.size(), 100u);
    reports.push_back(
        CPingScanTool::Report({"192.0.2.0", "192.0.2.99"}, settings, recorder.Output()));
    std::vector<std::string> seen;
    for (const CPingReadouts& r : recorder.readouts) {
      for (const std::string& text : Texts(r)) seen.push_back(text);
    }
    readouts.push_back(seen);
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(readouts[0], readouts[1]);  // the read-outs step through the same values
}

}  // namespace
