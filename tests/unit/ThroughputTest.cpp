// The throughput test without daemons: the URL check, the statistics' texts, the report, and
// runs against fixture servers on 127.0.0.1 (an HTTP/1.1 server that keeps the connection,
// a small active-mode FTP server). The runs against nginx and vsftpd are peer tests.

#include "tools/throughput/Throughput.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "FixtureServer.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"

namespace {

using namespace std::chrono_literals;
using Row = std::vector<std::string>;

constexpr const char* kLoopback = "127.0.0.1";
const std::regex kEndStatus("총 연결 시간: [0-9]+\\.[0-9]{3} 초      총 항목: ([0-9]+)");

// ---- Check ----

TEST(ThroughputTest, CheckAcceptsHttpHttpsFtpAndPutsHttpBeforeTheRest) {
  struct CCase {
    const char* typed;
    const char* checked;  // nullptr: refused with message 228
  };
  const CCase cases[] = {
      {"http://host/dir/", "http://host/dir/"},
      {"https://host/", "https://host/"},
      {"ftp://host/pub/file.bin", "ftp://host/pub/file.bin"},
      {"HTTP://Host/A", "HTTP://Host/A"},  // kept as typed
      {"host/", "http://host/"},
      {"host", "http://host"},
      {"  host:8080/index.html \r\n", "http://host:8080/index.html"},
      {"127.0.0.1/a?b=c", "http://127.0.0.1/a?b=c"},
      {"gopher://x", nullptr},  // a scheme of its own is no host name
      {"mailto://a@b", nullptr},
      {"http://", nullptr},
      {"garbage with blanks", nullptr},
      {"", nullptr},
  };
  for (const CCase& check : cases) {
    CThroughputTool::Input input{check.typed, "", ""};
    const CResult result = CThroughputTool::Check(input, {});
    if (check.checked == nullptr) {
      EXPECT_TRUE(result.IsFailed()) << check.typed;
      EXPECT_EQ(result.messageId, ids::kThroughputBadUrl) << check.typed;
      EXPECT_EQ(result.detail, "URL") << check.typed;
    } else {
      EXPECT_TRUE(result.IsOk()) << check.typed;
      EXPECT_EQ(input.url, check.checked);
    }
  }
}

// ---- Texts of the statistics ----

TEST(ThroughputTest, StatisticsTexts) {
  const uint64_t gib = 1024ull * 1024 * 1024;
  EXPECT_EQ(ThroughputKilobytes(0), "0.000 Kb");
  EXPECT_EQ(ThroughputKilobytes(1), "0.000 Kb");
  EXPECT_EQ(ThroughputKilobytes(1023), "0.999 Kb");
  EXPECT_EQ(ThroughputKilobytes(1536), "1.500 Kb");
  EXPECT_EQ(ThroughputKilobytes(2048 + 256), "2.250 Kb");
  EXPECT_EQ(ThroughputKilobytes(5 * gib + 512), "5242880.500 Kb");

  EXPECT_EQ(ThroughputSeconds(0), "0.000 sec");
  EXPECT_EQ(ThroughputSeconds(7), "0.007 sec");
  EXPECT_EQ(ThroughputSeconds(2045), "2.045 sec");
  EXPECT_EQ(ThroughputSeconds(5'000'000'010ull), "5000000.010 sec");

  EXPECT_EQ(ThroughputRate(0, 0), "0 bps");
  EXPECT_EQ(ThroughputRate(1000, 1), "1000000 bps");
  EXPECT_EQ(ThroughputRate(1536, 3), "512000 bps");
  // bytes × 1000 would not fit in 64 bits.
  EXPECT_EQ(ThroughputRate(1ull << 62, 1000), "4611686018427387904 bps");
  EXPECT_EQ(ThroughputRate(6 * gib, 1500), "4294967296 bps");

  EXPECT_EQ(ThroughputMilliseconds(70000), "70000 ms");
  EXPECT_EQ(ThroughputEndStatus(65432, 7), "총 연결 시간: 65.432 초      총 항목: 7");
  EXPECT_EQ(ThroughputEndStatus(5, 0), "총 연결 시간: 0.005 초      총 항목: 0");
}

TEST(ThroughputTest, StatisticsCountErrorRowsInTheAverageOnly) {
  CThroughputStatistics statistics;
  statistics.Add(0, 100);  // within the same millisecond: counted as 1 ms
  EXPECT_EQ(statistics.Shortest(), 1u);
  EXPECT_EQ(statistics.TotalMilliseconds(), 1u);
  statistics.AddUnmeasured();
  statistics.AddUnmeasured();
  statistics.Add(70000, 3ull * 1024 * 1024 * 1024);  // longer than 65535 ms, over 2 GiB
  statistics.Add(29999, 3ull * 1024 * 1024 * 1024);

  CRecordingListener listener;
  statistics.Report(listener);
  const CRunOutput& output = listener.Output();
  EXPECT_EQ(statistics.Items(), 5u);
  EXPECT_EQ(output.Readout(kThroughputAverage, ""), "20000 ms");  // 100000 ms / 5 items
  EXPECT_EQ(output.Readout(kThroughputMaximum, ""), "70000 ms");
  EXPECT_EQ(output.Readout(kThroughputMinimum, ""), "1 ms");
  EXPECT_EQ(output.Readout(kThroughputTotalTime, ""), "100.000 sec");
  EXPECT_EQ(output.Readout(kThroughputTotalSize, ""), "6291456.097 Kb");  // 6 GiB + 100 bytes
  EXPECT_EQ(output.Readout(kThroughputRate, ""), "64424510 bps");
  for (const CReadout& readout : output.readouts) {
    EXPECT_EQ(readout.color, EReadoutColor::kYellow) << readout.name;
  }

  CThroughputStatistics slow;
  slow.Add(70000, 1);  // the first item sets the shortest however long it took
  EXPECT_EQ(slow.Shortest(), 70000u);
}

TEST(ThroughputTest, EmbeddedObjectUrlsResolveAgainstThePage) {
  struct CCase {
    const char* page;
    const char* reference;
    const char* url;  // nullptr: not fetched
  };
  const CCase cases[] = {
      {"http://host/site/index.html", "a.gif", "http://host/site/a.gif"},
      {"http://host/site/index.html", "img/a.gif", "http://host/site/img/a.gif"},
      {"http://host/site/index.html", "/a.gif", "http://host/a.gif"},
      {"http://host/site/index.html", "../a.gif", "http://host/a.gif"},
      {"http://host/site/index.html", "../../../a.gif", "http://host/a.gif"},
      {"http://host/site/index.html", "./x/../a.gif", "http://host/site/a.gif"},
      {"http://host/site/index.html", "http://elsewhere/a.gif", "http://elsewhere/a.gif"},
      {"https://host/site/", "//cdn.test/a.gif", "https://cdn.test/a.gif"},
      {"http://host/site/index.html", "HTTPS://Other:8443/a.gif", "https://Other:8443/a.gif"},
      {"http://host/site/index.html", "?v=2", "http://host/site/index.html?v=2"},
      {"http://host/site/page?x=1", "a.gif?v=2#top", "http://host/site/a.gif?v=2"},
      // The page itself: libcurl alone would make these the page's folder.
      {"http://host/site/index.html", "", "http://host/site/index.html"},
      {"http://host/site/index.html", "#top", "http://host/site/index.html"},
      // Blanks around are dropped, blanks within escaped.
      {"http://host/site/", " a b.gif\n", "http://host/site/a%20b.gif"},
      {"http://host:8080", "a.gif", "http://host:8080/a.gif"},
      {"http://host/site/index.html", "data:image/gif;base64,R0lGODlh", nullptr},
      {"http://host/site/index.html", "javascript:void(0)", nullptr},
      {"http://host/site/index.html", "mailto:a@b.test", nullptr},
      {"http://host/site/index.html", "ftp://host/pub/a.gif", nullptr},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " + " + c.reference);
    const std::optional<std::string> url = EmbeddedObjectUrl(c.page, c.reference);
    if (c.url == nullptr) {
      EXPECT_FALSE(url.has_value()) << *url;
    } else {
      EXPECT_EQ(url.value_or("(none)"), c.url);
    }
  }
}

// A password written into the URL is shown nowhere: not in the report's URL line.
TEST(ThroughputTest, UrlsAreShownWithoutTheirPassword) {
  struct CCase {
    const char* url;
    const char* shown;
  };
  const CCase cases[] = {
      {"https://alice:pw@host/", "https://alice@host/"},
      {"http://a:b@host:8080/x?y=1#z", "http://a@host:8080/x?y=1#z"},
      {"ftp://u:p:q@host/f", "ftp://u@host/f"},
      {"http://u:p@w@host/", "http://u@host/"},  // the user part ends at the last "@"
      {"http://:pw@host/", "http://@host/"},
      {"http://us%3Aer:p%40w@host/", "http://us%3Aer@host/"},
      {"http://alice@host/", "http://alice@host/"},
      {"http://host/a:b@c", "http://host/a:b@c"},  // in the path
      {"http://host?a:b@c", "http://host?a:b@c"},  // in the query
      {"http://host/", "http://host/"},
      {"host:80/", "host:80/"},
  };
  for (const CCase& c : cases) {
    EXPECT_EQ(UrlWithoutPassword(c.url), c.shown) << c.url;
    EXPECT_EQ(CThroughputTool::Report({c.url, "", ""}, {}, CRunOutput{})
                  .rfind("속도 검사\r\nURL: " + std::string(c.shown) + "\r\n", 0),
              0u)
        << c.url;
  }
}

// ---- Report ----

TEST(ThroughputTest, ReportByteForByte) {
  CRecordingListener listener;
  listener.OnReadout(kThroughputAverage, "6 ms", EReadoutColor::kYellow);
  listener.OnReadout(kThroughputMaximum, "12 ms", EReadoutColor::kYellow);
  listener.OnReadout(kThroughputMinimum, "12 ms", EReadoutColor::kYellow);
  listener.OnReadout(kThroughputRate, "170666 bps", EReadoutColor::kYellow);
  listener.OnReadout(kThroughputTotalSize, "2.000 Kb", EReadoutColor::kYellow);
  listener.OnReadout(kThroughputTotalTime, "0.012 sec", EReadoutColor::kYellow);
  listener.OnReadout(kThroughputStatus, "총 연결 시간: 0.020 초      총 항목: 2",
                     EReadoutColor::kYellow);
  listener.OnRow({"1", "/dir/", "12 ms", "2048 bytes"});
  listener.OnRow({"2", "a.gif", "ERROR 404", ""});
  listener.OnText(
      "#1 /dir/: lookup 0.010 ms, connect 0.100 ms, first byte 1.000 ms, total "
      "12.500 ms\r\n");
  const CThroughputTool::Input input{"http://host/dir/", "user", "secret"};
  EXPECT_EQ(CThroughputTool::Report(input, {}, listener.Output()),
            "속도 검사\r\n"
            "URL: http://host/dir/\r\n"
            "최대: 12 ms\r\n"
            "최소: 12 ms\r\n"
            "평균: 6 ms\r\n"
            "평균. 바이트/초: 170666 bps\r\n"
            "총 전송 시간: 0.012 sec\r\n"
            "총 전송량: 2.000 Kb\r\n"
            "총 연결 시간: 0.020 초      총 항목: 2\r\n"
            "\r\n"
            " # \t파일 이름\t시간\t크기\t\r\n"
            "1\t/dir/\t12 ms\t2048 bytes\t\r\n"
            "2\ta.gif\tERROR 404\t\t\r\n");
  EXPECT_EQ(CThroughputTool::CommandLineSummary(listener.Output()),
            "#1 /dir/: lookup 0.010 ms, connect 0.100 ms, first byte 1.000 ms, total 12.500 ms");

  // Before any run: the cleared read-outs.
  EXPECT_EQ(CThroughputTool::Report({"http://h/", "", ""}, {}, CRunOutput{}),
            "속도 검사\r\nURL: http://h/\r\n최대: 0 ms\r\n최소: 0 ms\r\n평균: 0 ms\r\n"
            "평균. 바이트/초: 0 bps\r\n총 전송 시간: 0 ms\r\n총 전송량: 0 Kb\r\n\r\n\r\n"
            " # \t파일 이름\t시간\t크기\t\r\n");
}

// ---- Runs against fixture servers ----

// Keeps every status the run showed, in order, and counts rows as they come.
class CThroughputListener : public CRecordingListener {
 public:
  void OnReadout(const std::string& name, const std::string& text, EReadoutColor color) override {
    CRecordingListener::OnReadout(name, text, color);
    if (name == kThroughputStatus) m_statuses.push_back(text);
  }
  void OnRow(const std::vector<std::string>& cells) override {
    CRecordingListener::OnRow(cells);
    ++m_rows;
  }
  const std::vector<std::string>& Statuses() const { return m_statuses; }
  size_t Rows() const { return m_rows.load(); }

 private:
  std::vector<std::string> m_statuses;
  std::atomic<size_t> m_rows{0};
};

// Runs the tool as the page does: the check, then the run.
CResult RunThroughput(const std::string& url, CStopSignal& stop, IRunListener& listener,
                      const std::string& user = {}, const std::string& password = {}) {
  // Whatever proxy the environment names, the fixtures are asked directly.
  setenv("no_proxy", "*", 1);
  CThroughputTool::Input input{url, user, password};
  const CResult checked = CThroughputTool::Check(input, {});
  if (!checked.IsOk()) return checked;
  CNoServices services;
  return CThroughputTool::Run(input, {}, services, stop, listener);
}

// Runs on a thread of its own, so the test can stop it.
std::future<CResult> StartThroughput(const std::string& url, CStopSignal& stop,
                                     IRunListener& listener) {
  return std::async(std::launch::async,
                    [url, &stop, &listener] { return RunThroughput(url, stop, listener); });
}

// Waits for `condition`, at most the fixture's guard.
template <class TCondition>
bool WaitUntil(TCondition condition) {
  const auto end = std::chrono::steady_clock::now() + CFixtureServer::kGuard;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

uint64_t Number(const std::string& text) {
  uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

uint64_t EndStatusItems(const std::string& status) {
  std::smatch match;
  if (!std::regex_match(status, match, kEndStatus)) return UINT64_MAX;
  return Number(match[1]);
}

// An HTTP server over a fixture: every request on a connection is answered from a table of
// paths (404 for the rest); the requests are kept with their headers. An answer can come in
// two parts with a pause between, and can leave the connection open without ending.
class CHttpFixture {
 public:
  struct CAnswer {
    std::string bytes;
    size_t pauseAt = 0;  // send this many bytes, pause, then the rest
    bool stall = false;  // after the bytes, wait for the client to hang up
    bool close = false;  // close the connection after the answer
  };

  explicit CHttpFixture(std::map<std::string, CAnswer> answers)
      : m_answers(std::move(answers)),
        m_server(kLoopback, 0, [this](int fd, const std::string& first) { Serve(fd, first); }) {}

  uint16_t Port() const { return m_server.Port(); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
  }
  std::vector<std::string> Requests() const {
    std::lock_guard lock(m_lock);
    return m_requests;
  }
  int Connections() const { return m_connections.load(); }
  bool Stalled() const { return m_stalled.load(); }
  bool Sent() const { return m_sent.load(); }  // the whole file, by a server that goes silent

  static std::string Ok(const std::string& body, const char* version = "HTTP/1.1") {
    return std::string(version) +
           " 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  }

 private:
  void Serve(int fd, std::string buffer) {
    ++m_connections;
    for (;;) {
      size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        char chunk[1024];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<size_t>(n));
      }
      const std::string request = buffer.substr(0, end + 4);
      buffer.erase(0, end + 4);
      {
        std::lock_guard lock(m_lock);
        m_requests.push_back(request);
      }
      const size_t pathStart = request.find(' ') + 1;
      const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
      const auto found = m_answers.find(path);
      const CAnswer answer =
          found != m_answers.end()
              ? found->second
              : CAnswer{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"};
      if (answer.pauseAt > 0) {
        CFixtureServer::SendAll(fd, std::string_view(answer.bytes).substr(0, answer.pauseAt));
        std::this_thread::sleep_for(50ms);
        CFixtureServer::SendAll(fd, std::string_view(answer.bytes).substr(answer.pauseAt));
      } else {
        CFixtureServer::SendAll(fd, answer.bytes);
      }
      if (answer.stall) {
        m_stalled = true;
        CFixtureServer::WaitForClose(fd);
        return;
      }
      if (answer.close) return;
    }
  }

  const std::map<std::string, CAnswer> m_answers;
  mutable std::mutex m_lock;
  std::vector<std::string> m_requests;  // guarded by m_lock
  std::atomic<int> m_connections{0};
  std::atomic<bool> m_stalled{false};
  std::atomic<bool> m_sent{false};
  CFixtureServer m_server;  // last: its thread ends before the members it uses
};

using Answers = std::map<std::string, CHttpFixture::CAnswer>;

TEST(ThroughputTest, HttpPageWithItsObjectsOnOneConnection) {
  // The page lists an object that is missing before one that is there; it is longer than a
  // receive or two and comes in two parts.
  const std::string page =
      "<html><frame src=\"missing.html\">" + std::string(3000, ' ') + "<img src=\"a.gif\"></html>";
  const std::string image(5000, 'G');
  std::string imageAnswer = "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\n" + image;
  const size_t imagePause = imageAnswer.size() - 2000;
  CHttpFixture server(Answers{{"/dir/", {CHttpFixture::Ok(page), 100}},
                              // Without a length: read to the end of the connection, every byte.
                              {"/dir/a.gif", {imageAnswer, imagePause, false, true}}});
  CStopSignal stop;
  CThroughputListener listener;
  const CResult result = RunThroughput(server.Url("/dir/"), stop, listener);
  ASSERT_TRUE(result.IsOk()) << result.Text();

  const CRunOutput& output = listener.Output();
  ASSERT_EQ(output.rows.size(), 3u);
  EXPECT_EQ(output.rows[0][0], "1");
  EXPECT_EQ(output.rows[0][1], "/dir/");
  EXPECT_EQ(output.rows[0][3], std::to_string(page.size()) + " bytes");
  EXPECT_EQ(output.rows[1], (Row{"2", "missing.html", "ERROR 404", ""}));
  EXPECT_EQ(output.rows[2][0], "3");
  EXPECT_EQ(output.rows[2][1], "a.gif");
  EXPECT_EQ(output.rows[2][3], "5000 bytes");
  const std::regex milliseconds("[1-9][0-9]* ms");
  EXPECT_TRUE(std::regex_match(output.rows[0][2], milliseconds)) << output.rows[0][2];
  EXPECT_TRUE(std::regex_match(output.rows[2][2], milliseconds)) << output.rows[2][2];

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const char* paths[] = {"GET /dir/ HTTP/1.1\r\n", "GET /dir/missing.html HTTP/1.1\r\n",
                         "GET /dir/a.gif HTTP/1.1\r\n"};
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].rfind(paths[i], 0), 0u) << requests[i];
    EXPECT_NE(requests[i].find("\r\nAccept: text/*\r\n"), std::string::npos) << requests[i];
    EXPECT_NE(requests[i].find("\r\nUser-Agent: Velumar Morvane\r\n"), std::string::npos);
    EXPECT_EQ(requests[i].find("Authorization"), std::string::npos);
  }
  EXPECT_EQ(server.Connections(), 1);  // the items share the page's connection

  // The error row counts in the average's divisor and nowhere else.
  const uint64_t first = Number(output.rows[0][2]);
  const uint64_t last = Number(output.rows[2][2]);
  EXPECT_EQ(output.Readout(kThroughputTotalTime, ""), ThroughputSeconds(first + last));
  EXPECT_EQ(output.Readout(kThroughputAverage, ""), ThroughputMilliseconds((first + last) / 3));
  EXPECT_EQ(output.Readout(kThroughputTotalSize, ""), ThroughputKilobytes(page.size() + 5000));
  EXPECT_EQ(output.Readout(kThroughputMaximum, ""), ThroughputMilliseconds(std::max(first, last)));
  EXPECT_EQ(output.Readout(kThroughputMinimum, ""), ThroughputMilliseconds(std::min(first, last)));
  EXPECT_EQ(EndStatusItems(output.Readout(kThroughputStatus, "")), 3u);
  EXPECT_EQ(output.Readout(kThroughputFinalUrl, "none"), "none");  // not redirected

  // The status follows the transfer and ends with the run's elapsed time.
  const std::vector<std::string>& statuses = listener.Statuses();
  const std::vector<std::string> expected = {FormatString(ids::kThroughputResolved, {kLoopback}),
                                             LoadString(ids::kThroughputConnecting),
                                             LoadString(ids::kThroughputConnected),
                                             LoadString(ids::kThroughputSending),
                                             LoadString(ids::kThroughputSent),
                                             LoadString(ids::kThroughputReceiving),
                                             LoadString(ids::kThroughputReceived),
                                             LoadString(ids::kThroughputClosing),
                                             LoadString(ids::kThroughputClosed)};
  size_t next = 0;
  for (const std::string& status : statuses) {
    if (next < expected.size() && status == expected[next]) ++next;
  }
  EXPECT_EQ(next, expected.size()) << "statuses out of order or missing";
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), LoadString(ids::kThroughputConnected)), 1);

  // Each item's times as curl splits them, kept out of the report.
  const std::regex split(
      "#([0-9]+) ([^:]+): lookup [0-9]+\\.[0-9]{3} ms, connect [0-9]+\\.[0-9]{3} ms, first "
      "byte [0-9]+\\.[0-9]{3} ms, total [0-9]+\\.[0-9]{3} ms");
  const std::string summary = CThroughputTool::CommandLineSummary(output);
  EXPECT_EQ(summary + "\r\n", output.text);
  std::vector<std::string> lines;
  for (size_t start = 0; start <= summary.size();) {
    const size_t end = std::min(summary.find("\r\n", start), summary.size());
    lines.push_back(summary.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 3u) << summary;
  const char* names[] = {"/dir/", "missing.html", "a.gif"};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, split)) << lines[i];
    EXPECT_EQ(match[1], std::to_string(i + 1));
    EXPECT_EQ(match[2], names[i]);
  }
  EXPECT_EQ(CThroughputTool::Report({server.Url("/dir/"), "", ""}, {}, output).find("lookup"),
            std::string::npos);
}

TEST(ThroughputTest, PageWithAnErrorIsNotScanned) {
  CHttpFixture server(Answers{{"/gone",
                               {"HTTP/1.1 404 Not Found\r\nContent-Length: 17\r\n\r\n"
                                "<img src=\"a.gif\">"}}});
  CStopSignal stop;
  CThroughputListener listener;
  ASSERT_TRUE(RunThroughput(server.Url("/gone"), stop, listener).IsOk());
  const CRunOutput& output = listener.Output();
  ASSERT_EQ(output.rows.size(), 1u);
  EXPECT_EQ(output.rows[0], (Row{"1", "/gone", "ERROR 404", ""}));
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(output.Readout(kThroughputAverage, "unset"), "unset");  // statistics untouched
  EXPECT_EQ(EndStatusItems(output.Readout(kThroughputStatus, "")), 1u);
}

TEST(ThroughputTest, CredentialsGoOnlyToAServerThatAsks) {
  CHttpFixture server(Answers{{"/", {CHttpFixture::Ok("open")}}});
  CStopSignal stop;
  CThroughputListener listener;
  ASSERT_TRUE(RunThroughput(server.Url("/"), stop, listener, "bob", "secret").IsOk());
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].find("Authorization"), std::string::npos);
}

TEST(ThroughputTest, RefusedConnectionFailsWithCurlsMessageAfterTheEndSteps) {
  const uint16_t port = CFixtureServer::ClosedPort(kLoopback);
  CStopSignal stop;
  CThroughputListener listener;
  const CResult result = RunThroughput("127.0.0.1:" + std::to_string(port) + "/", stop, listener);
  ASSERT_TRUE(result.IsFailed());
  EXPECT_NE(result.Text().find(curl_easy_strerror(CURLE_COULDNT_CONNECT)), std::string::npos)
      << result.Text();
  EXPECT_NE(result.Text().find(std::to_string(port)), std::string::npos) << result.Text();
  EXPECT_TRUE(listener.Output().rows.empty());
  EXPECT_EQ(EndStatusItems(listener.Output().Readout(kThroughputStatus, "")), 0u);
}

TEST(ThroughputTest, StopEndsAStalledTransferAtOnce) {
  // The page promises more than it sends and then says nothing.
  CHttpFixture server(
      Answers{{"/slow", {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<html>", 0, true}}});
  CStopSignal stop;
  CThroughputListener listener;
  std::future<CResult> run = StartThroughput(server.Url("/slow"), stop, listener);
  ASSERT_TRUE(WaitUntil([&] { return server.Stalled(); }));
  stop.Stop();
  // Far below the fixture's guard, which would otherwise have ended the transfer.
  ASSERT_EQ(run.wait_for(CFixtureServer::kGuard / 2), std::future_status::ready);
  EXPECT_EQ(run.get().status, EStatus::kStopped);
  EXPECT_TRUE(listener.Output().rows.empty());
  EXPECT_EQ(EndStatusItems(listener.Output().Readout(kThroughputStatus, "")), 0u);
}

TEST(ThroughputTest, StoppedBeforeTheStartAsksNothing) {
  CStopSignal stop;
  stop.Stop();
  CThroughputListener listener;
  EXPECT_EQ(RunThroughput("127.0.0.1:9/", stop, listener).status, EStatus::kStopped);
  ASSERT_EQ(listener.Statuses().size(), 1u);
  EXPECT_EQ(EndStatusItems(listener.Statuses()[0]), 0u);
}

// An answer that sends the client to `location`.
std::string Redirect(const char* status, const std::string& location) {
  return std::string("HTTP/1.1 ") + status + "\r\nLocation: " + location +
         "\r\nContent-Length: 0\r\n\r\n";
}

// Objects are asked for where the page's final URL puts them, on its server or another;
// only the page's own server may have the user's credentials.
TEST(ThroughputTest, ObjectsResolveAgainstTheFinalUrl) {
  const std::string unauthorized =
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
      "Content-Length: 0\r\n\r\n";
  CHttpFixture other(Answers{{"/abs.gif", {unauthorized}}});
  const std::string page = "<img src=\"a.gif\"><img src=\"/top.gif\"><img src=\"" +
                           other.Url("/abs.gif") +
                           "\"><img src=\"data:image/gif;base64,R0lGODlh\"><img src=\"/private\">";
  CHttpFixture server(Answers{{"/moved", {Redirect("302 Found", "/site/index.html")}},
                              {"/site/index.html", {CHttpFixture::Ok(page)}},
                              {"/site/a.gif", {CHttpFixture::Ok("A")}},
                              {"/top.gif", {CHttpFixture::Ok("TT")}},
                              {"/private", {unauthorized}}});
  CStopSignal stop;
  CThroughputListener listener;
  const CResult result =
      RunThroughput(server.Url("/moved"), stop, listener, "alice", "pw-7431");
  ASSERT_TRUE(result.IsOk()) << result.Text();

  // The data: reference is not fetched and has no row.
  const CRunOutput& output = listener.Output();
  ASSERT_EQ(output.rows.size(), 5u);
  EXPECT_EQ(output.rows[0][1], "/moved");
  EXPECT_EQ(output.rows[1][1], "a.gif");
  EXPECT_EQ(output.rows[1][3], "1 bytes");
  EXPECT_EQ(output.rows[2][1], "/top.gif");
  EXPECT_EQ(output.rows[2][3], "2 bytes");
  EXPECT_EQ(output.rows[3], (Row{"4", other.Url("/abs.gif"), "ERROR 401", ""}));
  EXPECT_EQ(output.rows[4][1], "/private");
  EXPECT_EQ(output.rows[4][2], "ERROR 401");

  std::vector<std::string> paths;
  for (const std::string& request : server.Requests()) {
    paths.push_back(request.substr(0, request.find("\r\n")));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "GET /moved HTTP/1.1", "GET /site/index.html HTTP/1.1",
                       "GET /site/a.gif HTTP/1.1", "GET /top.gif HTTP/1.1", "GET /private HTTP/1.1",
                       "GET /private HTTP/1.1"}));  // asked again with the credentials
  EXPECT_NE(server.Requests().back().find("\r\nAuthorization: Basic "), std::string::npos);
  // The other server asked as well, and was not told.
  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_EQ(other.Requests()[0].find("Authorization"), std::string::npos) << other.Requests()[0];
}

// ---- Redirects ----

TEST(ThroughputTest, RedirectsAreFollowedAndTimedWithTheItem) {
  const std::string page = "<html><img src=\"a.gif\"></html>";
  // The final answer's status comes 50 ms after the redirect's.
  CHttpFixture server(Answers{{"/site", {Redirect("301 Moved Permanently", "/site/")}},
                              {"/site/", {CHttpFixture::Ok(page), 1}},
                              {"/site/a.gif", {CHttpFixture::Ok("GIF89a")}}});
  CStopSignal stop;
  CThroughputListener listener;
  const CResult result = RunThroughput(server.Url("/site"), stop, listener);
  ASSERT_TRUE(result.IsOk()) << result.Text();

  const CRunOutput& output = listener.Output();
  ASSERT_EQ(output.rows.size(), 2u);
  // The row names the page as asked for; its time runs from the first status to the last
  // byte of the final answer.
  EXPECT_EQ(output.rows[0][1], "/site");
  EXPECT_GE(Number(output.rows[0][2]), 50u) << output.rows[0][2];
  EXPECT_EQ(output.rows[0][3], std::to_string(page.size()) + " bytes");
  EXPECT_EQ(output.rows[1][1], "a.gif");
  EXPECT_EQ(output.rows[1][3], "6 bytes");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].rfind("GET /site/ HTTP/1.1\r\n", 0), 0u) << requests[1];
  EXPECT_EQ(requests[2].rfind("GET /site/a.gif HTTP/1.1\r\n", 0), 0u) << requests[2];

  // Where the page was found in the end: a line after the list.
  EXPECT_EQ(output.Readout(kThroughputFinalUrl, ""), server.Url("/site/"));
  const std::string report = CThroughputTool::Report({server.Url("/site"), "", ""}, {}, output);
  EXPECT_TRUE(report.ends_with("\t6 bytes\t\r\nFinal URL: " + server.Url("/site/") + "\r\n"))
      << report;
}

// The password of the URL is used, and the final URL is shown without it.
TEST(ThroughputTest, PasswordOfTheUrlIsUsedButNotShown) {
  CHttpFixture server(Answers{{"/old", {Redirect("301 Moved Permanently", "/new")}},
                              {"/new", {CHttpFixture::Ok("page")}}});
  const std::string prefix = "http://alice:pw@127.0.0.1:" + std::to_string(server.Port());
  CStopSignal stop;
  CThroughputListener listener;
  ASSERT_TRUE(RunThroughput(prefix + "/old", stop, listener).IsOk());
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const std::string& request : requests) {
    EXPECT_NE(request.find("\r\nAuthorization: Basic YWxpY2U6cHc=\r\n"), std::string::npos)
        << request;
  }
  const std::string finalUrl = listener.Output().Readout(kThroughputFinalUrl, "");
  EXPECT_TRUE(finalUrl.ends_with("127.0.0.1:" + std::to_string(server.Port()) + "/new"))
      << finalUrl;
  EXPECT_EQ(finalUrl.find("pw"), std::string::npos) << finalUrl;
}

TEST(ThroughputTest, RedirectsStopAtTwentyAndAtOtherSchemes) {
  const uint16_t closed = CFixtureServer::ClosedPort(kLoopback);
  struct CCase {
    std::string path;
    CURLcode error;
    size_t requests;
  };
  const CCase cases[] = {
      {"/loop", CURLE_TOO_MANY_REDIRECTS, 21},  // the page and 20 redirects
      {"/to-ftp", CURLE_UNSUPPORTED_PROTOCOL, 1},
  };
  CHttpFixture server(Answers{
      {"/loop", {Redirect("302 Found", "/loop")}},
      {"/to-ftp",
       {Redirect("301 Moved Permanently", "ftp://127.0.0.1:" + std::to_string(closed) + "/f")}}});
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.path);
    const size_t before = server.Requests().size();
    CStopSignal stop;
    CThroughputListener listener;
    const CResult result = RunThroughput(server.Url(c.path), stop, listener);
    ASSERT_TRUE(result.IsFailed());
    EXPECT_NE(result.Text().find(curl_easy_strerror(c.error)), std::string::npos)
        << result.Text();
    EXPECT_EQ(server.Requests().size() - before, c.requests);
    EXPECT_TRUE(listener.Output().rows.empty());
  }
}

// A small FTP server for one file, active mode only: the dialogue libcurl has for a download
// (USER, PASS, PWD, EPRT or PORT, TYPE, SIZE, RETR, QUIT). The file goes out on a connection
// to the client's data port, unless the behaviour says otherwise.
struct CFtpBehaviour {
  // After this many bytes the server waits for the client to hang up.
  size_t stallAfter = std::string::npos;
  // False: the whole file goes out, and then nothing more, neither the 226 nor an answer to
  // QUIT.
  bool acknowledges = true;
  // Not empty: RETR gets this reply instead of the file.
  std::string refusal{};
};

class CFtpFixture {
 public:
  explicit CFtpFixture(std::string file, CFtpBehaviour behaviour = {})
      : m_file(std::move(file)),
        m_behaviour(std::move(behaviour)),
        m_server(
            kLoopback, 0, [this](int fd, const std::string&) { Serve(fd); },
            CFixtureServer::EFirstLine::Skip) {}

  std::string Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(m_server.Port()) + path;
  }
  std::vector<std::string> Commands() const {
    std::lock_guard lock(m_lock);
    return m_commands;
  }
  bool Stalled() const { return m_stalled.load(); }
  bool Sent() const { return m_sent.load(); }  // the whole file, by a server that goes silent

 private:
  static bool ReadLine(int fd, std::string& line) {
    line.clear();
    for (char c; recv(fd, &c, 1, 0) == 1;) {
      line += c;
      if (c == '\n') return true;
    }
    return false;
  }

  // "|1|127.0.0.1|40000|" (EPRT) or "127,0,0,1,156,64" (PORT).
  static sockaddr_in DataAddress(const std::string& verb, const std::string& argument) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::vector<std::string> parts;
    const char separator = verb == "EPRT" ? argument.front() : ',';
    std::string part;
    for (const char c : verb == "EPRT" ? argument.substr(1) : argument + ",") {
      if (c == separator) {
        parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    if (verb == "EPRT" && parts.size() >= 3) {
      inet_pton(AF_INET, parts[1].c_str(), &address.sin_addr);
      address.sin_port = htons(static_cast<uint16_t>(Number(parts[2])));
    } else if (parts.size() == 6) {
      const std::string host = parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
      inet_pton(AF_INET, host.c_str(), &address.sin_addr);
      address.sin_port = htons(static_cast<uint16_t>(Number(parts[4]) * 256 + Number(parts[5])));
    }
    return address;
  }

  void Serve(int fd) {
    CFixtureServer::SendAll(fd, "220 fixture\r\n");
    sockaddr_in data{};
    for (std::string line; ReadLine(fd, line);) {
      {
        std::lock_guard lock(m_lock);
        m_commands.push_back(line);
      }
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      const std::string verb = line.substr(0, line.find(' '));
      const std::string argument =
          line.find(' ') == std::string::npos ? std::string() : line.substr(line.find(' ') + 1);
      if (verb == "USER") {
        CFixtureServer::SendAll(fd, "331 password please\r\n");
      } else if (verb == "PASS") {
        CFixtureServer::SendAll(fd, "230 logged in\r\n");
      } else if (verb == "PWD") {
        CFixtureServer::SendAll(fd, "257 \"/\"\r\n");
      } else if (verb == "CWD") {
        CFixtureServer::SendAll(fd, "250 ok\r\n");
      } else if (verb == "EPRT" || verb == "PORT") {
        data = DataAddress(verb, argument);
        CFixtureServer::SendAll(fd, "200 ok\r\n");
      } else if (verb == "TYPE") {
        CFixtureServer::SendAll(fd, "200 binary\r\n");
      } else if (verb == "SIZE") {
        CFixtureServer::SendAll(fd, "213 " + std::to_string(m_file.size()) + "\r\n");
      } else if (verb == "RETR" && !m_behaviour.refusal.empty()) {
        CFixtureServer::SendAll(fd, m_behaviour.refusal + "\r\n");
      } else if (verb == "RETR") {
        CFixtureServer::SendAll(fd, "150 opening\r\n");
        SendFile(data);
        if (m_stalled) return;
        if (!m_behaviour.acknowledges) {
          m_sent = true;
          CFixtureServer::WaitForClose(fd);
          return;
        }
        CFixtureServer::SendAll(fd, "226 done\r\n");
      } else if (verb == "QUIT") {
        CFixtureServer::SendAll(fd, "221 bye\r\n");
        return;
      } else {
        CFixtureServer::SendAll(fd, "502 not here\r\n");
      }
    }
  }

  void SendFile(const sockaddr_in& address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      if (m_behaviour.stallAfter < m_file.size()) {
        CFixtureServer::SendAll(fd, std::string_view(m_file).substr(0, m_behaviour.stallAfter));
        m_stalled = true;
        CFixtureServer::WaitForClose(fd);
      } else {
        CFixtureServer::SendAll(fd, m_file);
      }
    }
    close(fd);
  }

  const std::string m_file;
  const CFtpBehaviour m_behaviour;
  mutable std::mutex m_lock;
  std::vector<std::string> m_commands;  // guarded by m_lock
  std::atomic<bool> m_stalled{false};
  std::atomic<bool> m_sent{false};
  CFixtureServer m_server;  // last: its thread ends before the members it uses
};

TEST(ThroughputTest, FtpFileInReadsOf4096Bytes) {
  std::string file(2 * 4096 + 1808, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7);
  CFtpFixture server(file);
  CStopSignal stop;
  CThroughputListener listener;
  const CResult result = RunThroughput(server.Url("/pub/file.bin"), stop, listener, "bob", "pw");
  ASSERT_TRUE(result.IsOk()) << result.Text();

  const CRunOutput& output = listener.Output();
  ASSERT_EQ(output.rows.size(), 3u);
  const char* sizes[] = {"4096 bytes", "4096 bytes", "1808 bytes"};
  for (size_t i = 0; i < output.rows.size(); ++i) {
    EXPECT_EQ(output.rows[i][0], std::to_string(i + 1));
    EXPECT_EQ(output.rows[i][1], "/pub/file.bin");
    EXPECT_TRUE(std::regex_match(output.rows[i][2], std::regex("[1-9][0-9]* ms")));
    EXPECT_EQ(output.rows[i][3], sizes[i]);
  }
  EXPECT_EQ(output.Readout(kThroughputTotalSize, ""), ThroughputKilobytes(file.size()));
  EXPECT_EQ(EndStatusItems(output.Readout(kThroughputStatus, "")), 3u);
  const std::vector<std::string>& statuses = listener.Statuses();
  EXPECT_EQ(statuses.front(), LoadString(ids::kThroughputFtpConnecting));
  // The look-up of the local address for the data port is no resolving of the server.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(),
                       FormatString(ids::kThroughputResolving, {kLoopback})),
            1);

  const std::vector<std::string> commands = server.Commands();
  const auto sent = [&](const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
  };
  EXPECT_TRUE(sent("USER bob\r\n"));
  EXPECT_TRUE(sent("PASS pw\r\n"));
  EXPECT_TRUE(sent("TYPE I\r\n"));  // binary
  EXPECT_TRUE(sent("RETR file.bin\r\n"));
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const std::string& command) {
    return command.rfind("EPRT ", 0) == 0 || command.rfind("PORT ", 0) == 0;  // active mode
  }));
  EXPECT_NE(output.text.find("#1-#3 /pub/file.bin: lookup "), std::string::npos) << output.text;
}

TEST(ThroughputTest, FtpStopEndsTheDownloadBetweenReads) {
  CFtpFixture server(std::string(8 * 4096, 'f'), {.stallAfter = 2 * 4096});
  CStopSignal stop;
  CThroughputListener listener;
  std::future<CResult> run = StartThroughput(server.Url("/big"), stop, listener);
  ASSERT_TRUE(WaitUntil([&] { return server.Stalled() && listener.Rows() == 2; }));
  stop.Stop();
  ASSERT_EQ(run.wait_for(CFixtureServer::kGuard / 2), std::future_status::ready);
  EXPECT_EQ(run.get().status, EStatus::kStopped);
  EXPECT_EQ(listener.Output().rows.size(), 2u);
  EXPECT_EQ(EndStatusItems(listener.Output().Readout(kThroughputStatus, "")), 2u);
}

// The file arrived but the server never acknowledges it, nor the QUIT that ends the session:
// libcurl would wait minutes for each reply. A stop ends the run at once all the same.
TEST(ThroughputTest, FtpStopDoesNotWaitForAServerThatNeverAnswersAgain) {
  CFtpFixture server(std::string(4096, 'f'), {.acknowledges = false});
  CStopSignal stop;
  CThroughputListener listener;
  std::future<CResult> run = StartThroughput(server.Url("/quiet"), stop, listener);
  ASSERT_TRUE(WaitUntil([&] { return server.Sent() && listener.Rows() == 1; }));
  stop.Stop();
  ASSERT_EQ(run.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(run.get().status, EStatus::kStopped);
  EXPECT_EQ(listener.Output().rows.size(), 1u);
}

// A refusal is told in the server's own words, not in a message of an earlier step.
TEST(ThroughputTest, FtpRefusalIsTheServersReply) {
  CFtpFixture server("file", {.refusal = "550 Failed to open file."});
  CStopSignal stop;
  CThroughputListener listener;
  const CResult result = RunThroughput(server.Url("/gone.bin"), stop, listener);
  EXPECT_TRUE(result.IsFailed());
  EXPECT_EQ(result.Text(), std::string(curl_easy_strerror(CURLE_REMOTE_FILE_NOT_FOUND)) +
                               ": 550 Failed to open file.");
}

}  // namespace
