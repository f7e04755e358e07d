// The time client and the time synchronisation tool: the 1900/1970 arithmetic, the reply
// checks, the difference rule and its texts, the exchange with fixture servers and the run
// against a clock of the test's (the real clock is never set).

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FixtureServer.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "net/TimeClient.h"
#include "tools/time/TimeSync.h"

namespace {

using namespace std::chrono_literals;
using Step = CFixtureStep;

constexpr const char* kLoopback = "127.0.0.1";
// 2019-09-11 23:28:00 UTC: the Time protocol's E1 24 01 80.
constexpr uint32_t kExampleSeconds1900 = 0xE1240180;
constexpr int64_t kExampleSeconds1970 = 1568244480;

std::string Be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// An SNTP reply: first byte (leap, version, mode), stratum, receive and transmit timestamps.
std::string SntpReply(uint8_t first, uint8_t stratum, uint32_t receiveSeconds,
                      uint32_t receiveFraction, uint32_t transmitSeconds,
                      uint32_t transmitFraction) {
  std::string reply(32, '\0');
  reply[0] = static_cast<char>(first);
  reply[1] = static_cast<char>(stratum);
  reply += Be32(receiveSeconds) + Be32(receiveFraction);
  reply += Be32(transmitSeconds) + Be32(transmitFraction);
  return reply;
}
constexpr uint8_t kServerV1 = 0x0C;  // leap 0, version 1, mode 4 (server), as chronyd answers

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A clock of the test's: stands still at `now` unless set.
class CFakeClock final : public ISystemClock {
 public:
  explicit CFakeClock(int64_t nowMicroseconds) : m_now(nowMicroseconds) {}
  int64_t NowMicroseconds() const override { return m_now; }
  int Set(int64_t seconds1970, uint16_t milliseconds) override {
    m_sets.push_back({seconds1970, milliseconds});
    if (m_refuse) return EPERM;
    m_now = seconds1970 * 1000000 + int64_t{milliseconds} * 1000;
    return 0;
  }
  struct CSet {
    int64_t seconds;
    uint16_t milliseconds;
    bool operator==(const CSet&) const = default;
  };
  std::atomic<int64_t> m_now;
  std::vector<CSet> m_sets;
  bool m_refuse = false;
};

// Local time is shown in the zone TZ names; each test that reads it picks one.
class CZone {
 public:
  explicit CZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~CZone() {
    if (m_old) {
      setenv("TZ", m_old->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  CZone(const CZone&) = delete;
  CZone& operator=(const CZone&) = delete;

 private:
  std::optional<std::string> m_old;
};

TEST(TimeClientTest, SecondsSince1900To1970WrapAt32Bits) {
  const struct {
    uint32_t seconds1900;
    uint32_t seconds1970;
  } cases[] = {
      {kExampleSeconds1900, kExampleSeconds1970},
      {2208988800u, 0},            // 1970-01-01 00:00:00
      {2208988799u, 0xFFFFFFFFu},  // a second before 1970 wraps to the end of the range
      {0, 2085978496u},            // NTP era 1 begins: 2036-02-07 06:28:16
      {0xFFFFFFFFu, 2085978495u},  // the last second of era 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Seconds1970(c.seconds1900), c.seconds1970) << c.seconds1900;
  }
}

TEST(TimeClientTest, FractionToMillisecondsTruncates) {
  const struct {
    uint32_t fraction;
    uint16_t milliseconds;
  } cases[] = {
      {0, 0},
      {0x80000000u, 500},
      {0xFFFFFFFFu, 999},  // never rounds up to a whole second
      {0x40000000u, 250},
      {4294967u, 0},  // just under 1 ms
      {4294968u, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FractionToMilliseconds(c.fraction), c.milliseconds);
}

TEST(TimeClientTest, RequestIsVersion1ClientAndZeros) {
  EXPECT_EQ(SntpRequest(), "\x0B" + std::string(47, '\0'));
}

TEST(TimeClientTest, ParsesTheTimestampsOfAReply) {
  const std::string bytes = SntpReply(0xE4, 3, 11, 22, kExampleSeconds1900, 0x80000000u);
  const std::optional<CSntpReply> reply = ParseSntpReply(Bytes(bytes));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->leap, 3);
  EXPECT_EQ(reply->version, 4);
  EXPECT_EQ(reply->mode, 4);
  EXPECT_EQ(reply->stratum, 3);
  EXPECT_EQ(reply->receive.seconds, 11u);
  EXPECT_EQ(reply->receive.fraction, 22u);
  EXPECT_EQ(reply->transmit.seconds, kExampleSeconds1900);
  EXPECT_EQ(reply->transmit.fraction, 0x80000000u);
}

TEST(TimeClientTest, RepliesShorterThanTheProtocolAreRefused) {
  const std::string sntp = SntpReply(kServerV1, 8, 1, 1, kExampleSeconds1900, 0);
  EXPECT_FALSE(ParseSntpReply(Bytes(sntp.substr(0, 47))));
  EXPECT_FALSE(ParseSntpReply({}));
  EXPECT_TRUE(ParseSntpReply(Bytes(sntp + "extension")));  // longer is fine

  EXPECT_FALSE(ParseTimeReply(Bytes("\xE1\x24\x01")));
  EXPECT_FALSE(ParseTimeReply({}));
  EXPECT_EQ(ParseTimeReply(Bytes("\xE1\x24\x01\x80")), kExampleSeconds1900);
}

TEST(TimeClientTest, OnlyRepliesAnNtpClientTrustsAreUsed) {
  const struct {
    const char* what;
    uint8_t first;
    uint8_t stratum;
    uint32_t transmitSeconds;
    uint32_t transmitFraction;
    const char* problem;
  } cases[] = {
      {"server, version 1", kServerV1, 8, kExampleSeconds1900, 0, ""},
      {"server, version 4", 0x24, 2, kExampleSeconds1900, 0, ""},
      {"stratum 15", 0x24, 15, kExampleSeconds1900, 0, ""},
      {"broadcast", 0x25, 2, kExampleSeconds1900, 0, ""},
      {"leap second ahead", 0x64, 2, kExampleSeconds1900, 0, ""},
      {"only a fraction", kServerV1, 8, 0, 1, ""},
      {"our own request echoed", 0x0B, 8, kExampleSeconds1900, 0,
       "it is not a server's reply (mode 3)"},
      {"symmetric active", 0x21, 2, kExampleSeconds1900, 0, "it is not a server's reply (mode 1)"},
      {"version 0", 0x04, 2, kExampleSeconds1900, 0, "NTP version 0 is not one of 1 to 4"},
      {"version 7", 0x3C, 2, kExampleSeconds1900, 0, "NTP version 7 is not one of 1 to 4"},
      {"kiss-o'-death", kServerV1, 0, kExampleSeconds1900, 0,
       "the server sent a kiss-o'-death (stratum 0), asking not to be queried"},
      {"stratum 16", 0x24, 16, kExampleSeconds1900, 0,
       "stratum 16: the server's clock is not synchronised"},
      {"unsynchronised", 0xCC, 8, kExampleSeconds1900, 0,
       "its leap indicator says the server's clock is not synchronised"},
      {"no transmit time", kServerV1, 8, 0, 0, "it carries no transmit time"},
  };
  for (const auto& c : cases) {
    const std::string bytes =
        SntpReply(c.first, c.stratum, 1, 0, c.transmitSeconds, c.transmitFraction);
    const std::optional<CSntpReply> reply = ParseSntpReply(Bytes(bytes));
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(SntpReplyProblem(*reply), c.problem) << c.what;
  }
}

// The four timestamps of one exchange must be able to be true together.
TEST(TimeClientTest, ExchangesWhoseTimesCannotBeTrueAreRefused) {
  const struct {
    const char* what;
    int64_t t1, t2, t3, t4;  // microseconds
    const char* problem;
  } cases[] = {
      {"8 ms on the wire", 0, 1500000, 1502000, 10000, ""},
      {"stamps a microsecond apart", 0, 5, 5, 4, ""},
      {"sent before it arrived", 0, 1502000, 1500000, 10000,
       "it says it was sent before the request arrived"},
      {"garbage receive time", 0, 3, 144416890267000, 10000,
       "its times give a negative round-trip delay (-144416890256 ms)"},
  };
  for (const auto& c : cases) {
    CServerTime time;
    time.hasExchange = true;
    time.t1 = c.t1;
    time.t2 = c.t2;
    time.t3 = c.t3;
    time.t4 = c.t4;
    EXPECT_EQ(SntpExchangeProblem(time), c.problem) << c.what;
  }
}

TEST(TimeClientTest, OffsetAndDelayAsNtpClientsComputeThem) {
  // Sent at 0, received by the server at 1500 ms (its clock), answered at 1502 ms, back at
  // 10 ms: 8 ms on the wire, the server 1496 ms ahead.
  CServerTime time;
  time.t1 = 0;
  time.t2 = 1500000;
  time.t3 = 1502000;
  time.t4 = 10000;
  const COffsetDelay result = OffsetAndDelay(time);
  EXPECT_DOUBLE_EQ(result.offsetMs, 1496.0);
  EXPECT_DOUBLE_EQ(result.delayMs, 8.0);
  // The report counts as its difference line does: the local clock minus the server's.
  EXPECT_EQ(FormatOffsetAndDelay(result),
            "SNTP 오프셋(시스템 - 시간 서버): -1496.000 ms, 왕복 지연: 8.000 ms");
  EXPECT_EQ(FormatOffsetAndDelay({-0.25, 0.0625}),
            "SNTP 오프셋(시스템 - 시간 서버): +0.250 ms, 왕복 지연: 0.062 ms");
  EXPECT_EQ(FormatOffsetAndDelay({0.0, 0.0}),
            "SNTP 오프셋(시스템 - 시간 서버): +0.000 ms, 왕복 지연: 0.000 ms");
}

TEST(TimeSyncTest, LocalTimeFollowsTheZone) {
  {
    const CZone zone("UTC0");
    EXPECT_EQ(FormatLocalTime(kExampleSeconds1970), "09/11/2019 23:28:00");
  }
  {
    const CZone zone("KST-9");
    EXPECT_EQ(FormatLocalTime(kExampleSeconds1970), "09/12/2019 08:28:00");
    EXPECT_EQ(FormatLocalTime(Seconds1970(0)), "02/07/2036 15:28:16");  // era 1
  }
}

TEST(TimeSyncTest, DifferenceAddsHalfASecondAndTruncatesTowardZero) {
  const int64_t server = kExampleSeconds1970;
  CServerTime sntp;  // known to the millisecond
  sntp.seconds1970 = static_cast<uint32_t>(server);
  sntp.milliseconds = 250;
  sntp.hasMilliseconds = true;
  CServerTime time;  // whole seconds (Time protocol)
  time.seconds1970 = static_cast<uint32_t>(server);
  const auto at = [&](int64_t milliseconds) { return (server * 1000 + milliseconds) * 1000; };
  const struct {
    const CServerTime* reply;
    int64_t localMs;  // after the server's whole second
    int64_t seconds;
  } cases[] = {
      {&sntp, 250, 0},    {&sntp, 749, 0},    {&sntp, 750, 1},
      {&sntp, -350, 0},  // the server 0.6 s ahead: -0.1 s truncates to 0
      {&sntp, -1249, 0},  {&sntp, -1250, -1}, {&sntp, 3250, 3},
      {&time, 0, 0},      {&time, 999, 0},  // the local clock is cut to the server's seconds
      {&time, -1, 0},                       // a whole second ahead: -0.5 s truncates to 0
      {&time, -1001, -1}, {&time, 1000, 1},   {&time, -86400000, -86399},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DifferenceSeconds(at(c.localMs), *c.reply), c.seconds)
        << c.localMs << (c.reply == &sntp ? " sntp" : " time");
  }
}

TEST(TimeSyncTest, DifferenceTextAndColour) {
  const struct {
    int64_t seconds;
    const char* text;
    EReadoutColor color;
  } cases[] = {
      {0, "00:00:00", EReadoutColor::kGreen},
      {1, "00:00:01", EReadoutColor::kRed},
      {-1, "-00:00:01", EReadoutColor::kRed},  // the server is ahead
      {3723, "01:02:03", EReadoutColor::kRed},
      {86399, "23:59:59", EReadoutColor::kRed},
      {86400, "1 days 00:00:00", EReadoutColor::kRed},
      {-90061, "-1 days 01:01:01", EReadoutColor::kRed},
      {400 * 86400 + 59, "400 days 00:00:59", EReadoutColor::kRed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDifference(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(DifferenceColor(c.seconds), c.color) << c.seconds;
  }
}

// GetTime against a fixture server of `type` playing `script`.
struct CExchange {
  EStatus status = EStatus::kFailed;
  CServerTime time;
  std::vector<std::string> received;
};
CExchange Exchange(ETimeProtocol protocol, CFixtureServer::Script script,
                   const ISystemClock& clock = CSystemClock()) {
  const int type = protocol == ETimeProtocol::kTimeTcp ? SOCK_STREAM : SOCK_DGRAM;
  CFixtureServer server(kLoopback, 0, type, std::move(script));
  CStopSignal stop;
  CTimeSocket socket(stop, protocol, clock, server.Port());
  CExchange exchange;
  exchange.status = socket.GetTime(kLoopback, exchange.time);
  server.WaitForServed(1, 2s);
  exchange.received = server.Received();
  return exchange;
}

TEST(TimeClientTest, TimeProtocolOverUdpAndTcp) {
  const std::string reply = "\xE1\x24\x01\x80";
  {
    const CExchange udp = Exchange(ETimeProtocol::kTimeUdp, {Step::Expect(""), Step::Send(reply)});
    ASSERT_EQ(udp.status, EStatus::kOk);
    EXPECT_EQ(udp.received, std::vector<std::string>{""});  // one empty datagram
    EXPECT_EQ(udp.time.seconds1970, kExampleSeconds1970);
    EXPECT_EQ(udp.time.milliseconds, 0);
    EXPECT_FALSE(udp.time.hasMilliseconds);
    EXPECT_FALSE(udp.time.hasExchange);
  }
  {
    // The four bytes in two pieces; nothing is sent.
    const CExchange tcp =
        Exchange(ETimeProtocol::kTimeTcp,
                 {Step::Send(reply.substr(0, 3)), Step::Stall(50ms), Step::Send(reply.substr(3))});
    ASSERT_EQ(tcp.status, EStatus::kOk);
    EXPECT_EQ(tcp.received, std::vector<std::string>{""});
    EXPECT_EQ(tcp.time.seconds1970, kExampleSeconds1970);
  }
}

TEST(TimeClientTest, SntpFractionsInMilliseconds) {
  const CFakeClock clock(1000);
  for (const auto& [fraction, milliseconds] :
       {std::pair<uint32_t, uint16_t>{0x80000000u, 500}, {0xFFFFFFFFu, 999}}) {
    const CExchange sntp =
        Exchange(ETimeProtocol::kSntp,
                 {Step::Expect(""), Step::Send(SntpReply(kServerV1, 8, kExampleSeconds1900,
                                                         fraction, kExampleSeconds1900, fraction))},
                 clock);  // answered at once: the test's clock stands still
    ASSERT_EQ(sntp.status, EStatus::kOk);
    EXPECT_EQ(sntp.received, std::vector<std::string>{SntpRequest()});
    EXPECT_EQ(sntp.time.seconds1970, kExampleSeconds1970);
    EXPECT_EQ(sntp.time.milliseconds, milliseconds);
    EXPECT_TRUE(sntp.time.hasMilliseconds);
    EXPECT_TRUE(sntp.time.hasExchange);
    EXPECT_EQ(sntp.time.t1, 1000);
    EXPECT_EQ(sntp.time.t4, 1000);
    EXPECT_EQ(sntp.time.t3, kExampleSeconds1970 * 1000000 + milliseconds * 1000 +
                                (fraction == 0xFFFFFFFFu ? 999 : 0));
    EXPECT_EQ(sntp.time.t2, sntp.time.t3);
  }
}

TEST(TimeClientTest, ShortOrUnusableRepliesFail) {
  const std::string sntp = SntpReply(kServerV1, 8, 1, 0, kExampleSeconds1900, 0);
  const struct {
    const char* what;
    ETimeProtocol protocol;
    CFixtureServer::Script script;
  } cases[] = {
      {"SNTP, 47 bytes", ETimeProtocol::kSntp, {Step::Expect(""), Step::Send(sntp.substr(0, 47))}},
      {"SNTP, empty", ETimeProtocol::kSntp, {Step::Expect(""), Step::Send("")}},
      {"SNTP, kiss-o'-death",
       ETimeProtocol::kSntp,
       {Step::Expect(""), Step::Send(SntpReply(kServerV1, 0, 1, 0, kExampleSeconds1900, 0))}},
      {"Time UDP, 3 bytes",
       ETimeProtocol::kTimeUdp,
       {Step::Expect(""), Step::Send("\xE1\x24\x01")}},
      {"Time TCP, 3 bytes and closed", ETimeProtocol::kTimeTcp, {Step::Send("\xE1\x24\x01")}},
      {"Time TCP, closed at once", ETimeProtocol::kTimeTcp, {Step::Close()}},
      {"Time TCP, reset", ETimeProtocol::kTimeTcp, {Step::Send("\xE1"), Step::Reset()}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Exchange(c.protocol, c.script).status, EStatus::kFailed) << c.what;
  }
}

TEST(TimeClientTest, NoServerFails) {
  CStopSignal stop;
  const CSystemClock clock;
  CServerTime time;
  for (const auto protocol : {ETimeProtocol::kSntp, ETimeProtocol::kTimeUdp}) {
    // A port nothing listens on: the port unreachable ends the wait.
    CTimeSocket udp(stop, protocol, clock, CFixtureServer::ClosedPort(kLoopback, SOCK_DGRAM));
    EXPECT_EQ(udp.GetTime(kLoopback, time), EStatus::kFailed);
  }
  CTimeSocket tcp(stop, ETimeProtocol::kTimeTcp, clock, CFixtureServer::ClosedPort(kLoopback));
  EXPECT_EQ(tcp.GetTime(kLoopback, time), EStatus::kFailed);
}

TEST(TimeClientTest, SilentServerIsWaitedForUntilStop) {
  CFixtureServer server(kLoopback, 0, SOCK_DGRAM, {Step::Expect(""), Step::StallUntilClosed()});
  CStopSignal stop;
  const CSystemClock clock;
  CTimeSocket socket(stop, ETimeProtocol::kSntp, clock, server.Port());
  // Read before the stopper starts its 300 ms, so that no wait can look shorter.
  const auto started = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop.Stop();
  });
  CServerTime time;
  const EStatus status = socket.GetTime(kLoopback, time);
  const auto waited = std::chrono::steady_clock::now() - started;
  stopper.join();
  EXPECT_EQ(status, EStatus::kStopped);
  EXPECT_GE(waited, 300ms);                 // no time limit of its own ended it
  EXPECT_EQ(server.Received().size(), 1u);  // and nothing was sent again
}

// The tool's run with the test's clock and a fixture server.
struct CToolRun {
  CResult result;
  CRunOutput output;
  std::string report;
};
CToolRun RunTool(CTimeSyncTool::Settings settings, CFakeClock& clock, CFixtureServer& server,
                 std::string serverText = kLoopback) {
  CTimeSyncTool::Input input{std::move(serverText)};
  CToolRun run;
  run.result = CTimeSyncTool::Check(input, settings);
  if (!run.result.IsOk()) return run;
  CStopSignal stop;
  CRecordingListener listener;
  CTimeSyncTool::Services services{&clock, server.Port()};
  run.result = CTimeSyncTool::Run(input, settings, services, stop, listener);
  run.output = listener.Output();
  run.report = CTimeSyncTool::Report(input, settings, run.output);
  return run;
}

TEST(TimeSyncToolTest, SntpRunShowsTimesDifferenceAndOffset) {
  const CZone zone("UTC0");
  // The local clock 2.4 s behind the server's 23:28:00.500.
  CFakeClock clock((kExampleSeconds1970 - 2) * 1000000 + 100000);
  CFixtureServer server(
      kLoopback, 0, SOCK_DGRAM,
      {Step::Expect(""), Step::Send(SntpReply(kServerV1, 8, kExampleSeconds1900, 0x80000000u,
                                              kExampleSeconds1900, 0x80000000u))});
  const CToolRun run = RunTool({2, false, kDefaultTimeTimeoutSeconds}, clock, server);
  ASSERT_TRUE(run.result.IsOk()) << run.result.Text();
  EXPECT_TRUE(clock.m_sets.empty());
  ASSERT_EQ(run.output.readouts.size(), 4u);
  EXPECT_EQ(run.output.readouts[0].name, kServerReadout);
  EXPECT_EQ(run.output.readouts[0].color, EReadoutColor::kGreen);
  EXPECT_EQ(run.output.readouts[2].name, kDifferenceReadout);
  EXPECT_EQ(run.output.readouts[2].color, EReadoutColor::kRed);
  EXPECT_EQ(run.report,
            "시간 동기\r\n"
            "현재 서버: 127.0.0.1\r\n"
            "시스템: 09/11/2019 23:27:58\r\n"
            "시간 서버: 09/11/2019 23:28:00\r\n"
            "시간차: -00:00:01\r\n"  // -2.4 s + 0.5 s, truncated
            "SNTP 오프셋(시스템 - 시간 서버): -2400.000 ms, 왕복 지연: 0.000 ms\r\n");
}

TEST(TimeSyncToolTest, SetPutsTheServersTimeOnTheClock) {
  const CZone zone("UTC0");
  CFakeClock clock(12345);  // 1970
  CFixtureServer server(
      kLoopback, 0, SOCK_DGRAM,
      {Step::Expect(""), Step::Send(SntpReply(kServerV1, 8, kExampleSeconds1900, 0xFFFFFFFFu,
                                              kExampleSeconds1900, 0xFFFFFFFFu))});
  const CToolRun run = RunTool({2, true, kDefaultTimeTimeoutSeconds}, clock, server);
  ASSERT_TRUE(run.result.IsOk()) << run.result.Text();
  EXPECT_EQ(clock.m_sets, (std::vector<CFakeClock::CSet>{{kExampleSeconds1970, 999}}));
  EXPECT_EQ(run.output.Readout(kSystemReadout, ""), "09/11/2019 23:28:00");
  EXPECT_EQ(run.output.Readout(kDifferenceReadout, ""), "00:00:00");
  EXPECT_EQ(run.output.readouts[2].color, EReadoutColor::kGreen);
}

TEST(TimeSyncToolTest, RefusedSetFailsAfterShowingTheClockAsItStayed) {
  const CZone zone("UTC0");
  CFakeClock clock(kExampleSeconds1970 * 1000000 + 3 * 86400 * 1000000LL);
  clock.m_refuse = true;
  CFixtureServer server(kLoopback, 0, SOCK_STREAM, {Step::Send("\xE1\x24\x01\x80")});
  const CToolRun run = RunTool({1, true, kDefaultTimeTimeoutSeconds}, clock, server);
  ASSERT_TRUE(run.result.IsFailed());
  EXPECT_EQ(run.result.Text(),
            "The clock was not set: Operation not permitted.\r\nSetting the system clock needs the "
            "CAP_SYS_TIME privilege: run as root (sudo), or leave the clock to the system's time "
            "service (chrony or systemd-timesyncd).");
  EXPECT_EQ(clock.m_sets.size(), 1u);
  EXPECT_EQ(run.report,
            "시간 동기\r\n"
            "현재 서버: 127.0.0.1\r\n"
            "시스템: 09/14/2019 23:28:00\r\n"
            "시간 서버: 09/11/2019 23:28:00\r\n"
            "시간차: 3 days 00:00:00\r\n");  // the Time protocol has no offset line
}

// A reply an NTP client would not trust sets nothing and says why.
TEST(TimeSyncToolTest, UntrustedReplyNeverSetsTheClock) {
  const struct {
    const char* what;
    std::string reply;
    const char* text;
  } cases[] = {
      {"unsynchronised", SntpReply(0x24, 16, kExampleSeconds1900, 0, kExampleSeconds1900, 0),
       "The time server's reply was not used: stratum 16: the server's clock is not "
       "synchronised."},
      // Received in 2036's era 1 and sent in 2019: the server could not have answered.
      {"garbage receive time", SntpReply(0x24, 2, 0xFFFFFFF0u, 0, kExampleSeconds1900, 0),
       "The time server's reply was not used: it says it was sent before the request arrived."},
  };
  for (const auto& c : cases) {
    CFakeClock clock(kExampleSeconds1970 * 1000000);
    CFixtureServer server(kLoopback, 0, SOCK_DGRAM, {Step::Expect(""), Step::Send(c.reply)});
    const CToolRun run = RunTool({2, true, kDefaultTimeTimeoutSeconds}, clock, server);
    ASSERT_TRUE(run.result.IsFailed()) << c.what;
    EXPECT_EQ(run.result.Text(), c.text) << c.what;
    EXPECT_TRUE(clock.m_sets.empty()) << c.what;
    EXPECT_EQ(run.output.Readout(kServerReadout, ""), "시간을 가져올 수 없음") << c.what;
  }
}

TEST(TimeSyncToolTest, SilentServerIsGivenUpOnAtTheTimeout) {
  const struct {
    int type;
    uint32_t protocol;
  } cases[] = {{SOCK_DGRAM, 2}, {SOCK_STREAM, 1}};
  for (const auto& c : cases) {
    CFakeClock clock(0);
    CFixtureServer server(kLoopback, 0, c.type,
                          c.type == SOCK_DGRAM
                              ? CFixtureServer::Script{Step::Expect(""), Step::StallUntilClosed()}
                              : CFixtureServer::Script{Step::StallUntilClosed()});
    const CToolRun run = RunTool({c.protocol, false, 1}, clock, server);
    ASSERT_TRUE(run.result.IsFailed()) << c.protocol;
    EXPECT_EQ(run.result.Text(), "No answer from 127.0.0.1 within 1 s.");
    EXPECT_EQ(run.output.Readout(kServerReadout, ""), "시간을 가져올 수 없음");
  }
}

TEST(TimeSyncToolTest, FailureShowsTimeUnavailableInRed) {
  CFakeClock clock(0);
  CFixtureServer server(kLoopback, 0, SOCK_DGRAM, {Step::Expect(""), Step::Send("\x01")});
  const CToolRun run = RunTool({0, true, kDefaultTimeTimeoutSeconds}, clock, server);
  EXPECT_TRUE(run.result.IsFailed());
  EXPECT_EQ(run.result.messageId, ids::kTimeUnavailable);
  EXPECT_TRUE(clock.m_sets.empty());  // nothing to set the clock to
  ASSERT_EQ(run.output.readouts.size(), 1u);
  EXPECT_EQ(run.output.readouts[0].name, kServerReadout);
  EXPECT_EQ(run.output.readouts[0].text, "시간을 가져올 수 없음");
  EXPECT_EQ(run.output.readouts[0].color, EReadoutColor::kRed);
}

TEST(TimeSyncToolTest, CheckRefusesAnEmptyServer) {
  for (const char* typed : {"", "   "}) {
    CTimeSyncTool::Input input{typed};
    const CResult result = CTimeSyncTool::Check(input, {2, false, kDefaultTimeTimeoutSeconds});
    EXPECT_EQ(result.messageId, ids::kServerMissing) << '"' << typed << '"';
    EXPECT_EQ(result.Text(), "대상 서버를 입력해야 합니다");
    EXPECT_EQ(result.detail, "SERVER");
  }
  CTimeSyncTool::Input input{"  time.example.test "};
  EXPECT_TRUE(CTimeSyncTool::Check(input, {2, false, kDefaultTimeTimeoutSeconds}).IsOk());
  EXPECT_EQ(input.server, "time.example.test");
}

TEST(TimeSyncToolTest, ProtocolOptionAndStoredValues) {
  const CToolDescriptor& tool = TimeSyncTool();
  const CSettingDeclaration* protocol = tool.Setting("Protocol");
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(OptionName(protocol->name), "protocol");
  EXPECT_EQ(protocol->defaultValue, 2u);  // SNTP
  EXPECT_EQ(protocol->parseOption("sntp"), 2u);
  EXPECT_EQ(protocol->parseOption("time-udp"), 0u);
  EXPECT_EQ(protocol->parseOption("time-tcp"), 1u);
  EXPECT_FALSE(protocol->parseOption("ntp"));
  EXPECT_EQ(protocol->choices(),
            (std::vector<std::string>{"Time ( UDP )", "Time ( TCP )", "SNTP"}));
  const CSettingDeclaration* set = tool.Setting("Set");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(OptionName(set->name), "set");
  EXPECT_EQ(set->control, ESettingControl::kNone);
  EXPECT_EQ(set->defaultValue, 0u);
  EXPECT_EQ(std::string(tool.identity.section), "Time");
}

TEST(TimeSyncToolTest, StoredProtocolOutsideTheListRunsSntp) {
  CFakeClock clock(0);
  CFixtureServer server(kLoopback, 0, SOCK_DGRAM,
                        {Step::Expect(""), Step::Send("\xE1\x24\x01\x80")});
  RunTool({7, false, kDefaultTimeTimeoutSeconds}, clock, server);
  ASSERT_TRUE(server.WaitForServed(1));
  EXPECT_EQ(server.Received(), std::vector<std::string>{SntpRequest()});
}

}  // namespace
