// The echo terminal without a window: typed keys to sends, received bytes to text or hex dump,
// the input check, the report, and the command line's run against fixture peers.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "FakeLineSource.h"
#include "FixtureServer.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "tools/echo/EchoTerminal.h"
#include "tools/echo/EchoTool.h"

namespace {

using namespace std::chrono_literals;
using Step = CFixtureStep;
using Sends = std::vector<std::string>;

struct CTypingCase {
  const char* name;
  bool sendOnEnter;
  bool enterCrLf;
  std::string keys;
  Sends sends;
};

Sends TypeAll(CEchoTyping& typing, const std::string& keys) {
  Sends sends;
  for (const char key : keys) {
    for (std::string& piece : typing.Type(key)) sends.push_back(std::move(piece));
  }
  return sends;
}

TEST(EchoTypingTest, KeysBecomeSends) {
  const std::vector<CTypingCase> cases = {
      {"line with Enter as its own code", true, false, "hello\r", {"hello\r"}},
      {"line with CR LF", true, true, "ab\r", {"ab\r\n"}},
      {"no Enter, no send", true, false, "abc", {}},
      {"two lines", true, false, "a\rbc\r", {"a\r", "bc\r"}},
      {"each character", false, false, "ab\r", {"a", "b", "\r"}},
      {"each character, Enter as CR LF", false, true, "a\r", {"a", "\r\n"}},
      {"NUL and high bytes go as they are",
       false,
       false,
       std::string("\0\xC3", 2),
       {std::string(1, '\0'), "\xC3"}},
  };
  for (const CTypingCase& test : cases) {
    CEchoTyping typing(test.sendOnEnter, test.enterCrLf);
    EXPECT_EQ(TypeAll(typing, test.keys), test.sends) << test.name;
  }
}

TEST(EchoTypingTest, FullLineGoesAtOnceAndNothingIsLost) {
  CEchoTyping typing(true, false);
  const Sends first = TypeAll(typing, std::string(kEchoBufferSize - 1, 'x'));
  EXPECT_TRUE(first.empty());
  // Three more: the line fills with the first, goes, and the other two start the next one.
  const Sends sends = typing.Type('y', 3);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0], std::string(kEchoBufferSize - 1, 'x') + "y");
  EXPECT_EQ(typing.Pending(), "yy");
  EXPECT_EQ(typing.Type('\r'), Sends{"yy\r"});
}

TEST(EchoTypingTest, RepeatCountsAreCappedAt512Bytes) {
  CEchoTyping each(false, true);
  EXPECT_EQ(each.Type('z', 3), Sends{"zzz"});
  const Sends enters = each.Type('\r', 1000);  // 1000 CR LF pairs: one send of 512 bytes
  ASSERT_EQ(enters.size(), 1u);
  EXPECT_EQ(enters[0].size(), kEchoBufferSize);
  EXPECT_EQ(enters[0].substr(0, 4), "\r\n\r\n");

  CEchoTyping line(true, true);
  const Sends pairs = line.Type('\r', 300);  // 600 bytes: a full line, then the rest
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].size(), kEchoBufferSize);
  EXPECT_EQ(pairs[1].size(), 600 - kEchoBufferSize);
}

TEST(EchoHexDumpTest, TwentyBytesGiveTwoLines) {
  std::string bytes = "0123456789ABCDEF";
  bytes += std::string("\0\x7f\xff", 3) + "z";
  const std::string expected =
      // offset, first byte, seven more, three extra blanks, eight more, three blanks, text
      "000000 30 31 32 33 34 35 36 37    38 39 41 42 43 44 45 46   0123456789ABCDEF\r\n"
      // the NUL adds nothing to the text; 12 missing positions are three blanks each
      "000010 00 7f ff 7a" +
      std::string(4 * 3 + 3 + 8 * 3, ' ') + "   \x7f\xffz\r\n";
  EXPECT_EQ(FormatHexDump(bytes), expected);
}

TEST(EchoHexDumpTest, ExactlySixteenAndOneByte) {
  EXPECT_EQ(FormatHexDump(std::string(16, 'a')),
            "000000 61 61 61 61 61 61 61 61    61 61 61 61 61 61 61 61   aaaaaaaaaaaaaaaa\r\n");
  EXPECT_EQ(FormatHexDump("Q"), "000000 51" + std::string(7 * 3 + 3 + 8 * 3, ' ') + "   Q\r\n");
  EXPECT_EQ(FormatHexDump(""), "");
  // Offsets count within one read: 512 bytes end at 0001f0.
  const std::string dump = FormatHexDump(std::string(kEchoBufferSize, 'b'));
  EXPECT_EQ(dump.substr(dump.rfind("\r\n", dump.size() - 3) + 2, 6), "0001f0");
}

TEST(EchoLineEndsTest, EveryLineEndBecomesCrLfAcrossPieces) {
  CEchoLineEnds ends;
  std::string text;
  for (const char* piece : {"a\r", "\nb\n", "c\r", "d\r\r\n"}) text += ends.Convert(piece);
  EXPECT_EQ(text, "a\r\nb\r\nc\r\nd\r\n\r\n");
  EXPECT_EQ(CEchoLineEnds().Convert(std::string("x\0y", 3)), std::string("x\0y", 3));
}

struct CCheckCase {
  std::string host;
  bool useEcho;
  uint32_t port;
  unsigned message;
  std::string detail;
  std::string normalized;
};

TEST(EchoCheckTest, InputsAndTheirMessages) {
  const std::vector<CCheckCase> cases = {
      {"  127.0.0.7 ", true, 0, 0, "", "127.0.0.7"},  // the port field does not count
      {"127.0.0.7", false, 0, ids::kPortMissing, "Port", "127.0.0.7"},
      {"127.0.0.7", false, 13, 0, "", "127.0.0.7"},
      {"127.0.0.7", false, 65536, ids::kPortMissing, "Port", "127.0.0.7"},
      {"   ", true, 7, ids::kHostMissing, "HOST", ""},
      {"alice@", true, 7, ids::kHostMissing, "HOST", ""},
      {"http://echo.test/path", true, 7, 0, "", "echo.test"},
  };
  for (const CCheckCase& test : cases) {
    std::string host = test.host;
    const CResult result = CheckEchoInput(host, test.useEcho, test.port);
    EXPECT_EQ(result.messageId, test.message) << test.host;
    EXPECT_EQ(result.detail, test.detail) << test.host;
    if (result.IsOk()) {
      EXPECT_EQ(host, test.normalized) << test.host;
    }
  }
}

TEST(EchoReportTest, CaptionHostSentAndReceived) {
  EXPECT_EQ(FormatEchoReport("echo.test", "hello\r\nab", "hello\r\nab\r\n"),
            "에코\r\n원격 호스트 주소: echo.test\r\n\r\n전송:\r\nhello\r\nab\r\n\r\n"
            "수신됨:\r\nhello\r\nab\r\n");
}

CEchoTool::Settings EchoSettings(bool tcp, uint16_t port) {
  return {.useEcho = false,
          .useTcp = tcp,
          .onEnter = true,
          .enterCrLf = false,
          .showAsHex = false,
          .port = port,
          .timeout = kDefaultEchoConnectSeconds};
}

struct CRunEnd {
  CResult result;
  CRunOutput output;
  std::vector<std::string> received;
  std::chrono::milliseconds took{};
};

CRunEnd RunEcho(CFixtureServer& server, CEchoTool::Settings settings,
                std::vector<std::string> lines) {
  settings.port = server.Port();
  CFakeLines source(std::move(lines));
  CEchoTool::Services services{&source};
  CStopSignal stop;
  CRecordingListener listener;
  CRunEnd end;
  const auto start = std::chrono::steady_clock::now();
  end.result = CEchoTool::Run({"127.0.0.1"}, settings, services, stop, listener);
  end.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  end.output = listener.Output();
  return end;
}

TEST(EchoRunTest, UdpSendsEachLineAsOneDatagramAndShowsTheAnswers) {
  CFixtureServer server("127.0.0.1", 0, SOCK_DGRAM,
                        {Step::Expect(""), Step::Send(std::string("back\0", 5) + "\r")});
  const CRunEnd end = RunEcho(server, EchoSettings(false, 0), {"hello", "ab"});
  EXPECT_TRUE(end.result.IsOk()) << end.result.Text();
  EXPECT_EQ(server.Received(), (std::vector<std::string>{"hello\r", "ab\r"}));
  // Two answers of six bytes: as many as were sent, so the run ends without the 2 s wait.
  EXPECT_EQ(end.output.text, std::string("back\0\r\nback\0\r\n", 14));
  EXPECT_EQ(CEchoTool::Report({"127.0.0.1"}, {}, end.output),
            FormatEchoReport("127.0.0.1", "hello\r\nab\r\n", end.output.text));
}

TEST(EchoRunTest, EachCharacterWithCrLfAndHex) {
  CFixtureServer server("127.0.0.1", 0, SOCK_DGRAM, {Step::Expect(""), Step::Send("xyz")});
  CEchoTool::Settings settings = EchoSettings(false, 0);
  settings.onEnter = false;
  settings.enterCrLf = true;
  settings.showAsHex = true;
  const CRunEnd end = RunEcho(server, settings, {"ab"});
  // The run may end before the server has taken the last datagram in.
  EXPECT_TRUE(server.WaitForServed(3));
  EXPECT_EQ(server.Received(), (std::vector<std::string>{"a", "b", "\r\n"}));
  // Each answer is a read of its own, its dump starting at offset 0. The run ends once as many
  // bytes came back as went out, which may be before the third answer.
  const std::string dump = FormatHexDump("xyz");
  ASSERT_GE(end.output.text.size(), 2 * dump.size());
  for (size_t at = 0; at < end.output.text.size(); at += dump.size()) {
    EXPECT_EQ(end.output.text.substr(at, dump.size()), dump);
  }
}

TEST(EchoRunTest, TcpEndsWhenThePeerCloses) {
  CFixtureServer server("127.0.0.1", 0, SOCK_STREAM,
                        {Step::Expect("one\r\r"), Step::Send("ONE"), Step::Close()});
  CEchoTool::Settings settings = EchoSettings(true, 0);
  const CRunEnd end = RunEcho(server, settings, {"one", ""});
  EXPECT_TRUE(end.result.IsOk());
  EXPECT_EQ(end.output.text, "ONE");
}

TEST(EchoRunTest, SilentPeerEndsTwoSecondsAfterTheInput) {
  CFixtureServer server("127.0.0.1", 0, SOCK_STREAM, {Step::StallUntilClosed()});
  const CRunEnd end = RunEcho(server, EchoSettings(true, 0), {"anyone?"});
  EXPECT_TRUE(end.result.IsOk());
  EXPECT_EQ(end.output.text, "");
  EXPECT_GE(end.took, 1900ms);
  EXPECT_LT(end.took, CFixtureServer::kGuard);  // hang guard
}

TEST(EchoRunTest, RefusedConnectionNamesTheHost) {
  const uint16_t closed = CFixtureServer::ClosedPort("127.0.0.1");
  CFakeLines source({"x"});
  CEchoTool::Services services{&source};
  CStopSignal stop;
  CRecordingListener listener;
  const CResult result =
      CEchoTool::Run({"127.0.0.1"}, EchoSettings(true, closed), services, stop, listener);
  EXPECT_EQ(result.Text(), "연결할 수 없음: 127.0.0.1");
}

// Standard input without line ends goes on in pieces of a bounded size rather than being held
// whole; a CR that may begin a CR LF waits for the next read.
TEST(EchoStdinTest, ALineWithoutEndGoesOnInPieces) {
  std::string input(kMaxHeldInputLine - 1, 'a');
  input += "\r\n";                              // a line end split over two reads
  input += std::string(2 * kMaxHeldInputLine, 'b');  // then no end until the input's
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(pipeFds[1]);
  const int savedStdin = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(pipeFds[0], STDIN_FILENO), STDIN_FILENO);
  close(pipeFds[0]);

  CStdinLineSource source;
  std::vector<CEchoInputPiece> pieces;
  for (int reads = 0; reads < 100 && source.Read(pieces); ++reads) {
  }
  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);

  std::string rebuilt;
  for (const CEchoInputPiece& piece : pieces) {
    EXPECT_LT(piece.text.size(), 2 * kMaxHeldInputLine);  // at most one read more
    rebuilt += piece.text + (piece.endsLine ? "\n" : "");
  }
  EXPECT_EQ(rebuilt, std::string(kMaxHeldInputLine - 1, 'a') + "\n" +
                         std::string(2 * kMaxHeldInputLine, 'b') + "\n");
  ASSERT_GE(pieces.size(), 3u);
  EXPECT_FALSE(pieces[0].endsLine);  // the a's, before their CR LF came whole
  EXPECT_EQ(pieces[0].text, std::string(kMaxHeldInputLine - 1, 'a'));
  EXPECT_TRUE(pieces[1].endsLine);
  EXPECT_EQ(pieces[1].text, "");
}

}  // namespace
