// morvane-cli finger and whois against the peers: what it prints and how it exits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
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

CCliRun RunCli(std::vector<std::string> args) {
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
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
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

}  // namespace
