// The echo terminal's run and `morvane-cli echo` against xinetd's echo service (TCP and UDP 7
// on MORVANE_INETD_ADDR).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "FakeLineSource.h"
#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "tools/echo/EchoTerminal.h"
#include "tools/echo/EchoTool.h"

namespace {

using namespace std::chrono_literals;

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

CCliRun RunCli(const std::vector<std::string>& args, const CCliOptions& options = {}) {
  return RunProgram(MORVANE_CLI, args, options);
}

TEST(EchoCliTest, SendsStandardInputAndPrintsTheReport) {
  const std::string host = PeerAddress("MORVANE_INETD_ADDR");
  const CCliRun run = RunCli({"echo", host}, {.input = "hello\nab\r\nlast line without LF"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string lines = "hello\nab\nlast line without LF\n";
  EXPECT_EQ(run.out,
            "에코\n원격 호스트 주소: " + host + "\n\n전송:\n" + lines + "\n\n수신됨:\n" + lines);
}

// The command line's exact form: morvane-cli echo [--port N] [--udp] [--hex] [--crlf-enter] HOST.
TEST(EchoCliTest, Options) {
  const std::string host = PeerAddress("MORVANE_INETD_ADDR");
  const CCliRun hex = RunCli({"echo", "--udp", "--hex", "--crlf-enter", host}, {.input = "hi\n"});
  EXPECT_EQ(hex.status, 0) << hex.err;
  EXPECT_NE(hex.out.find("000000 68 69 0d 0a"), std::string::npos) << hex.out;

  // --port leaves the echo port behind; 7 is still the echo service here.
  const CCliRun port = RunCli({"echo", "--port", "7", "--json", host}, {.input = "ok\n"});
  EXPECT_EQ(port.status, 0) << port.err;
  EXPECT_NE(port.out.find("\"UseEcho\":0"), std::string::npos) << port.out;
  EXPECT_NE(port.out.find("\"UseTCP\":1"), std::string::npos) << port.out;
  EXPECT_NE(port.out.find("\"sent\":\"ok\\r"), std::string::npos) << port.out;

  const CCliRun closed = RunCli({"echo", "--port", "9", host}, {.input = "x\n"});
  EXPECT_EQ(closed.status, 1);
  EXPECT_NE(closed.err.find("연결할 수 없음: " + host), std::string::npos) << closed.err;

  const CCliRun zero = RunCli({"echo", "--port", "0", host}, {.input = "x\n"});
  EXPECT_EQ(zero.status, 1);
  EXPECT_NE(zero.err.find("포트 번호를 지정해야 합니다."), std::string::npos) << zero.err;
}

// A host that never takes the connection is given up on at --timeout.
TEST(EchoCliTest, GivesUpOnASilentHostAtItsTimeout) {
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  const CCliRun run = RunCli({"echo", "--timeout", "1", silent}, {.input = "x\n", .guard = 30s});
  EXPECT_EQ(run.status, 1) << "-1: killed by the hang guard";
  EXPECT_EQ(run.err, "No answer from " + silent + " within 1 s.\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
