// The echo terminal's run and `morvane-cli echo` against xinetd's echo service (TCP and UDP 7
// on MORVANE_INETD_ADDR).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "tools/echo/EchoTerminal.h"
#include "tools/echo/EchoTool.h"

extern char** environ;

namespace {

class CFakeLines final : public IEchoLineSource {
 public:
  explicit CFakeLines(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
  int Descriptor() const override { return -1; }
  bool Read(std::vector<std::string>& lines) override {
    lines.insert(lines.end(), m_lines.begin(), m_lines.end());
    m_lines.clear();
    return false;
  }

 private:
  std::vector<std::string> m_lines;
};

CEchoTool::Settings Defaults() {
  return CToolTypes<CEchoTool>::SettingsFrom(EchoTool().DefaultSettings());
}

TEST(EchoPeerTest, TcpEchoComesBackLineByLine) {
  const std::string host = PeerAddress("MORVANE_INETD_ADDR");
  CFakeLines lines({"hello", "ab", std::string(1500, 'x')});  // the last in three sends
  CEchoTool::Services services{&lines};
  CStopSignal stop;
  CRecordingListener listener;
  const CResult result = CEchoTool::Run({host}, Defaults(), services, stop, listener);
  EXPECT_TRUE(result.IsOk()) << result.Text();
  EXPECT_EQ(listener.Output().text, "hello\r\nab\r\n" + std::string(1500, 'x') + "\r\n");
}

TEST(EchoPeerTest, UdpEchoInHex) {
  const std::string host = PeerAddress("MORVANE_INETD_ADDR");
  CFakeLines lines({"0123456789abcdefghi"});
  CEchoTool::Services services{&lines};
  CStopSignal stop;
  CRecordingListener listener;
  CEchoTool::Settings settings = Defaults();
  settings.useTcp = false;
  settings.showAsHex = true;
  const CResult result = CEchoTool::Run({host}, settings, services, stop, listener);
  EXPECT_TRUE(result.IsOk()) << result.Text();
  // One datagram of 20 bytes: the Enter key's CR is the twentieth.
  EXPECT_EQ(listener.Output().text, FormatHexDump("0123456789abcdefghi\r"));
}

struct CCliRun {
  int status = -1;
  std::string out, err;
};

std::string TempPath() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/echo-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs morvane-cli with `input` as its standard input, stdout and stderr into files.
CCliRun RunCli(std::vector<std::string> args, const std::string& input) {
  args.insert(args.begin(), MORVANE_CLI);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string in = TempPath(), out = TempPath(), err = TempPath();
  std::ofstream(in, std::ios::binary) << input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CCliRun run;
  if (spawned == 0) {
    // Hang guard: a command that does not end is killed and shows as not having exited.
    std::jthread guard([pid](std::stop_token token) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!token.stop_requested() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!token.stop_requested()) kill(pid, SIGKILL);
    });
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    guard.request_stop();
  }
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  for (const std::string& path : {in, out, err}) unlink(path.c_str());
  return run;
}

TEST(EchoCliTest, SendsStandardInputAndPrintsTheReport) {
  const std::string host = PeerAddress("MORVANE_INETD_ADDR");
  const CCliRun run = RunCli({"echo", host}, "hello\nab\r\nlast line without LF");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string lines = "hello\nab\nlast line without LF\n";
  EXPECT_EQ(run.out,
            "에코\n원격 호스트 주소: " + host + "\n\n전송:\n" + lines + "\n\n수신됨:\n" + lines);
}

// The command line's exact form: morvane-cli echo [--port N] [--udp] [--hex] [--crlf-enter] HOST.
TEST(EchoCliTest, Options) {
  const std::string host = PeerAddress("MORVANE_INETD_ADDR");
  const CCliRun hex = RunCli({"echo", "--udp", "--hex", "--crlf-enter", host}, "hi\n");
  EXPECT_EQ(hex.status, 0) << hex.err;
  EXPECT_NE(hex.out.find("000000 68 69 0d 0a"), std::string::npos) << hex.out;

  // --port leaves the echo port behind; 7 is still the echo service here.
  const CCliRun port = RunCli({"echo", "--port", "7", "--json", host}, "ok\n");
  EXPECT_EQ(port.status, 0) << port.err;
  EXPECT_NE(port.out.find("\"UseEcho\":0"), std::string::npos) << port.out;
  EXPECT_NE(port.out.find("\"UseTCP\":1"), std::string::npos) << port.out;
  EXPECT_NE(port.out.find("\"sent\":\"ok\\r"), std::string::npos) << port.out;

  const CCliRun closed = RunCli({"echo", "--port", "9", host}, "x\n");
  EXPECT_EQ(closed.status, 1);
  EXPECT_NE(closed.err.find("연결할 수 없음: " + host), std::string::npos) << closed.err;

  const CCliRun zero = RunCli({"echo", "--port", "0", host}, "x\n");
  EXPECT_EQ(zero.status, 1);
  EXPECT_NE(zero.err.find("포트 번호를 지정해야 합니다."), std::string::npos) << zero.err;
}

}  // namespace
