#include "tools/scan/ScanTools.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FixtureServer.h"
#include "core/StopSignal.h"
#include "net/HostNames.h"
#include "net/ServiceNames.h"
#include "tools/ScanRange.h"
#include "tools/scan/PortProbes.h"

namespace {

using namespace std::chrono_literals;
using Row = std::vector<std::string>;

in_addr Address(const std::string& dotted) {
  in_addr address{};
  EXPECT_EQ(inet_pton(AF_INET, dotted.c_str(), &address), 1) << dotted;
  return address;
}
std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &address, text, sizeof text);
}

// Dotted quads resolve as they are; reverse names from a table, each lookup taking `delay`
// (cut short by a stop). Safe from several threads.
class CFakeNames final : public IHostNames {
 public:
  std::map<std::string, std::string> names;  // dotted → name
  std::chrono::milliseconds delay{0};
  std::optional<std::string> slowAddress;  // this one alone takes 10 s

  std::optional<in_addr> Resolve(const std::string& host, const CStopSignal*) override {
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
    return std::nullopt;
  }
  std::optional<std::string> NameOf(in_addr address, const CStopSignal* stop) override {
    const std::string dotted = Dotted(address);
    {
      const std::lock_guard<std::mutex> guard(m_lock);
      reversed.push_back(dotted);
    }
    const auto wait = dotted == slowAddress ? std::chrono::milliseconds(10s) : delay;
    if (wait.count() > 0 && stop->WaitFor(wait)) return std::nullopt;
    const auto it = names.find(dotted);
    if (it == names.end()) return std::nullopt;
    return it->second;
  }
  size_t Lookups() {
    const std::lock_guard<std::mutex> guard(m_lock);
    return reversed.size();
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> reversed;
};

// A "services.dat" of the test's own.
class CServicesFile {
 public:
  explicit CServicesFile(const std::string& lines)
      : m_path(std::filesystem::path(testing::TempDir()) /
               ("services-" + std::to_string(getpid()) + ".dat")) {
    std::ofstream(m_path) << lines;
  }
  ~CServicesFile() { std::filesystem::remove(m_path); }
  std::filesystem::path Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// "name" padded to 16 columns, "port/protocol" to 10, a blank, the description.
std::string ServiceLine(const std::string& name, uint16_t port, const std::string& text,
                        const std::string& protocol = "tcp") {
  std::string line = name;
  line.resize(16, ' ');
  std::string key = std::to_string(port) + "/" + protocol;
  key.resize(10, ' ');
  return line + key + " " + text + "\n";
}

// A TCP socket bound to `address`:`port`, listening or not (a bound port that does not
// listen refuses, and no one else can listen there meanwhile).
class CBoundPort {
 public:
  CBoundPort(const std::string& address, uint16_t port, bool listening) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr = Address(address);
    endpoint.sin_port = htons(port);
    m_bound = bind(m_fd, reinterpret_cast<sockaddr*>(&endpoint), sizeof endpoint) == 0 &&
              (!listening || listen(m_fd, 64) == 0);
  }
  ~CBoundPort() { close(m_fd); }
  CBoundPort(const CBoundPort&) = delete;
  CBoundPort& operator=(const CBoundPort&) = delete;
  bool Bound() const { return m_bound; }

 private:
  int m_fd = -1;
  bool m_bound = false;
};

// Ports base..base+3 on 127.77.0.1 and 127.77.0.2, all bound by the test: some listen, the
// rest refuse.
struct CPortGrid {
  uint16_t base = 0;
  std::vector<std::unique_ptr<CBoundPort>> ports;

  // `open` lists (address, offset) pairs that listen.
  explicit CPortGrid(const std::vector<std::pair<std::string, uint16_t>>& open) {
    for (uint16_t candidate = 47000; candidate < 60000;
         candidate = static_cast<uint16_t>(candidate + 7)) {
      ports.clear();
      bool all = true;
      for (const std::string address : {"127.77.0.1", "127.77.0.2"}) {
        for (uint16_t offset = 0; offset < 4 && all; offset = static_cast<uint16_t>(offset + 1)) {
          bool listening = false;
          for (const auto& [openAddress, openOffset] : open) {
            listening = listening || (openAddress == address && openOffset == offset);
          }
          ports.push_back(std::make_unique<CBoundPort>(
              address, static_cast<uint16_t>(candidate + offset), listening));
          all = ports.back()->Bound();
        }
      }
      if (all) {
        base = candidate;
        return;
      }
    }
    ADD_FAILURE() << "no free ports";
  }
};

const CServiceNameTable& NoTable() {
  static const CServiceNameTable table{std::vector<std::filesystem::path>{}};
  return table;
}

struct CScanRun {
  CFakeNames names;
  CStopSignal stop;
  CRecordingListener listener;
  CResult result;
};

template <class TTool>
typename TTool::Settings DefaultSettings() {
  return CToolTypes<TTool>::SettingsFrom({});
}

template <class TTool>
std::string RunScan(CScanRun& run, const CServiceNameTable& table, typename TTool::Input input,
                    const typename TTool::Settings& settings) {
  EXPECT_TRUE(TTool::Check(input, settings).IsOk());
  CScanServices services{run.names, table};
  run.result = TTool::Run(input, settings, services, run.stop, run.listener);
  return TTool::Report(input, settings, run.listener.Output());
}

TEST(PortScanTest, ListsTheAnsweringPortsInProbeOrderAlikeOneAtATimeAndInParallel) {
  CPortGrid grid({{"127.77.0.1", 1}, {"127.77.0.2", 0}, {"127.77.0.2", 3}});
  ASSERT_NE(grid.base, 0);
  const uint16_t b = grid.base;
  const CServicesFile file("// test services\n" +
                           ServiceLine("grid", static_cast<uint16_t>(b + 1), "Grid Service"));
  const CServiceNameTable table(std::vector<std::filesystem::path>{file.Path()});

  std::vector<std::string> reports;
  for (const uint32_t parallel : {1u, 16u}) {
    SCOPED_TRACE(parallel);
    CScanRun run;
    auto settings = DefaultSettings<CPortScanTool>();
    // Given the wrong way round: the lower port comes first all the same.
    settings.startPort = b + 3u;
    settings.endPort = b;
    settings.timeout = 1;  // a connection completed within the only round counts
    settings.parallelProbes = parallel;
    reports.push_back(RunScan<CPortScanTool>(run, table, {"127.77.0.2", "127.77.0.1"}, settings));
    EXPECT_TRUE(run.result.IsOk());
    const auto& rows = run.listener.Output().rows;
    const std::string unknown = "알 수 없음";
    const std::vector<Row> expected = {
        {" 127.77.0.1 ", " " + std::to_string(b + 1) + " ", "grid - Grid Service", ""},
        {" 127.77.0.2 ", " " + std::to_string(b) + " ", unknown, ""},
        {" 127.77.0.2 ", " " + std::to_string(b + 3) + " ", unknown, ""},
    };
    EXPECT_EQ(std::vector<Row>(rows.begin(), rows.end()), expected);
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(reports[0].substr(0, reports[0].find("IP 번호")),
            "포트 검색\r\n호스트 주소(시작): 127.77.0.2\r\n호스트 주소(끝): 127.77.0.1\r\n\r\n"
            "포트(시작): " +
                std::to_string(b) + "\r\n포트(끝): " + std::to_string(b + 3) + "\r\n");
}

// A port that accepts is open whatever it says: its first words, or an empty cell when it says
// nothing in time.
TEST(PortScanTest, ShowResponseListsWhatAPortSaysFirstAndAnEmptyCellForASilentOne) {
  CFixtureServer greeter("127.0.0.1", 0, SOCK_STREAM,
                         {CFixtureStep::Send("220 ready\x1b[2J\r\n"), CFixtureStep::Stall(2s)});
  CFixtureServer silent("127.0.0.1", 0, SOCK_STREAM, {CFixtureStep::StallUntilClosed()});
  CFixtureServer chatty("127.0.0.1", 0, SOCK_STREAM,
                        {CFixtureStep::Send(std::string(300, 'x')), CFixtureStep::Stall(2s)});
  CFixtureServer closing("127.0.0.1", 0, SOCK_STREAM, {CFixtureStep::Close()});
  const CServiceNameTable& table = NoTable();
  for (const auto& [port, cell] : std::vector<std::pair<uint16_t, std::string>>{
           {greeter.Port(), "220 ready\\x1B[2J"},
           {silent.Port(), ""},
           {chatty.Port(), std::string(kMostResponseBytes, 'x')},
           {closing.Port(), ""}}) {
    SCOPED_TRACE(port);
    CScanRun run;
    auto settings = DefaultSettings<CPortScanTool>();
    settings.startPort = settings.endPort = port;
    settings.timeout = 1;
    settings.showResponse = true;
    RunScan<CPortScanTool>(run, table, {"127.0.0.1", ""}, settings);
    EXPECT_TRUE(run.result.IsOk());
    const auto& rows = run.listener.Output().rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], cell);
  }
}

// UDP rows name the port's UDP service, never the TCP one of the same number: a port that
// only has a TCP entry is unknown. A port nobody holds refuses the blank and is not listed.
TEST(PortScanTest, UdpPortsAnswerWithADatagramAndCarryTheirUdpServiceNames) {
  const CFixtureServer::Script answer{CFixtureStep::Expect(" "), CFixtureStep::Send("pong\n")};
  CFixtureServer both("127.0.0.1", 0, SOCK_DGRAM, answer);
  CFixtureServer tcpOnly("127.0.0.1", 0, SOCK_DGRAM, answer);
  const uint16_t refusing = CFixtureServer::ClosedPort("127.0.0.1", SOCK_DGRAM);
  const CServicesFile file(ServiceLine("exec", both.Port(), "remote exec") +
                           ServiceLine("biff", both.Port(), "comsat", "udp") +
                           ServiceLine("shell", tcpOnly.Port(), "no passwords used") +
                           ServiceLine("talk", refusing, "talk", "udp"));
  const CServiceNameTable table(std::vector<std::filesystem::path>{file.Path()});
  CScanRun run;
  auto settings = DefaultSettings<CPortScanTool>();
  settings.type = kPortScanUdp;
  settings.showResponse = true;
  for (const uint16_t port : {both.Port(), tcpOnly.Port(), refusing}) {
    settings.startPort = settings.endPort = port;
    RunScan<CPortScanTool>(run, table, {"127.0.0.1", ""}, settings);
    EXPECT_TRUE(run.result.IsOk());
  }
  const auto& rows = run.listener.Output().rows;
  const std::vector<Row> expected = {
      {" 127.0.0.1 ", " " + std::to_string(both.Port()) + " ", "biff - comsat", "pong"},
      {" 127.0.0.1 ", " " + std::to_string(tcpOnly.Port()) + " ", "알 수 없음", "pong"},
  };
  EXPECT_EQ(std::vector<Row>(rows.begin(), rows.end()), expected);
}

// The local port of this process's UDP socket connected to 127.0.0.1:`port`, while one is open.
std::optional<uint16_t> UdpSourcePortTo(uint16_t port) {
  for (int fd = 0; fd < 1024; ++fd) {
    int type = 0;
    socklen_t typeLength = sizeof type;
    sockaddr_in peer{};
    sockaddr_in local{};
    socklen_t peerLength = sizeof peer;
    socklen_t localLength = sizeof local;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM &&
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
        peer.sin_family == AF_INET && peer.sin_port == htons(port) &&
        peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
      return ntohs(local.sin_port);
    }
  }
  return std::nullopt;
}

sockaddr_in LoopbackEndpoint(uint16_t port) {
  sockaddr_in endpoint{};
  endpoint.sin_family = AF_INET;
  endpoint.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endpoint.sin_port = htons(port);
  return endpoint;
}

// A refusal (ICMP port unreachable) closes a UDP port at once. Here the port starts answering
// the probe right after refusing it: a probe that went on waiting would take that datagram
// for the port's answer. A refusal the kernel did not send (its ICMP rate limit) makes an
// attempt inconclusive, so a few are made.
TEST(PortProbeTest, ARefusedUdpPortIsClosedAtOnce) {
  const uint16_t port = CFixtureServer::ClosedPort("127.0.0.1", SOCK_DGRAM);
  for (int attempt = 0; attempt < 3; ++attempt) {
    CStopSignal stop;
    std::future<CPortAnswer> probe = std::async(
        std::launch::async, [&] { return ProbeUdpPort(Address("127.0.0.1"), port, stop); });
    std::optional<uint16_t> source;
    while (!source && probe.wait_for(1ms) == std::future_status::timeout) {
      source = UdpSourcePortTo(port);
    }
    int late = -1;
    if (source) {
      late = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      const sockaddr_in own = LoopbackEndpoint(port);
      const sockaddr_in prober = LoopbackEndpoint(*source);
      EXPECT_EQ(bind(late, reinterpret_cast<const sockaddr*>(&own), sizeof own), 0);
      EXPECT_EQ(connect(late, reinterpret_cast<const sockaddr*>(&prober), sizeof prober), 0);
      EXPECT_EQ(send(late, "late", 4, 0), 4);
    }
    const CPortAnswer answer = probe.get();
    // The blank reached the port after all (it was sent after the bind): no refusal to see.
    char blank = 0;
    const bool blankTaken = late >= 0 && recv(late, &blank, 1, MSG_DONTWAIT) == 1;
    if (late >= 0) close(late);
    if (!blankTaken && !answer.open) return;
  }
  ADD_FAILURE() << "a refused UDP port went on waiting and took a later datagram for its answer";
}

// A port that accepts and aborts at once (a RST) is open: the connect completed. Whether the
// reset comes before the probe has looked at its connect is up to the scheduler, so many
// probes are made.
TEST(PortProbeTest, APortThatAcceptsAndResetsAtOnceIsOpen) {
  CFixtureServer resetting("127.0.0.1", 0, SOCK_STREAM, {CFixtureStep::Reset()});
  for (const bool captureResponse : {false, true}) {
    SCOPED_TRACE(captureResponse);
    int missed = 0;
    for (int probe = 0; probe < 40; ++probe) {
      CStopSignal stop;
      const CPortAnswer answer =
          ProbeTcpPort(Address("127.0.0.1"), resetting.Port(), 5, captureResponse, stop);
      EXPECT_EQ(answer.socketError, 0);
      EXPECT_TRUE(answer.response.empty());
      if (!answer.open) ++missed;
    }
    EXPECT_EQ(missed, 0) << "of 40 probes";
  }
}

TEST(PortScanTest, AStopEndsAProbeThatWaitsWithoutLimit) {
  CFixtureServer silent("127.0.0.1", 0, SOCK_STREAM, {CFixtureStep::StallUntilClosed()});
  CScanRun run;
  const CServiceNameTable& table = NoTable();
  auto settings = DefaultSettings<CPortScanTool>();
  settings.startPort = settings.endPort = silent.Port();
  settings.timeout = 0;  // never runs out
  settings.showResponse = true;
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    run.stop.Stop();
  });
  RunScan<CPortScanTool>(run, table, {"127.0.0.1", ""}, settings);
  stopper.join();
  EXPECT_TRUE((run.result.status == EStatus::kStopped));
  EXPECT_TRUE(run.listener.Output().rows.empty());
}

TEST(ServiceScanTest, ListsTheAddressesThatAcceptWithNameAndService) {
  CPortGrid grid({{"127.77.0.2", 0}});
  ASSERT_NE(grid.base, 0);
  const CServicesFile file(ServiceLine("web", grid.base, "Test Web"));
  const CServiceNameTable table(std::vector<std::filesystem::path>{file.Path()});
  for (const uint32_t parallel : {1u, 8u}) {
    SCOPED_TRACE(parallel);
    CScanRun run;
    run.names.names = {{"127.77.0.2", "web.grid.test"}};
    auto settings = DefaultSettings<CServiceScanTool>();
    settings.port = grid.base;
    settings.nsLookup = true;
    settings.parallelProbes = parallel;
    const std::string report =
        RunScan<CServiceScanTool>(run, table, {"127.77.0.1", "127.77.0.3"}, settings);
    const auto& rows = run.listener.Output().rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{" 127.77.0.2 ", "web.grid.test", "web - Test Web"}));
    EXPECT_EQ(report.substr(0, report.find(" 주소\t")),
              "서비스 검색\r\n호스트 또는 IP 주소(시작): 127.77.0.1\r\n"
              "호스트 또는 IP 주소(끝): 127.77.0.3\r\n포트: " +
                  std::to_string(grid.base) + "\r\n\r\n");
  }
}

TEST(NameScanTest, ListsEveryAddressWithItsNameInOrderAlikeInParallel) {
  std::vector<std::vector<Row>> runs;
  for (const uint32_t parallel : {1u, 32u}) {
    CScanRun run;
    run.names.names = {{"192.0.2.255", "edge.test"}, {"192.0.3.0", "zero.test"}};
    run.names.delay = 1ms;
    auto settings = DefaultSettings<CNameScanTool>();
    settings.parallelProbes = parallel;
    RunScan<CNameScanTool>(run, NoTable(), {"192.0.3.44", "192.0.2.200"}, settings);
    const auto& rows = run.listener.Output().rows;
    runs.emplace_back(rows.begin(), rows.end());
  }
  EXPECT_EQ(runs[0], runs[1]);
  ASSERT_EQ(runs[0].size(), 101u);  // .200 to .255 and .0 to .44
  EXPECT_EQ(runs[0][0], (Row{" 1 ", "알 수 없음", "192.0.2.200"}));
  EXPECT_EQ(runs[0][55], (Row{" 56 ", "edge.test", "192.0.2.255"}));
  EXPECT_EQ(runs[0][56], (Row{" 57 ", "zero.test", "192.0.3.0"}));
  EXPECT_EQ(runs[0][100], (Row{" 101 ", "알 수 없음", "192.0.3.44"}));
}

TEST(NameScanTest, AStopDuringALookupLeavesThatRowWithItsOrdinalAlone) {
  for (const uint32_t parallel : {1u, 4u}) {
    SCOPED_TRACE(parallel);
    CScanRun run;
    run.names.slowAddress = "192.0.2.3";
    auto settings = DefaultSettings<CNameScanTool>();
    settings.parallelProbes = parallel;
    std::thread stopper([&] {
      std::this_thread::sleep_for(300ms);
      run.stop.Stop();
    });
    RunScan<CNameScanTool>(run, NoTable(), {"192.0.2.1", "192.0.2.9"}, settings);
    stopper.join();
    EXPECT_TRUE((run.result.status == EStatus::kStopped));
    const auto& rows = run.listener.Output().rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][2], "192.0.2.2");
    EXPECT_EQ(rows[2], (Row{" 3 ", "", ""}));
  }
}

TEST(ScanRangeTest, ARangeOfMoreAddressesThanAListKeepsIsAskedFirst) {
  CScanRun run;
  auto settings = DefaultSettings<CNameScanTool>();
  RunScan<CNameScanTool>(run, NoTable(), {"10.0.0.0", "10.1.0.0"}, settings);
  EXPECT_TRUE((run.result.status == EStatus::kStopped));
  EXPECT_EQ(run.names.Lookups(), 0u);
  ASSERT_EQ(run.listener.Output().messages.size(), 1u);
  EXPECT_EQ(run.listener.Output().messages[0], "65537개의 주소를 검색합니다. 계속하시겠습니까?");
}

TEST(ScanRangeTest, HostsAreCheckedAsTypedAndAnEmptyEndMeansTheStartAlone) {
  struct CCase {
    std::string start, end;
    unsigned messageId;  // 0: accepted
    std::string detail, checkedStart, checkedEnd;
  };
  const CCase cases[] = {
      {"  10.0.0.1 ", "", 0, "", "10.0.0.1", "10.0.0.1"},
      {"10.0.0.1", "   ", 0, "", "10.0.0.1", "10.0.0.1"},
      {"http://www.test/x", "mail@10.0.0.9", 0, "", "www.test", "10.0.0.9"},
      {"", "10.0.0.1", 106, "START", "", ""},
      {"user@", "10.0.0.1", 103, "START", "", ""},
      {"10.0.0.1", "user@", 103, "END", "", ""},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.start + " / " + c.end);
    std::string start = c.start;
    std::string end = c.end;
    const CResult result = CheckScanHosts(start, end);
    EXPECT_EQ(result.messageId, c.messageId);
    if (c.messageId == 0) {
      EXPECT_TRUE(result.IsOk());
      EXPECT_EQ(start, c.checkedStart);
      EXPECT_EQ(end, c.checkedEnd);
    } else {
      EXPECT_EQ(result.detail, c.detail);
    }
  }
}

TEST(ResponseCellTest, ShowsAResponseSafelyOnOneLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"SSH-2.0-Test\r\n", "SSH-2.0-Test"},
      {std::string("ab\0cd", 5), "ab"},
      {"two\r\nlines\n", "two\\r\\nlines"},
      {"tab\there", "tab\\there"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {"\xEB\x8B\xB5 \xE2\x9C\x93", "\xEB\x8B\xB5 \xE2\x9C\x93"},  // UTF-8 text stays
      {"\xDA\x5B\x1E\x80", "\\xDA[\\x1E\\x80"},                    // binary bytes do not
      {"", ""},
  };
  for (const auto& [response, cell] : cases) EXPECT_EQ(ResponseCell(response), cell);
}

}  // namespace
