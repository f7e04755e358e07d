// morvane-cli portscan, servicescan, namescan and pingscan inside run-isolated --peers --dns:
// xinetd's echo, daytime, chargen and time on 127.0.0.7, nginx on 127.0.0.6 and 127.0.0.10
// (127.0.0.6 named web.test in /etc/hosts), nsd's reverse zone of 127.0.10.0/24, the silent
// address, and fixture listeners on 127.0.0.5 where a port must say something particular.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "CliRunner.h"
#include "FixtureServer.h"
#include "PeerEnvironment.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Fixture listeners go here; xinetd, nginx and the other peers hold their own addresses.
constexpr const char* kFixtureAddr = "127.0.0.5";

const std::string kUnknown = "알 수 없음";

using Row = std::vector<std::string>;

std::string CommandLine(const std::vector<std::string>& args) {
  std::string line = "morvane-cli";
  for (const auto& arg : args) line += " " + arg;
  return line;
}

CCliRun RunCli(const std::vector<std::string>& args, const CCliOptions& options = {}) {
  return RunProgram(MORVANE_CLI, args, options);
}

// The cells of the report's list rows: the lines after the column headings `headings`
// (cells each followed by a TAB, as the report writes them).
std::vector<Row> ReportRows(const std::string& report, const std::string& headings) {
  std::vector<Row> rows;
  bool inList = false;
  for (const std::string& line : Lines(report)) {
    if (!inList) {
      inList = line == headings;
      continue;
    }
    Row cells;
    size_t begin = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', begin)) {
      cells.push_back(line.substr(begin, tab - begin));
      begin = tab + 1;
    }
    if (begin < line.size()) cells.push_back(line.substr(begin));  // no TAB after the last
    rows.push_back(cells);
  }
  EXPECT_TRUE(inList) << "no list headed \"" << headings << "\" in:\n" << report;
  return rows;
}

const std::string kPortHeadings = "IP 번호\t포트\t서비스\t응답\t";
const std::string kServiceHeadings = " 주소\t 호스트 이름 \t서비스\t";
const std::string kNameHeadings = " # \t 호스트 이름 \t 주소\t";

std::vector<Row> PortRows(const CCliRun& run) { return ReportRows(run.out, kPortHeadings); }

// "address:port" of each port scan row, in report order.
std::vector<std::string> Endpoints(const std::vector<Row>& rows) {
  std::vector<std::string> endpoints;
  for (const Row& row : rows) {
    if (row.size() < 2) {
      endpoints.push_back("(short row)");
      continue;
    }
    endpoints.push_back(row[0] + ":" + row[1]);
  }
  return endpoints;
}

std::string Cell(const std::string& text) { return " " + text + " "; }
std::string Endpoint(const std::string& address, unsigned port) {
  return Cell(address) + ":" + Cell(std::to_string(port));
}

// --- port scan ---------------------------------------------------------------------------

struct CPortListCase {
  std::vector<std::string> args;
  std::vector<std::pair<unsigned, std::string>> open;  // port and the service's name
};

void PrintTo(const CPortListCase& c, std::ostream* os) { *os << CommandLine(c.args); }

class PortScanListTest : public testing::TestWithParam<CPortListCase> {};

// Exactly the ports a daemon serves get a row, ascending, with the service column from the
// program's service table ("name - description").
TEST_P(PortScanListTest, ListsTheServedPortsWithTheirServices) {
  const CCliRun run = RunCli(GetParam().args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string address = GetParam().args.back();
  const std::vector<Row> rows = PortRows(run);
  std::vector<std::string> expected;
  for (const auto& [port, service] : GetParam().open) expected.push_back(Endpoint(address, port));
  EXPECT_EQ(Endpoints(rows), expected) << run.out;
  for (size_t i = 0; i < rows.size() && i < GetParam().open.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 4u) << run.out;
    EXPECT_EQ(rows[i][2].rfind(GetParam().open[i].second + " - ", 0), 0u) << rows[i][2];
    EXPECT_EQ(rows[i][3], "");  // no response column without --show-response
  }
}

INSTANTIATE_TEST_SUITE_P(
    Daemons, PortScanListTest,
    testing::Values(
        CPortListCase{{"portscan", "--start-port", "1", "--end-port", "100", "127.0.0.7"},
                      {{7, "echo"}, {13, "daytime"}, {19, "chargen"}, {37, "time"}}},
        CPortListCase{{"portscan", "--start-port", "79", "--end-port", "81", "127.0.0.6"},
                      {{80, "http"}}},
        // xinetd answers the blank on echo, daytime and chargen alike; the ports nothing is
        // bound to refuse it and stay unlisted.
        CPortListCase{{"portscan", "--type", "udp", "--parallel", "16", "--start-port", "5",
                       "--end-port", "20", "127.0.0.7"},
                      {{7, "echo"}, {13, "daytime"}, {19, "chargen"}}},
        // Ports given the wrong way round are scanned the right way round.
        CPortListCase{{"portscan", "--start-port", "40", "--end-port", "30", "127.0.0.7"},
                      {{37, "time"}}}));

// A listener of the test's own on a high port: TCP and UDP.
TEST(PortScanTest, ListsAFixtureListenerOnAHighPort) {
  const CFixtureServer tcp(kFixtureAddr, 0, CFixtureServer::Answer(""),
                           CFixtureServer::EFirstLine::Skip);
  const unsigned port = tcp.Port();
  const CCliRun run = RunCli({"portscan", "--start-port", std::to_string(port - 1), "--end-port",
                              std::to_string(port + 1), kFixtureAddr});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Endpoints(PortRows(run)), std::vector<std::string>{Endpoint(kFixtureAddr, port)})
      << run.out;

  // UDP: the probe is one blank, and the first datagram back is the response.
  const CFixtureServer udp(kFixtureAddr, 0, SOCK_DGRAM,
                           {CFixtureStep::ExpectLine(), CFixtureStep::Send("pong\n")});
  const std::string udpPort = std::to_string(udp.Port());
  const CCliRun udpRun = RunCli({"portscan", "--type", "udp", "--show-response", "--start-port",
                                 udpPort, "--end-port", udpPort, kFixtureAddr});
  ASSERT_EQ(udpRun.status, 0) << udpRun.err;
  const std::vector<Row> rows = PortRows(udpRun);
  ASSERT_EQ(rows.size(), 1u) << udpRun.out;
  EXPECT_EQ(rows[0][1], Cell(udpPort));
  EXPECT_EQ(rows[0][3], "pong");
  EXPECT_EQ(udp.Received(), std::vector<std::string>{" "});
}

struct CResponseCase {
  const char* name;
  std::string greeting;
  std::string cell;  // the response column; with `cut`, what it is a start of
  bool cut = false;
};

void PrintTo(const CResponseCase& c, std::ostream* os) { *os << c.name; }

class PortScanResponseTest : public testing::TestWithParam<CResponseCase> {};

// What a port says first becomes one cell of one line: line ends at its end go, the text
// ends at a NUL, control bytes (TAB, CR and LF within it too) show as escapes, and no more
// than 255 bytes are read.
TEST_P(PortScanResponseTest, ShowsTheGreetingAsOneCell) {
  const CFixtureServer server(kFixtureAddr, 0, CFixtureServer::Answer(GetParam().greeting),
                              CFixtureServer::EFirstLine::Skip);
  const std::string port = std::to_string(server.Port());
  const CCliRun run = RunCli({"portscan", "--show-response", "--timeout", "2", "--start-port", port,
                              "--end-port", port, kFixtureAddr});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Row> rows = PortRows(run);
  ASSERT_EQ(rows.size(), 1u) << run.out;
  ASSERT_EQ(rows[0].size(), 4u) << run.out;
  const std::string& cell = rows[0][3];
  if (GetParam().cut) {
    // The first read may bring less than 255 bytes, never more.
    EXPECT_FALSE(cell.empty());
    EXPECT_EQ(GetParam().cell.rfind(cell, 0), 0u) << cell;
  } else {
    EXPECT_EQ(cell, GetParam().cell);
  }
  for (const char c : cell) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        << "raw control byte " << static_cast<int>(c) << " in " << cell;
  }
}

std::string Repeat(const std::string& text, size_t times) {
  std::string repeated;
  for (size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

INSTANTIATE_TEST_SUITE_P(
    Greetings, PortScanResponseTest,
    testing::Values(CResponseCase{"SmtpLikeBanner", "220 hello\r\n", "220 hello"},
                    CResponseCase{"EndsAtNul", std::string("abc\0def\r\n", 9), "abc"},
                    CResponseCase{"TabAndLineEndsWithin", "a\tb\r\nc\r\n", "a\\tb\\r\\nc"},
                    CResponseCase{"EscapeSequence", "\x1b[2J\x07ready\n", "\\x1B[2J\\x07ready"},
                    // 300 bytes without a NUL: 255 of them are read, 85 times "ab\x01".
                    CResponseCase{"CutAt255Bytes", Repeat("ab\x01", 100), Repeat("ab\\x01", 85),
                                  true}));

// A port that accepts and says nothing is open all the same: listed with an empty response
// once its time is up.
TEST(PortScanTest, SilentListenerIsListedWithAnEmptyResponse) {
  const CFixtureServer server(
      kFixtureAddr, 0, [](int fd, const std::string&) { CFixtureServer::WaitForClose(fd); },
      CFixtureServer::EFirstLine::Skip);
  const std::string port = std::to_string(server.Port());
  for (const char* timeout : {"1", "2"}) {
    SCOPED_TRACE(std::string("--timeout ") + timeout);
    const auto start = Clock::now();
    const CCliRun run = RunCli({"portscan", "--show-response", "--timeout", timeout, "--start-port",
                                port, "--end-port", port, kFixtureAddr});
    EXPECT_LT(Clock::now() - start, 10s);  // hang guard
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<Row> rows = PortRows(run);
    ASSERT_EQ(Endpoints(rows), std::vector<std::string>{Endpoint(kFixtureAddr, server.Port())})
        << run.out;
    ASSERT_EQ(rows[0].size(), 4u) << run.out;
    EXPECT_EQ(rows[0][3], "");
  }
  EXPECT_TRUE(server.WaitForServed(2));
}

// UDP rows carry the UDP services of the program's table (made from netbase's list), never
// the TCP ones of the same numbers: 123/udp is ntp (123/tcp is not listed), 512/udp biff
// (512/tcp exec), 514/udp syslog (514/tcp shell). 513 refuses and is not listed.
TEST(PortScanTest, UdpRowsNameTheUdpServices) {
  std::vector<std::unique_ptr<CFixtureServer>> servers;
  for (const uint16_t port : {uint16_t{123}, uint16_t{512}, uint16_t{514}}) {
    servers.push_back(std::make_unique<CFixtureServer>(
        kFixtureAddr, port, SOCK_DGRAM,
        CFixtureServer::Script{CFixtureStep::ExpectLine(), CFixtureStep::Send("x")}));
  }
  std::vector<Row> rows;
  for (const auto& [first, last] : {std::pair{"123", "123"}, std::pair{"512", "514"}}) {
    const CCliRun run = RunCli(
        {"portscan", "--type", "udp", "--start-port", first, "--end-port", last, kFixtureAddr});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Row& row : PortRows(run)) rows.push_back(row);
  }
  const std::vector<std::pair<unsigned, std::string>> expected = {
      {123, "ntp - Network Time Protocol"}, {512, "biff - comsat"}, {514, "syslog - syslog"}};
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 4u);
    EXPECT_EQ(rows[i][1], Cell(std::to_string(expected[i].first)));
    EXPECT_EQ(rows[i][2], expected[i].second);
  }
}

// Every time-out lists a port that accepts at once, 1 (a single round) and 0 (no limit)
// included.
TEST(PortScanTest, EveryTimeoutListsAnOpenPort) {
  for (const char* timeout : {"0", "1", "2", "5"}) {
    SCOPED_TRACE(std::string("--timeout ") + timeout);
    const CCliRun run = RunCli(
        {"portscan", "--timeout", timeout, "--start-port", "12", "--end-port", "13", "127.0.0.7"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Endpoints(PortRows(run)), std::vector<std::string>{Endpoint("127.0.0.7", 13)})
        << run.out;
  }
}

// Connects to the silent address never complete: each probe ends with its time-out, and
// the scan ends with no rows.
TEST(PortScanTest, SilentAddressEndsWithNoRows) {
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  struct {
    std::vector<std::string> args;
  } const cases[] = {
      {{"portscan", "--timeout", "1", "--start-port", "80", "--end-port", "81", silent}},
      {{"portscan", "--timeout", "2", "--start-port", "80", "--end-port", "80", silent}},
      {{"portscan", "--timeout", "1", "--parallel", "8", "--start-port", "80", "--end-port", "87",
        silent}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CommandLine(c.args));
    const auto start = Clock::now();
    const CCliRun run = RunCli(c.args, {.guard = 30s});
    EXPECT_LT(Clock::now() - start, 10s);  // hang guard
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PortRows(run), std::vector<Row>{}) << run.out;
  }
}

TEST(PortScanTest, ReportShowsThePortsLowerFirst) {
  const CCliRun run = RunCli({"portscan", "--start-port", "80", "--end-port", "20", "127.0.0.6"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "포트 검색\n호스트 주소(시작): 127.0.0.6\n호스트 주소(끝): 127.0.0.6\n\n"
            "포트(시작): 20\n포트(끝): 80\n" +
                kPortHeadings + "\n 127.0.0.6 \t 80 \thttp - WorldWideWeb HTTP\t\t\n");
}

// --- service scan ------------------------------------------------------------------------

TEST(ServiceScanTest, ListsTheWebServersOfARange) {
  const CCliRun run = RunCli({"servicescan", "127.0.0.5", "127.0.0.11"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string head =
      "서비스 검색\n호스트 또는 IP 주소(시작): 127.0.0.5\n호스트 또는 IP 주소(끝): 127.0.0.11\n"
      "포트: 80\n\n";
  EXPECT_EQ(run.out.substr(0, head.size()), head);
  const std::vector<Row> rows = ReportRows(run.out, kServiceHeadings);
  ASSERT_EQ(rows.size(), 2u) << run.out;
  EXPECT_EQ(rows[0][0], Cell("127.0.0.6"));
  EXPECT_EQ(rows[1][0], Cell("127.0.0.10"));
  for (const Row& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[1], "");  // no name without --ns-lookup
    EXPECT_EQ(row[2].rfind("http - ", 0), 0u) << row[2];
  }
}

// With --ns-lookup the name comes from /etc/hosts, or from the reverse zone, or is unknown.
TEST(ServiceScanTest, NamesTheAddressesThatAccept) {
  const CCliRun web = RunCli({"servicescan", "--ns-lookup", "127.0.0.11", "127.0.0.5"});
  ASSERT_EQ(web.status, 0) << web.err;
  EXPECT_EQ(ReportRows(web.out, kServiceHeadings),
            (std::vector<Row>{{Cell("127.0.0.6"), "web.test", "http - WorldWideWeb HTTP"},
                              {Cell("127.0.0.10"), kUnknown, "http - WorldWideWeb HTTP"}}))
      << web.out;

  // Listening on every address: all of 127.0.10.4 to .6 accept; only .5 has a PTR record.
  const CFixtureServer any("0.0.0.0", 0, CFixtureServer::Answer(""),
                           CFixtureServer::EFirstLine::Skip);
  const CCliRun zone = RunCli({"servicescan", "--ns-lookup", "--port", std::to_string(any.Port()),
                               "127.0.10.4", "127.0.10.6"});
  ASSERT_EQ(zone.status, 0) << zone.err;
  const std::vector<Row> rows = ReportRows(zone.out, kServiceHeadings);
  ASSERT_EQ(rows.size(), 3u) << zone.out;
  const std::pair<std::string, std::string> expected[] = {
      {"127.0.10.4", kUnknown}, {"127.0.10.5", "echo.scan.test"}, {"127.0.10.6", kUnknown}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], Cell(expected[i].first));
    EXPECT_EQ(rows[i][1], expected[i].second);
  }
}

// Every address of a range that crosses an octet is probed, .255 and .0 included, and the
// rows keep address order with probes in parallel.
TEST(ServiceScanTest, RangeAcrossAnOctet) {
  const CFixtureServer any("0.0.0.0", 0, CFixtureServer::Answer(""),
                           CFixtureServer::EFirstLine::Skip);
  const CCliRun run = RunCli({"servicescan", "--parallel", "4", "--port",
                              std::to_string(any.Port()), "127.0.1.1", "127.0.0.254"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> addresses;
  for (const Row& row : ReportRows(run.out, kServiceHeadings)) addresses.push_back(row.at(0));
  EXPECT_EQ(addresses, (std::vector<std::string>{Cell("127.0.0.254"), Cell("127.0.0.255"),
                                                 Cell("127.0.1.0"), Cell("127.0.1.1")}))
      << run.out;
}

// --- name scan ---------------------------------------------------------------------------

struct CNameScanCase {
  const char* start;
  const char* end;
  std::vector<Row> rows;
};

void PrintTo(const CNameScanCase& c, std::ostream* os) { *os << c.start << " " << c.end; }

class NameScanTest : public testing::TestWithParam<CNameScanCase> {};

// Rows go from the lower address up, whichever was given first, across octets too.
TEST_P(NameScanTest, ListsTheZonesNamesInOrder) {
  const CCliRun run = RunCli({"namescan", GetParam().start, GetParam().end});
  ASSERT_EQ(run.status, 0) << run.err;
  // No end host: the start alone, and the report says so.
  const std::string end = *GetParam().end != '\0' ? GetParam().end : GetParam().start;
  const std::string head = std::string("DNS 검색\n호스트 주소(시작): ") + GetParam().start +
                           "\n호스트 주소(끝): " + end + "\n\n";
  EXPECT_EQ(run.out.substr(0, head.size()), head);
  EXPECT_EQ(ReportRows(run.out, kNameHeadings), GetParam().rows) << run.out;
}

const std::vector<Row> kZoneRows = {
    {" 1 ", kUnknown, "127.0.10.0"},          {" 2 ", "alpha.scan.test", "127.0.10.1"},
    {" 3 ", "bravo.scan.test", "127.0.10.2"}, {" 4 ", kUnknown, "127.0.10.3"},
    {" 5 ", kUnknown, "127.0.10.4"},          {" 6 ", "echo.scan.test", "127.0.10.5"},
    {" 7 ", kUnknown, "127.0.10.6"},          {" 8 ", kUnknown, "127.0.10.7"},
    {" 9 ", "hotel.scan.test", "127.0.10.8"}, {" 10 ", kUnknown, "127.0.10.9"},
};

// The reverse zone names 127.0.10.1, .2, .5 and .8; /etc/hosts names none of them.
INSTANTIATE_TEST_SUITE_P(
    Zone, NameScanTest,
    testing::Values(CNameScanCase{"127.0.10.0", "127.0.10.9", kZoneRows},
                    CNameScanCase{"127.0.10.9", "127.0.10.0", kZoneRows},
                    CNameScanCase{"127.0.10.5", "", {{" 1 ", "echo.scan.test", "127.0.10.5"}}},
                    CNameScanCase{"127.0.10.1",
                                  "127.0.9.254",
                                  {{" 1 ", kUnknown, "127.0.9.254"},
                                   {" 2 ", kUnknown, "127.0.9.255"},
                                   {" 3 ", kUnknown, "127.0.10.0"},
                                   {" 4 ", "alpha.scan.test", "127.0.10.1"}}}));

// --- parallel probes ---------------------------------------------------------------------

// A round-trip time may differ from run to run: " 0 ms" and " 1 ms" read alike here.
std::string WithoutTimes(const std::string& report) {
  static const std::regex time("[0-9]+ ms");
  return std::regex_replace(report, time, "# ms");
}

struct CParallelCase {
  std::vector<std::string> args;  // without --parallel
  std::string headings;
  size_t rows;  // how many the scan lists, so that there is something to compare
  bool masksTimes = false;
};

void PrintTo(const CParallelCase& c, std::ostream* os) { *os << CommandLine(c.args); }

class ParallelScanTest : public testing::TestWithParam<CParallelCase> {};

// Probes in flight together change how fast, never what: the report is the one-at-a-time
// scan's, byte for byte.
TEST_P(ParallelScanTest, ReportEqualsTheSerialScans) {
  const CCliRun serial = RunCli(GetParam().args, {.guard = 120s});
  std::vector<std::string> parallelArgs = GetParam().args;
  const std::vector<std::string> option{"--parallel", "64"};
  parallelArgs.insert(parallelArgs.begin() + 1, option.begin(), option.end());
  const CCliRun parallel = RunCli(parallelArgs, {.guard = 120s});
  ASSERT_EQ(serial.status, 0) << serial.err;
  ASSERT_EQ(parallel.status, 0) << parallel.err;
  EXPECT_EQ(parallel.err, "");
  if (GetParam().masksTimes) {
    EXPECT_EQ(WithoutTimes(parallel.out), WithoutTimes(serial.out));
  } else {
    EXPECT_EQ(parallel.out, serial.out);
  }
  EXPECT_EQ(ReportRows(serial.out, GetParam().headings).size(), GetParam().rows) << serial.out;
}

const std::string kPingHeadings = " # \tIP 주소\t호스트 이름\t응답 시간\t응답 주소\t";

INSTANTIATE_TEST_SUITE_P(
    Scans, ParallelScanTest,
    testing::Values(
        CParallelCase{
            {"portscan", "--start-port", "1", "--end-port", "2000", "127.0.0.7"}, kPortHeadings, 4},
        // nginx on .6:80, xinetd's four on .7, and OpenSMTPD on .5:25 where it runs (as root).
        CParallelCase{
            {"portscan", "--start-port", "1", "--end-port", "100", "127.0.0.5", "127.0.0.7"},
            kPortHeadings,
            5 + (std::getenv("MORVANE_SMTP_ADDR") != nullptr ? 1u : 0u)},
        // A closed port refuses at once; one that the kernel's ICMP rate limit leaves
        // unrefused costs 3 s.
        CParallelCase{
            {"portscan", "--type", "udp", "--start-port", "5", "--end-port", "20", "127.0.0.7"},
            kPortHeadings,
            3},
        CParallelCase{
            {"servicescan", "--ns-lookup", "127.0.0.1", "127.0.0.20"}, kServiceHeadings, 2},
        CParallelCase{
            {"servicescan", "--port", "13", "127.0.0.1", "127.0.0.20"}, kServiceHeadings, 1},
        CParallelCase{{"namescan", "127.0.10.0", "127.0.10.255"}, kNameHeadings, 256},
        CParallelCase{{"pingscan", "--timeout", "1", "--delay", "0", "--ns-lookup", "127.0.0.1",
                       "127.0.0.20"},
                      kPingHeadings,
                      20,
                      true}));

// As many probes in flight as the option allows, under a limit of 1024 open files (soft and
// hard, as `ulimit -n 1024` sets it): a probe that cannot have its socket yet must wait for
// one, not end the scan with "Too many open files". UDP probes that get no refusal (the
// kernel limits how many it sends) hold theirs for 3 s.
TEST(ParallelScanLimitsTest, MostProbesInFlightUnderATightFileLimit) {
  const CCliRun run = RunProgram(
      "/bin/sh",
      {"-c", "ulimit -n 1024 && exec \"$0\" \"$@\"", MORVANE_CLI, "portscan", "--type", "udp",
       "--parallel", "1024", "--start-port", "1", "--end-port", "2000", "127.0.0.7"},
      {.guard = 120s});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Endpoints(PortRows(run)),
            (std::vector<std::string>{Endpoint("127.0.0.7", 7), Endpoint("127.0.0.7", 13),
                                      Endpoint("127.0.0.7", 19), Endpoint("127.0.0.7", 37)}))
      << run.out;
}

// --- bad input, questions and Ctrl-C -----------------------------------------------------

struct CFailureCase {
  std::vector<std::string> args;
  int status;
  std::string err;
};

void PrintTo(const CFailureCase& c, std::ostream* os) { *os << CommandLine(c.args); }

class ScanFailureTest : public testing::TestWithParam<CFailureCase> {};

TEST_P(ScanFailureTest, ExitsWithMessageAndNoReport) {
  const CCliRun run = RunCli(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.out, "");
}

const std::string kHostMissing = "원격 호스트 주소를 입력해야 합니다.\n";
const std::string kFirstUnresolved = "첫번째 호스트 이름 또는 주소를 분해할 수 없음.\n";
const std::string kSecondUnresolved = "두번째 호스트 이름 또는 주소를 분해할 수 없음..\n";

// No name of the range resolves: nsd, the only server, is authoritative for zone.test alone.
INSTANTIATE_TEST_SUITE_P(
    BadInput, ScanFailureTest,
    testing::Values(
        // Hosts that come to nothing once the user part is taken off.
        CFailureCase{{"portscan", "user@"}, 1, kHostMissing},
        CFailureCase{{"servicescan", "<someone@>"}, 1, kHostMissing},
        CFailureCase{{"namescan", "127.0.10.1", "user@"}, 1, kHostMissing},
        CFailureCase{{"portscan", "127.0.0.7", "user@"}, 1, kHostMissing},
        CFailureCase{{"portscan", ""}, 2, "morvane-cli portscan: START is missing; see --help\n"},
        CFailureCase{{"portscan", "nowhere.zone.test"}, 1, kFirstUnresolved},
        CFailureCase{{"namescan", "127.0.10.1", "nowhere.zone.test"}, 1, kSecondUnresolved},
        CFailureCase{{"servicescan", "127.0.0.1", "nowhere.zone.test"}, 1, kSecondUnresolved},
        CFailureCase{{"portscan", "--parallel", "0", "127.0.0.7"},
                     2,
                     "morvane-cli portscan: --parallel takes a number from 1 to 1024\n"},
        CFailureCase{{"namescan", "--parallel", "1025", "127.0.10.1"},
                     2,
                     "morvane-cli namescan: --parallel takes a number from 1 to 1024\n"},
        CFailureCase{{"servicescan", "--parallel", "1025", "127.0.0.6"},
                     2,
                     "morvane-cli servicescan: --parallel takes a number from 1 to 1024\n"},
        CFailureCase{{"portscan", "--end-port", "65536", "127.0.0.7"},
                     2,
                     "morvane-cli portscan: --end-port takes a number from 0 to 65535\n"},
        // More addresses than a list keeps: the window asks first, the command line wants
        // --force.
        CFailureCase{{"portscan", "127.0.0.0", "127.1.0.0"},
                     2,
                     "morvane-cli portscan: 65537개의 주소를 검색합니다. 계속하시겠습니까? "
                     "(--force goes on)\n"},
        CFailureCase{{"namescan", "127.1.0.0", "127.0.0.0"},
                     2,
                     "morvane-cli namescan: 65537개의 주소를 검색합니다. 계속하시겠습니까? "
                     "(--force goes on)\n"}));

// A range of exactly 65536 addresses needs no --force.
TEST(ScanQuestionTest, LargestRangeStartsUnasked) {
  const CCliRun run =
      RunCli({"portscan", "--start-port", "1", "--end-port", "1", "127.0.0.0", "127.0.255.255"},
             {.interruptAfter = 300ms});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("포트 검색\n", 0), 0u) << run.out;
}

// Ctrl-C cuts a UDP probe's 3 s short and ends the scan at once (uncut these scans take 33 s
// and far longer); the report of what was found so far prints, and the exit is that of a run the
// user stopped.
TEST(ScanInterruptTest, CtrlCEndsASlowUdpScanWithItsReport) {
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  struct {
    std::vector<std::string> args;
    std::string head;
  } const cases[] = {
      {{"portscan", "--type", "udp", "--start-port", "1000", "--end-port", "1010", silent},
       "포트 검색\n호스트 주소(시작): " + silent + "\n"},
      {{"portscan", "--type", "udp", "--parallel", "64", "--start-port", "1000", "--end-port",
        "1010", silent},
       "포트 검색\n"},
      // Past the question with --force: the scan starts, and stops like any other.
      {{"portscan", "--force", "--type", "udp", "--start-port", "9", "--end-port", "9", "127.0.0.0",
        "127.1.0.0"},
       "포트 검색\n호스트 주소(시작): 127.0.0.0\n호스트 주소(끝): 127.1.0.0\n"},
      {{"portscan", "--force", "--parallel", "256", "--type", "udp", "--start-port", "9",
        "--end-port", "9", "127.0.0.0", "127.1.0.0"},
       "포트 검색\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CommandLine(c.args));
    const auto start = Clock::now();
    const CCliRun run = RunCli(c.args, {.interruptAfter = 500ms, .guard = 60s});
    EXPECT_LT(Clock::now() - start, 10s);  // hang guard
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, c.head.size()), c.head);
    EXPECT_NE(run.out.find(kPortHeadings), std::string::npos) << run.out;
  }
}

}  // namespace
