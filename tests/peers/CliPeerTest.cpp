// morvane-cli finger and whois against the peers: what it prints and how it exits.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FixtureServer.h"
#include "tools/textservice/TextQuery.h"

extern char** environ;

namespace {

struct CCliRun {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out, err;
};

// A file in the test's temporary folder that is removed with this object.
class CTempFile {
 public:
  CTempFile() {
    const char* folder = std::getenv("TMPDIR");
    m_path = std::string(folder != nullptr ? folder : "/tmp") + "/cli-XXXXXX";
    const int fd = mkstemp(m_path.data());
    if (fd < 0) throw std::runtime_error("mkstemp " + m_path);
    close(fd);
  }
  ~CTempFile() { unlink(m_path.c_str()); }
  CTempFile(const CTempFile&) = delete;
  CTempFile& operator=(const CTempFile&) = delete;

  const std::string& Path() const { return m_path; }
  std::string Text() const {
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string m_path;
};

std::string CommandLine(const std::vector<std::string>& args) {
  std::string line = "morvane-cli";
  for (const auto& arg : args) line += " " + arg;
  return line;
}

// Runs morvane-cli; with `interruptAfter`, sends it SIGINT (Ctrl-C) that long after the start.
CCliRun RunCli(std::vector<std::string> args,
               std::optional<std::chrono::milliseconds> interruptAfter = std::nullopt) {
  args.insert(args.begin(), MORVANE_CLI);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const CTempFile out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.Path().c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.Path().c_str(), O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CCliRun run;
  if (spawned != 0) return run;
  if (interruptAfter) {
    std::this_thread::sleep_for(*interruptAfter);
    kill(pid, SIGINT);
  }
  // Hang guard: a command that ignores Ctrl-C is killed, and shows as not having exited.
  std::jthread guard([pid](std::stop_token token) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!token.stop_requested() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!token.stop_requested()) kill(pid, SIGKILL);
  });
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  guard.request_stop();
  run.out = out.Text();
  run.err = err.Text();
  return run;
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
        CFailureCase{{"whois", "user@example.test"}, 1, "대상 서버를 입력해야 합니다\n"},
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
    const CCliRun run = RunCli(c.args, std::chrono::milliseconds(300));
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
      "\"SERVER\":\"127.0.0.3\",\"HOST\":\"example.test\"},\"settings\":{},\"rows\":[],"
      "\"readouts\":{},\"status\":\"\",\"messages\":[],\"result\":\"ok\",\"report\":"
      "\"도메인 조회\\r\\nbob@example.test\\r\\n\\r\\n도메인: example.test\\r\\n사용자: bob\\r\\n"
      "WhoIs 서버: 127.0.0.3\\r\\n\\r\\nDomain Name: EXAMPLE.TEST\\r\\n\"}\n");

  const CCliRun failed = RunCli({"whois", "--json", "--server", "127.0.0.9", "example.test"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("\"messages\":[\"연결할 수 없음: 127.0.0.9\"],\"result\":\"failed\""),
            std::string::npos)
      << failed.out;
}

}  // namespace
