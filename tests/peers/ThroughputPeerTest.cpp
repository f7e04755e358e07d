// morvane-cli throughput inside run-isolated --peers: nginx serves MORVANE_WEB_ROOT on
// 127.0.0.6 (web.test, also HTTPS with a certificate for that name alone) and 127.0.0.10, and
// logs every request to MORVANE_WEB_ACCESS_LOG; /dir/ embeds a.gif, f.html, missing.gif
// (which does not exist), bg.gif and the code base applets (unquoted). vsftpd serves small.bin
// (300000 bytes) and large.bin (256 MiB at 8 MB/s) on 127.0.0.9 to one user, only as root.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "PeerEnvironment.h"

namespace {

using namespace std::chrono_literals;

CCliRun RunCli(const std::vector<std::string>& args, const CCliOptions& options = {}) {
  return RunProgram(MORVANE_CLI, args, options);
}

struct CRow {
  std::string number, name, time, size;
};

// The list of the report: the lines after the column headings that hold TABs (the timing
// lines after the report hold none).
std::vector<CRow> Rows(const std::string& out) {
  std::vector<CRow> rows;
  bool inList = false;
  for (const std::string& line : Lines(out)) {
    if (!inList) {
      inList = line == " # \t파일 이름\t시간\t크기\t";
      continue;
    }
    if (line.find('\t') == std::string::npos) break;
    std::vector<std::string> cells;
    size_t begin = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', begin)) {
      cells.push_back(line.substr(begin, tab - begin));
      begin = tab + 1;
    }
    if (begin < line.size()) cells.push_back(line.substr(begin));
    cells.resize(4);
    rows.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  EXPECT_TRUE(inList) << "no list in:\n" << out;
  return rows;
}

// The value after "CAPTION " on the report's line that starts so; empty when there is none.
std::string Readout(const std::string& out, const std::string& caption) {
  for (const std::string& line : Lines(out)) {
    if (line.rfind(caption + " ", 0) == 0) return line.substr(caption.size() + 1);
  }
  return {};
}

// The number before `unit` in "123 ms"-like text; -1 when the text is not of that form.
int64_t Number(const std::string& text, const std::string& unit) {
  const std::regex form("([0-9]+) " + unit);
  std::smatch match;
  if (!std::regex_match(text, match, form)) return -1;
  return std::stoll(match[1].str());
}

std::string ThreeDigits(uint64_t value) {
  std::string text = std::to_string(value);
  return std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
}

// The run's end status, which the report carries after the read-outs whatever happened.
bool HasEndStatus(const std::string& out, size_t items) {
  const std::regex form("총 연결 시간: [0-9]+\\.[0-9]{3} 초      총 항목: " +
                        std::to_string(items));
  const std::vector<std::string> lines = Lines(out);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return std::regex_match(line, form); });
}

// The statistics read-outs against the rows: sums and extremes of the measured rows, and the
// average as the last measured row left it, its divisor counting the error rows before it.
void ExpectStatisticsOfRows(const std::string& out, const std::vector<CRow>& rows) {
  uint64_t bytes = 0, milliseconds = 0, longest = 0, shortest = UINT64_MAX, average = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const CRow& row = rows[i];
    if (row.time.rfind("ERROR ", 0) == 0) continue;
    const int64_t time = Number(row.time, "ms");
    const int64_t size = Number(row.size, "bytes");
    ASSERT_GE(time, 1) << row.name << ": " << row.time;  // 0 counts as 1
    ASSERT_GE(size, 0) << row.name << ": " << row.size;
    bytes += static_cast<uint64_t>(size);
    milliseconds += static_cast<uint64_t>(time);
    longest = std::max(longest, static_cast<uint64_t>(time));
    shortest = std::min(shortest, static_cast<uint64_t>(time));
    average = milliseconds / (i + 1);
  }
  ASSERT_GT(milliseconds, 0u) << "no measured row in:\n" << out;
  EXPECT_EQ(Readout(out, "최대:"), std::to_string(longest) + " ms");
  EXPECT_EQ(Readout(out, "최소:"), std::to_string(shortest) + " ms");
  EXPECT_EQ(Readout(out, "평균:"), std::to_string(average) + " ms");
  EXPECT_EQ(Readout(out, "평균. 바이트/초:"), std::to_string(bytes * 1000 / milliseconds) + " bps");
  EXPECT_EQ(Readout(out, "총 전송 시간:"),
            std::to_string(milliseconds / 1000) + "." + ThreeDigits(milliseconds % 1000) + " sec");
  EXPECT_EQ(Readout(out, "총 전송량:"),
            std::to_string(bytes / 1024) + "." + ThreeDigits(bytes % 1024 * 1000 / 1024) + " Kb");
  EXPECT_TRUE(HasEndStatus(out, rows.size())) << out;
}

uint64_t FileSize(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return static_cast<uint64_t>(status.st_size);
}

// What a peer's log file (environment variable `name`) gains from the moment this is made.
class CLogTail {
 public:
  explicit CLogTail(const char* name) : m_path(PeerAddress(name)), m_start(Size()) {}

  std::vector<std::string> NewLines() const {
    std::ifstream log(m_path);
    log.seekg(static_cast<std::streamoff>(m_start));
    std::stringstream text;
    text << log.rdbuf();
    return Lines(text.str());
  }
  // The new lines once there are `count` of them, at most after 5 s: nginx logs a request
  // after its last byte went out, which the client may have read a moment before.
  std::vector<std::string> NewLines(size_t count) const {
    std::vector<std::string> lines = NewLines();
    for (int wait = 0; wait < 100 && lines.size() < count; ++wait) {
      std::this_thread::sleep_for(50ms);
      lines = NewLines();
    }
    return lines;
  }

 private:
  // vsftpd makes its log at the first connection.
  uint64_t Size() const {
    struct stat status {};
    return stat(m_path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
  }
  std::string m_path;
  uint64_t m_start;
};

// ---- HTTP ----

struct CItem {
  std::string name;  // as the row shows it
  std::string file;  // under the web root, for the size; empty: the row shows "ERROR 404"
};

struct CPageCase {
  std::string url;    // as typed
  std::string shown;  // as the report's "URL:" line shows it
  std::vector<CItem> items;
  std::vector<std::string> requests;  // as nginx logs them, in order
  std::string finalUrl;               // after redirects; empty: the report has no such line
};

TEST(ThroughputHttpTest, PageAndItsEmbeddedObjects) {
  const std::string root = PeerAddress("MORVANE_WEB_ROOT");
  const std::vector<CItem> dirItems = {{"/dir/", "dir/index.html"}, {"a.gif", "dir/a.gif"},
                                       {"f.html", "dir/f.html"},    {"missing.gif", ""},
                                       {"bg.gif", "dir/bg.gif"},    {"applets", "dir/applets"}};
  const std::vector<std::string> dirRequests = {
      "GET /dir/ HTTP/1.1 200",       "GET /dir/a.gif HTTP/1.1 200",
      "GET /dir/f.html HTTP/1.1 200", "GET /dir/missing.gif HTTP/1.1 404",
      "GET /dir/bg.gif HTTP/1.1 200", "GET /dir/applets HTTP/1.1 200"};
  const CPageCase cases[] = {
      // Objects in the order the page names them: img, frame, an img that does not exist
      // (before measured ones, so that it shows in their average), background, and the
      // unquoted code base (read to the next blank).
      {"http://web.test/dir/", "http://web.test/dir/", dirItems, dirRequests, ""},
      // nginx sends a folder asked for without its "/" there: followed, and timed in the
      // page's row, which names the page as typed.
      {"http://web.test/dir", "http://web.test/dir",
       [&] {
         std::vector<CItem> items = dirItems;
         items[0].name = "/dir";
         return items;
       }(),
       [&] {
         std::vector<std::string> requests = {"GET /dir HTTP/1.1 301"};
         requests.insert(requests.end(), dirRequests.begin(), dirRequests.end());
         return requests;
       }(),
       "http://web.test/dir/"},
      // Without a scheme: run as http://.
      {"web.test/dir/", "http://web.test/dir/", dirItems, dirRequests, ""},
      // Through TLS, the certificate checked and good for web.test.
      {"https://web.test/dir/", "https://web.test/dir/", dirItems, dirRequests, ""},
      // Objects resolve against the page's URL: beside the file it names.
      {"http://127.0.0.10/index.html",
       "http://127.0.0.10/index.html",
       {{"/index.html", "index.html"}, {"a.gif", ""}},
       {"GET /index.html HTTP/1.1 200", "GET /a.gif HTTP/1.1 404"}, ""},
      {"http://web.test/dir/index.html", "http://web.test/dir/index.html",
       [&] {
         std::vector<CItem> items = dirItems;
         items[0].name = "/dir/index.html";
         return items;
       }(),
       [&] {
         std::vector<std::string> requests = dirRequests;
         requests[0] = "GET /dir/index.html HTTP/1.1 200";
         return requests;
       }(),
       ""},
      // 64 MiB in one row, its size exact.
      {"http://127.0.0.6/large.bin",
       "http://127.0.0.6/large.bin",
       {{"/large.bin", "large.bin"}},
       {"GET /large.bin HTTP/1.1 200"},
       ""},
  };
  for (const CPageCase& c : cases) {
    SCOPED_TRACE(c.url);
    const CLogTail log("MORVANE_WEB_ACCESS_LOG");  // "METHOD URI PROTOCOL STATUS" a line
    const CCliRun run = RunCli({"throughput", c.url});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("속도 검사\nURL: " + c.shown + "\n", 0), 0u) << run.out;
    const std::vector<CRow> rows = Rows(run.out);
    ASSERT_EQ(rows.size(), c.items.size()) << run.out;
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(c.items[i].name);
      EXPECT_EQ(rows[i].number, std::to_string(i + 1));
      EXPECT_EQ(rows[i].name, c.items[i].name);
      if (c.items[i].file.empty()) {
        EXPECT_EQ(rows[i].time, "ERROR 404");
        EXPECT_EQ(rows[i].size, "");
      } else {
        EXPECT_GE(Number(rows[i].time, "ms"), 1) << rows[i].time;
        EXPECT_EQ(rows[i].size, std::to_string(FileSize(root + "/" + c.items[i].file)) + " bytes");
      }
    }
    ExpectStatisticsOfRows(run.out, rows);
    EXPECT_EQ(log.NewLines(c.requests.size()), c.requests);
    if (c.finalUrl.empty()) {
      EXPECT_EQ(run.out.find("Final URL:"), std::string::npos) << run.out;
    } else {
      // After the list, before the times that follow the report.
      const std::string line = "\nFinal URL: " + c.finalUrl + "\n";
      EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
      EXPECT_GT(run.out.find(line), run.out.find("\n6\tapplets\t")) << run.out;
    }
  }
}

// ---- failures that end the run ----

struct CFailureCase {
  std::vector<std::string> args;
  std::string input;  // standard input (the password)
  std::string error;  // part of what stderr shows: the transfer library's own words
};

void ExpectFailure(const CFailureCase& c) {
  std::vector<std::string> args = {"throughput"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  SCOPED_TRACE(testing::PrintToString(args));
  const CCliRun run = RunCli(args, {.input = c.input});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  // The report still comes, with the end status and no rows.
  ASSERT_EQ(run.out.rfind("속도 검사\nURL: ", 0), 0u) << "no report: \"" << run.out << "\"";
  EXPECT_TRUE(HasEndStatus(run.out, 0)) << run.out;
  EXPECT_TRUE(Rows(run.out).empty()) << run.out;
}

TEST(ThroughputFailureTest, ConnectionFailures) {
  const CFailureCase cases[] = {
      {{"http://127.0.0.6:81/"}, "", "Couldn't connect to server"},
      // No FTP server on the web server's address.
      {{"ftp://127.0.0.6/small.bin"}, "", "Couldn't connect to server"},
      // /etc/hosts does not know it and the resolver's server is not there.
      {{"http://nosuch.test/"}, "", "Couldn't resolve host"},
      // The certificate is for web.test only: checked, not waved through.
      {{"https://127.0.0.6/dir/"}, "", "no alternative certificate subject name matches"},
  };
  for (const CFailureCase& c : cases) ExpectFailure(c);
}

// A missing CA bundle (a minimal system without ca-certificates) is named, with its cure,
// rather than left to libcurl's "path? access rights?".
TEST(ThroughputFailureTest, MissingCaBundleSaysWhatToInstall) {
  const CCliRun run = RunCli({"throughput", "https://web.test/dir/"},
                             {.environment = {"CURL_CA_BUNDLE=/nonexistent/ca-bundle.crt"}});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.err.find("No readable CA certificate bundle at /nonexistent/ca-bundle.crt"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("sudo apt-get install ca-certificates"), std::string::npos) << run.err;
}

// libcurl and its libraries load for a transfer, and only then: the other tools start without
// them. The dynamic loader names every file it opens under LD_DEBUG=files.
TEST(ThroughputLibraryTest, OnlyATransferLoadsLibcurl) {
  const CCliOptions traced{.environment = {"LD_DEBUG=files"}};
  const CCliRun transfer = RunCli({"throughput", "http://127.0.0.6/dir/a.gif"}, traced);
  EXPECT_EQ(transfer.status, 0) << transfer.err;
  EXPECT_NE(transfer.err.find("libcurl.so.4"), std::string::npos) << transfer.err;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"routes"}, {"netstat"}, {"whois", "--server", "127.0.0.1", "a.test"}}) {
    SCOPED_TRACE(args.front());
    const CCliRun run = RunCli(args, traced);
    EXPECT_NE(run.err.find("libc.so.6"), std::string::npos) << run.err;  // the trace is there
    EXPECT_EQ(run.err.find("libcurl"), std::string::npos) << run.err;
  }
}

// ---- FTP (vsftpd, only as root) ----

class ThroughputFtpTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("MORVANE_FTP_ADDR") == nullptr) {
      GTEST_SKIP() << "run-isolated starts vsftpd only as root";
    }
    m_url = "ftp://" + PeerAddress("MORVANE_FTP_ADDR") + "/";
    m_user = PeerAddress("MORVANE_FTP_USER");
    m_password = PeerAddress("MORVANE_FTP_PASSWORD");
    m_root = PeerAddress("MORVANE_FTP_ROOT");
  }
  std::string m_url, m_user, m_password, m_root;
};

// One row per 4096-byte read, the last one shorter; the password from standard input.
TEST_F(ThroughputFtpTest, OneRowPerRead) {
  ASSERT_EQ(FileSize(m_root + "/small.bin"), 300000u);
  const CLogTail log("MORVANE_FTP_LOG");
  const CCliRun run =
      RunCli({"throughput", "--user", m_user, "--password-stdin", m_url + "small.bin"},
             {.input = m_password + "\n"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("속도 검사\nURL: " + m_url + "small.bin\n", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find(m_password), std::string::npos) << run.out;
  const std::vector<CRow> rows = Rows(run.out);
  ASSERT_EQ(rows.size(), 74u) << run.out;  // 73 × 4096 + 992
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(rows[i].number, std::to_string(i + 1));
    EXPECT_EQ(rows[i].name, "/small.bin");
    EXPECT_EQ(rows[i].size, i + 1 < rows.size() ? "4096 bytes" : "992 bytes");
  }
  ExpectStatisticsOfRows(run.out, rows);
  // Active mode: the client names a port of its own (PORT or EPRT) and never asks for one.
  size_t active = 0, passive = 0;
  for (const std::string& line : log.NewLines()) {
    if (line.find("FTP command:") == std::string::npos) continue;
    active +=
        line.find(", \"PORT ") != std::string::npos || line.find(", \"EPRT ") != std::string::npos;
    passive +=
        line.find(", \"PASV") != std::string::npos || line.find(", \"EPSV") != std::string::npos;
  }
  EXPECT_EQ(active, 1u);
  EXPECT_EQ(passive, 0u);
}

TEST_F(ThroughputFtpTest, LoginAndFileFailures) {
  const CFailureCase cases[] = {
      {{"--user", m_user, "--password-stdin", m_url + "small.bin"}, "wrong\n", "Login denied"},
      {{"--user", "nobody", "--password-stdin", m_url + "small.bin"},
       m_password + "\n",
       "Login denied"},
      // Anonymous: vsftpd takes no one but its user.
      {{m_url + "small.bin"}, "", "Login denied"},
      {{"--user", m_user, "--password-stdin", m_url + "nosuch.bin"},
       m_password + "\n",
       "Remote file not found"},
  };
  for (const CFailureCase& c : cases) ExpectFailure(c);
}

// Ctrl-C during a download that would last half a minute: the run ends after the read in
// progress, with the rows so far and the end status.
TEST_F(ThroughputFtpTest, InterruptEndsALongDownload) {
  const auto start = std::chrono::steady_clock::now();
  const CCliRun run =
      RunCli({"throughput", "--user", m_user, "--password-stdin", m_url + "large.bin"},
             {.input = m_password + "\n", .interruptAfter = 1500ms, .guard = 60s});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);  // a hang guard
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<CRow> rows = Rows(run.out);
  EXPECT_GT(rows.size(), 0u) << run.out;
  EXPECT_LT(rows.size(), FileSize(m_root + "/large.bin") / 4096) << run.out;
  for (const CRow& row : rows) ASSERT_EQ(row.size, "4096 bytes") << row.number;
  ExpectStatisticsOfRows(run.out, rows);
}

}  // namespace
