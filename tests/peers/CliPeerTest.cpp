// morvane-cli finger and whois against the peers: what it prints and how it exits.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "FixtureServer.h"
#include "tools/textservice/TextQuery.h"

namespace {

std::string CommandLine(const std::vector<std::string>& args) {
  std::string line = "morvane-cli";
  for (const auto& arg : args) line += " " + arg;
  return line;
}

CCliRun RunCli(const std::vector<std::string>& args, const CCliOptions& options = {}) {
  return RunProgram(MORVANE_CLI, args, options);
}

TEST(CliPeerTest, FingerPrintsTheReportWithLfLines) {
  const CCliRun run = RunCli({"finger", "root@127.0.0.2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string header = "핑거\n\nroot@127.0.0.2\n도메인: 127.0.0.2\n사용자 ID: root\n\n";
  EXPECT_EQ(run.out.substr(0, header.size()), header);
  EXPECT_NE(run.out.find("\nLogin: root"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
}

struct CWhoisCliCase {
  std::vector<std::string> args;
  std::string sent;
  std::string out;
};

void PrintTo(const CWhoisCliCase& c, std::ostream* os) { *os << CommandLine(c.args); }

class WhoisCliTest : public testing::TestWithParam<CWhoisCliCase> {};

TEST_P(WhoisCliTest, PrintsTheReportOfTheServersAnswer) {
  const CFixtureServer server("127.0.0.3", kWhoisPort,
                              CFixtureServer::Answer("Domain Name: EXAMPLE.TEST\nStatus: ok\n"));
  const CCliRun run = RunCli(GetParam().args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(server.Requests(), std::vector<std::string>{GetParam().sent});
}

INSTANTIATE_TEST_SUITE_P(
    Reports, WhoisCliTest,
    testing::Values(
        CWhoisCliCase{{"whois", "--server", "127.0.0.3", "user@example.test"},
                      "user@example.test\r\n",
                      "도메인 조회\nuser@example.test\n\n도메인: example.test\n사용자: user\n"
                      "WhoIs 서버: 127.0.0.3\n\nDomain Name: EXAMPLE.TEST\nStatus: ok\n"},
        CWhoisCliCase{{"whois", "--crlf", "--server=whois.test", "--user", "admin", "example.test"},
                      "admin@example.test\r\n",
                      "도메인 조회\r\nadmin@example.test\r\n\r\n도메인: example.test\r\n"
                      "사용자: admin\r\nWhoIs 서버: whois.test\r\n\r\n"
                      "Domain Name: EXAMPLE.TEST\r\nStatus: ok\r\n"}));

struct CFailureCase {
  std::vector<std::string> args;
  int status;
  std::string err;  // start of what goes to stderr
};

void PrintTo(const CFailureCase& c, std::ostream* os) { *os << CommandLine(c.args); }

class CliFailureTest : public testing::TestWithParam<CFailureCase> {};

TEST_P(CliFailureTest, ExitsWithMessageAndNoReport) {
  const CCliRun run = RunCli(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.err.substr(0, GetParam().err.size()), GetParam().err) << run.err;
  EXPECT_EQ(run.out, "");
}

// Nothing listens on 127.0.0.9, so connects there are refused.
INSTANTIATE_TEST_SUITE_P(
    Failures, CliFailureTest,
    testing::Values(
        CFailureCase{{"finger", "root@127.0.0.9"}, 1, "연결할 수 없음: 127.0.0.9\n"},
        CFailureCase{
            {"whois", "--server", "127.0.0.9", "example.test"}, 1, "연결할 수 없음: 127.0.0.9\n"},
        // A missing required argument is a usage error like every other.
        CFailureCase{{"whois", "user@example.test"},
                     2,
                     "morvane-cli whois: SERVER is missing (--server); see --help\n"},
        CFailureCase{{"ping"}, 2, "morvane-cli ping: HOST is missing; see --help\n"},
        CFailureCase{{"ping", "   "}, 2, "morvane-cli ping: HOST is missing; see --help\n"},
        CFailureCase{{"finger"}, 2, "morvane-cli finger: nothing to look up"},
        // More than 65536 addresses: the window would ask first; here --force goes on.
        CFailureCase{{"pingscan", "127.0.0.1", "127.255.255.254"},
                     2,
                     "morvane-cli pingscan: 16777214개의 주소를 검색합니다. 계속하시겠습니까? "
                     "(--force goes on)\n"},
        // Row 0 asks the system resolver: a server given with it would be ignored.
        CFailureCase{{"dns", "--server", "127.0.0.4", "zone.test"},
                     2,
                     "morvane-cli dns: --server goes with a record type"},
        CFailureCase{{"whois", "--no-such-option", "example.test"},
                     2,
                     "morvane-cli whois: unknown option --no-such-option"}));

// Ctrl-C ends every command at once, even while a server says nothing: the report of what
// came so far prints and the exit is that of a run the user stopped, as for ping.
TEST(CliPeerTest, InterruptEndsAWaitForASilentServer) {
  // Accepts and stays silent until the client goes.
  const CFixtureServer silent("127.0.0.3", kWhoisPort,
                              [](int fd, const std::string&) { CFixtureServer::WaitForClose(fd); });
  const CFixtureServer silentFinger(
      "127.0.0.5", 79, [](int fd, const std::string&) { CFixtureServer::WaitForClose(fd); });
  // A name server that takes the query and never answers.
  const int dns = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  inet_pton(AF_INET, "127.0.0.6", &address.sin_addr);
  ASSERT_EQ(bind(dns, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  struct {
    std::vector<std::string> args;
    std::string firstLine;
  } const cases[] = {
      {{"finger", "root@127.0.0.5"}, "핑거\n"},
      {{"whois", "--server", "127.0.0.3", "example.test"}, "도메인 조회\n"},
      {{"dns", "--search-type", "A", "--server", "127.0.0.6", "zone.test"}, "DNS 조회\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CommandLine(c.args));
    const auto start = std::chrono::steady_clock::now();
    const CCliRun run = RunCli(c.args, {.interruptAfter = std::chrono::milliseconds(300)});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, c.firstLine.size()), c.firstLine);
  }
  close(dns);
}

// --json: one document on stdout with the inputs (and what the check made of them), the
// settings, the rows, the read-outs, the messages and the report.
TEST(CliPeerTest, JsonDocumentOfARun) {
  const CFixtureServer server("127.0.0.3", kWhoisPort,
                              CFixtureServer::Answer("Domain Name: EXAMPLE.TEST\n"));
  const CCliRun run = RunCli({"whois", "--json", "--server", "127.0.0.3", "bob@example.test"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "{\"tool\":\"whois\",\"inputs\":{\"DOMAIN\":\"bob@example.test\",\"USER\":\"bob\","
      "\"SERVER\":\"127.0.0.3\",\"HOST\":\"example.test\"},\"settings\":{\"Timeout\":60},"
      "\"rows\":[],\"rowsDropped\":0,"
      "\"readouts\":{},\"status\":\"\",\"messages\":[],\"result\":\"ok\",\"report\":"
      "\"도메인 조회\\r\\nbob@example.test\\r\\n\\r\\n도메인: example.test\\r\\n사용자: bob\\r\\n"
      "WhoIs 서버: 127.0.0.3\\r\\n\\r\\nDomain Name: EXAMPLE.TEST\\r\\n\"}\n");

  const CCliRun failed = RunCli({"whois", "--json", "--server", "127.0.0.9", "example.test"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("\"messages\":[\"연결할 수 없음: 127.0.0.9\"],\"result\":\"failed\""),
            std::string::npos)
      << failed.out;
}

// Into a pipe each row is printed once, in the report; the rows as they come are for a
// terminal.
TEST(CliPeerTest, RowsPrintOnceIntoAPipe) {
  const CCliRun run = RunCli({"ping", "--num-pings", "2", "--delay", "1", "127.0.0.1"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* row : {" 1 \t127.0.0.1\t", " 2 \t127.0.0.1\t"}) {
    const size_t first = run.out.find(row);
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(row, first + 1), std::string::npos) << run.out;
  }
}

// An answer cut short by a reset prints what came, says so on stderr and exits 1.
TEST(CliPeerTest, AnswerCutShortIsNoSuccess) {
  const CFixtureServer server(
      "127.0.0.3", kWhoisPort, SOCK_STREAM,
      {CFixtureStep::ExpectLine(), CFixtureStep::Send("Domain: EX"), CFixtureStep::Reset()});
  const CCliRun run = RunCli({"whois", "--server", "127.0.0.3", "example.test"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\n\nDomain: EX"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.rfind("연결이 끊어져 응답이 완전하지 않습니다: ", 0), 0u) << run.err;
}

// A server's escape sequences reach a terminal only as visible text; a pipe gets the bytes.
TEST(CliPeerTest, ControlCharactersFromAServerAreShownNotObeyed) {
  const std::string hostile = "\x1b]0;pwned\x07hello\x1b[2J\n";
  const CFixtureServer server("127.0.0.3", kWhoisPort, CFixtureServer::Answer(hostile));
  const std::vector<std::string> args{"whois", "--server", "127.0.0.3", "example.test"};
  EXPECT_NE(RunCli(args).out.find(hostile), std::string::npos);
  const std::string shown = RunCli(args, {.terminal = true}).out;
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  EXPECT_NE(shown.find("\\x1B]0;pwned\\x07hello\\x1B[2J"), std::string::npos) << shown;
}

}  // namespace
