// The e-mail verifier's pieces that need no name server: the address split, the SMTP
// dialogue with one server (scripted fixture servers on loopback, any port), the verdict and
// the report. The whole run, with its MX lookups, is in tests/peers/EmailPeerTest.cpp.

#include "tools/dns/EmailVerify.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "FixtureServer.h"
#include "core/StopSignal.h"

namespace {

using namespace std::chrono_literals;
using Step = CFixtureStep;
using Script = CFixtureServer::Script;

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kAddress = "alice@mail.test";

sockaddr_in LoopbackAt(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, kLoopback, &address.sin_addr);
  return address;
}

struct CDialogue {
  CSmtpAttempt attempt;
  std::string text;      // what the run showed
  std::string received;  // what the server read
};

CDialogue Talk(Script script, bool useVrfy, bool verbose = true, CSmtpTimeouts timeouts = {}) {
  CDialogue dialogue;
  const CFixtureServer server(kLoopback, 0, SOCK_STREAM, std::move(script));
  CStopSignal stop;
  CRecordingListener listener;
  dialogue.attempt = VerifyAtServer(LoopbackAt(server.Port()), "mx.mail.test", kAddress, "alice",
                                    verbose, useVrfy, timeouts, stop, listener);
  EXPECT_TRUE(server.WaitForServed(1));
  const std::vector<std::string> received = server.Received();
  if (!received.empty()) dialogue.received = received.front();
  dialogue.text = listener.Output().text;
  return dialogue;
}

// The opening the server plays before the step under test.
Script Greeted(std::string greeting, Script rest) {
  Script script{Step::Send(std::move(greeting)), Step::Expect("HELO Morvane\r\n"),
                Step::Send("250 mx.mail.test\r\n")};
  script.insert(script.end(), rest.begin(), rest.end());
  return script;
}

const char* const kConnecting = "mx.mail.test 메일 서버에 127.0.0.1 IP로 연결하는 중\r\n";
const std::string kPassed = "\r\n\t시험 통과됨: 전자우편 주소: alice@mail.test 검증됨!\r\n\r\n";
const std::string kVrfyPassed =
    "\r\n\t시험 통과됨: 전자우편 주소: alice@mail.test 검증됨!\r\n\r\n"
    "주의: VRFY 명령을 성공적으로 수행했습니다; 많은 메일 서버들이 "
    "명령에 실패한 경우에도 성공 코드를 반환합니다.\r\n\r\n";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(EmailVerifyTest, SplitsWhatWasTyped) {
  const struct {
    const char* typed;
    const char* userField;
    CEmailParts parts;  // address, user, domain
  } cases[] = {
      {"alice@mail.test", "", {"alice@mail.test", "alice", "mail.test"}},
      {"  alice@mail.test ", "bob", {"alice@mail.test", "alice", "mail.test"}},
      {"Alice Example <alice@mail.test>", "", {"alice@mail.test", "alice", "mail.test"}},
      {"[alice@mail.test]", "", {"alice@mail.test", "alice", "mail.test"}},
      {"mailto:alice@mail.test", "", {"alice@mail.test", "alice", "mail.test"}},
      {"Alice <mailto:alice@mail.test>", "", {"alice@mail.test", "alice", "mail.test"}},
      // A domain alone takes the user field's user.
      {"mail.test", " bob ", {"bob@mail.test", "bob", "mail.test"}},
      {"@mail.test", "bob", {"bob@mail.test", "bob", "mail.test"}},
      {"mail.test", "", {"@mail.test", "", "mail.test"}},
      // A user without a domain stays an address without "@".
      {"", "bob", {"bob", "bob", ""}},
      {"   ", "bob", {"bob", "bob", ""}},
      {"", "", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\" and \"" + c.userField + "\"");
    const CEmailParts parts = SplitEmailAddress(c.typed, c.userField);
    EXPECT_EQ(parts.address, c.parts.address);
    EXPECT_EQ(parts.user, c.parts.user);
    EXPECT_EQ(parts.domain, c.parts.domain);
  }
}

TEST(EmailVerifyTest, CheckFillsTheInputsAndRefusesNothingTyped) {
  CEmailVerifyTool::Input input{"Alice <alice@mail.test>", "", " 127.0.0.4 ", ""};
  ASSERT_TRUE(CEmailVerifyTool::Check(input, {}).IsOk());
  EXPECT_EQ(input.address, "alice@mail.test");
  EXPECT_EQ(input.user, "alice");
  EXPECT_EQ(input.domain, "mail.test");
  EXPECT_EQ(input.server, "127.0.0.4");

  CEmailVerifyTool::Input empty{"  ", "", "127.0.0.4", ""};
  const CResult nothing = CEmailVerifyTool::Check(empty, {});
  EXPECT_TRUE(nothing.IsFailed());
  EXPECT_EQ(nothing.Text(), "");  // the page does nothing, says nothing
}

TEST(EmailVerifyTest, ControlCharactersAreRefusedWithAMessage) {
  // Each would reach the mail server inside a command, or name no host.
  const struct {
    CEmailVerifyTool::Input input;
    const char* field;
  } cases[] = {
      {{"alice@mail.test\r\nRCPT TO:<eve@mail.test>", "", "127.0.0.4", ""}, "도메인"},
      {{"alice@mail.test\n", "", "127.0.0.4", ""}, "도메인"},
      {{"mail.test", "alice\rVRFY root", "127.0.0.4", ""}, "사용자 ID"},
      {{"mail.test", "al\tice", "127.0.0.4", ""}, "사용자 ID"},
      {{"alice@mail.test", "", "127.0.0.4\r\n", ""}, "DNS 서버"},
      {{std::string("alice@mail.test") + '\0', "", "", ""}, "도메인"},
      {{"alice@mail.test\x7f", "", "", ""}, "도메인"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(
        testing::PrintToString(c.input.address + "|" + c.input.user + "|" + c.input.server));
    const std::string problem = CEmailVerifyTool::InputProblem(c.input);
    EXPECT_EQ(problem, std::string("The ") + c.field +
                           " field holds a control character (such as CR or LF): nothing is sent.");
    CEmailVerifyTool::Input checked = c.input;
    const CResult result = CEmailVerifyTool::Check(checked, {});
    EXPECT_TRUE(result.IsFailed());
    EXPECT_EQ(result.Text(), problem);
  }
  // Letters beyond ASCII are no control characters.
  CEmailVerifyTool::Input korean{"사용자@메일.test", "", "127.0.0.4", ""};
  EXPECT_EQ(CEmailVerifyTool::InputProblem(korean), "");
}

TEST(EmailVerifyTest, LoopbackAndUnspecifiedExchangersAreNotRoutable) {
  const struct {
    const char* address;
    bool routable;
  } cases[] = {
      {"0.0.0.0", false},         {"0.1.2.3", false},   {"127.0.0.1", false},
      {"127.255.255.254", false}, {"224.0.0.1", false}, {"255.255.255.255", false},
      {"240.0.0.1", false},       {"1.0.0.1", true},    {"10.0.0.25", true},
      {"126.255.255.255", true},  {"128.0.0.1", true},  {"198.18.25.21", true},
      {"223.255.255.255", true},
  };
  for (const auto& c : cases) {
    in_addr address{};
    ASSERT_EQ(inet_pton(AF_INET, c.address, &address), 1) << c.address;
    EXPECT_EQ(IsRoutableMailAddress(address), c.routable) << c.address;
  }
}

TEST(EmailVerifyTest, ReplyTestIsTheFirstDigit) {
  for (const char* positive : {"1", "211 help", "250 ok", "354 go on", "3"}) {
    EXPECT_TRUE(IsPositiveReply(positive)) << positive;
  }
  for (const char* negative : {"", "421 busy", "550 no", "0 zero", "hello", " 250", "-250"}) {
    EXPECT_FALSE(IsPositiveReply(negative)) << negative;
  }
}

TEST(EmailVerifyTest, WholeDialogueShownWhenVerbose) {
  const CDialogue d = Talk(
      {Step::Send("220 mx.mail.test ESMTP\r\n"), Step::Expect("HELO Morvane\r\n"),
       Step::Send("250 mx.mail.test\r\n"), Step::Expect("MAIL FROM:<alice@mail.test>\r\n"),
       Step::Send("250 2.1.0 Ok\r\n"), Step::Expect("RCPT TO:<alice@mail.test>\r\n"),
       Step::Send("250 2.1.5 Ok\r\n"), Step::Expect("QUIT\r\n"), Step::Send("221 2.0.0 Bye\r\n")},
      false);
  EXPECT_EQ(d.text, std::string(kConnecting) +
                        "220 mx.mail.test ESMTP\r\n"
                        "HELO Morvane\r\n250 mx.mail.test\r\n"
                        "MAIL FROM:<alice@mail.test>\r\n250 2.1.0 Ok\r\n"
                        "RCPT TO:<alice@mail.test>\r\n250 2.1.5 Ok\r\n" +
                        kPassed + "QUIT\r\n221 2.0.0 Bye\r\n");
  EXPECT_EQ(d.attempt.verdict, EMailVerdict::kDeliverable);
  EXPECT_EQ(d.attempt.detail, "250 2.1.5 Ok");
  EXPECT_FALSE(d.attempt.vrfyPassed);
  EXPECT_FALSE(d.attempt.endsRun);
}

TEST(EmailVerifyTest, QuietDialogueShowsOnlyProgress) {
  const CDialogue d =
      Talk(Greeted("220 hi\r\n",
                   {Step::Expect("MAIL FROM:<alice@mail.test>\r\n"), Step::Send("250 ok\r\n"),
                    Step::Expect("RCPT TO:<alice@mail.test>\r\n"),
                    Step::Send("550 5.1.1 unknown user\r\n"), Step::Expect("QUIT\r\n"),
                    Step::Send("221 bye\r\n")}),
           false, false);
  EXPECT_EQ(d.text, kConnecting);  // a refused RCPT TO has no pass message
  EXPECT_EQ(d.attempt.verdict, EMailVerdict::kRejected);
  EXPECT_EQ(d.attempt.detail, "550 5.1.1 unknown user");
}

// Each case: what the server plays, what it must have read, and how the attempt ended.
TEST(EmailVerifyTest, DialogueFollowsTheReplies) {
  const std::string helo = "HELO Morvane\r\n";
  const std::string mail = "MAIL FROM:<alice@mail.test>\r\n";
  const std::string rcpt = "RCPT TO:<alice@mail.test>\r\n";
  const std::string quit = "QUIT\r\n";
  const struct {
    const char* name;
    Script script;
    bool useVrfy;
    std::string received;
    EMailVerdict verdict;
    std::string detail;
    bool vrfyPassed;
    bool endsRun;
  } cases[] = {
      {"greeting of continuation lines sent together",
       {Step::Send("220-mx.mail.test ESMTP\r\n220-no UCE\r\n220 ready\r\n"), Step::Expect(helo),
        Step::Send("250-mx.mail.test\r\n250-PIPELINING\r\n250 8BITMIME\r\n"), Step::Expect(mail),
        Step::Send("250 ok\r\n"), Step::Expect(rcpt), Step::Send("250 ok\r\n"), Step::Expect(quit),
        Step::Send("221 bye\r\n")},
       false,
       helo + mail + rcpt + quit,
       EMailVerdict::kDeliverable,
       "250 ok",
       false,
       false},
      {"greeting of final lines sent together",
       Greeted("220 mx.mail.test\r\n220 still here\r\n",
               {Step::Expect(mail), Step::Send("250 ok\r\n"), Step::Expect(rcpt),
                Step::Send("451 4.7.1 greylisted, try again later\r\n"), Step::Expect(quit),
                Step::Send("221 bye\r\n")}),
       false, helo + mail + rcpt + quit, EMailVerdict::kTemporarilyRefused,
       "451 4.7.1 greylisted, try again later", false, false},
      {"continuation line awaited",
       {Step::Send("220-mx.mail.test\r\n"), Step::Stall(100ms), Step::Send("220 ready\r\n"),
        Step::Expect(helo), Step::Send("554 go away\r\n"), Step::Expect(quit),
        Step::Send("221 bye\r\n")},
       false,
       helo + quit,
       EMailVerdict::kRefusedEarly,
       "554 go away",
       false,
       false},
      {"VRFY of the address passes, MAIL FROM and RCPT TO still run",
       Greeted("220 hi\r\n",
               {Step::Expect("VRFY alice@mail.test\r\n"), Step::Send("250 <alice@mail.test>\r\n"),
                Step::Expect(mail), Step::Send("250 ok\r\n"), Step::Expect(rcpt),
                Step::Send("250 ok\r\n"), Step::Expect(quit), Step::Send("221 bye\r\n")}),
       true, helo + "VRFY alice@mail.test\r\n" + mail + rcpt + quit, EMailVerdict::kDeliverable,
       "250 ok", true, false},
      {"VRFY refused, then the user alone",
       Greeted("220 hi\r\n",
               {Step::Expect("VRFY alice@mail.test\r\n"), Step::Send("502 5.5.1 no VRFY\r\n"),
                Step::Expect("VRFY alice\r\n"), Step::Send("252 2.0.0 alice\r\n"),
                Step::Expect(mail), Step::Send("250 ok\r\n"), Step::Expect(rcpt),
                Step::Send("550 no such user\r\n"), Step::Expect(quit), Step::Send("221 bye\r\n")}),
       true, helo + "VRFY alice@mail.test\r\n" + "VRFY alice\r\n" + mail + rcpt + quit,
       EMailVerdict::kRejected, "550 no such user", true, false},
      {"VRFY refused twice",
       Greeted("220 hi\r\n",
               {Step::Expect("VRFY alice@mail.test\r\n"), Step::Send("550 no\r\n"),
                Step::Expect("VRFY alice\r\n"), Step::Send("550 no\r\n"), Step::Expect(mail),
                Step::Send("250 ok\r\n"), Step::Expect(rcpt), Step::Send("250 ok\r\n"),
                Step::Expect(quit), Step::Send("221 bye\r\n")}),
       true, helo + "VRFY alice@mail.test\r\n" + "VRFY alice\r\n" + mail + rcpt + quit,
       EMailVerdict::kDeliverable, "250 ok", false, false},
      {"MAIL FROM refused",
       Greeted("220 hi\r\n", {Step::Expect(mail), Step::Send("553 5.7.1 sender refused\r\n"),
                              Step::Expect(quit), Step::Send("221 bye\r\n")}),
       false, helo + mail + quit, EMailVerdict::kRefusedEarly, "553 5.7.1 sender refused", false,
       false},
      {"HELO refused for good",
       {Step::Send("220 hi\r\n"), Step::Expect(helo), Step::Send("501 5.5.4 bad HELO\r\n"),
        Step::Expect(quit), Step::Send("221 bye\r\n")},
       false,
       helo + quit,
       EMailVerdict::kRefusedEarly,
       "501 5.5.4 bad HELO",
       false,
       false},
      {"greeting refused for good",
       {Step::Send("554 5.7.1 no service here\r\n"), Step::Expect(quit), Step::Send("221 bye\r\n")},
       false,
       quit,
       EMailVerdict::kRefusedEarly,
       "554 5.7.1 no service here",
       false,
       false},
      {"a negative line within a multi-line reply",
       Greeted("220 hi\r\n",
               {Step::Expect(mail), Step::Send("250-fine\r\n421-busy\r\n421 busy\r\n"),
                Step::Expect(quit), Step::Send("221 bye\r\n")}),
       false, helo + mail + quit, EMailVerdict::kTemporarilyRefused, "421-busy", false, false},
      {"greeting without digits",
       {Step::Send("hello there\r\n"), Step::Expect(quit), Step::Send("221 bye\r\n")},
       false,
       quit,
       EMailVerdict::kUnreachable,
       "hello there",
       false,
       false},
      {"negative QUIT reply ends the run",
       {Step::Send("421 shutting down\r\n"), Step::Expect(quit), Step::Send("500 what\r\n")},
       false,
       quit,
       EMailVerdict::kTemporarilyRefused,
       "421 shutting down",
       false,
       true},
      {"closed after the greeting",
       {Step::Send("220 hi\r\n"), Step::Expect(helo), Step::Close()},
       false,
       helo,
       EMailVerdict::kUnreachable,
       "connection closed",
       false,
       true},
      // 300 bytes without a line end: the first 252 make a line of their own.
      {"a line of 300 bytes",
       {Step::Send(std::string(300, 'x')), Step::Expect(quit), Step::Send("221 bye\r\n")},
       false,
       quit,
       EMailVerdict::kUnreachable,
       std::string(252, 'x'),
       false,
       true},
      // 252 bytes and CR LF fit; the text after a positive start is read with it and spoils it.
      {"a positive line just too long",
       {Step::Send("220 " + std::string(249, 'a') + "\r\n"), Step::Expect(quit),
        Step::Send("221 bye\r\n")},
       false,
       quit,
       EMailVerdict::kUnreachable,
       "a",
       false,
       false},
      {"a positive line that just fits",
       Greeted("220 " + std::string(248, 'a') + "\r\n",
               {Step::Expect(mail), Step::Send("250 ok\r\n"), Step::Expect(rcpt),
                Step::Send("250 ok\r\n"), Step::Expect(quit), Step::Send("221 bye\r\n")}),
       false, helo + mail + rcpt + quit, EMailVerdict::kDeliverable, "250 ok", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CDialogue d = Talk(c.script, c.useVrfy);
    EXPECT_EQ(d.received, c.received);
    EXPECT_EQ(d.attempt.verdict, c.verdict);
    EXPECT_EQ(d.attempt.detail, c.detail);
    EXPECT_EQ(d.attempt.vrfyPassed, c.vrfyPassed);
    EXPECT_EQ(d.attempt.endsRun, c.endsRun);
    EXPECT_EQ(Count(d.text, kVrfyPassed), c.vrfyPassed ? 1U : 0U) << d.text;
    // The VRFY message begins as the pass message of RCPT TO does.
    EXPECT_EQ(Count(d.text, kPassed),
              (c.vrfyPassed ? 1U : 0U) + (c.verdict == EMailVerdict::kDeliverable ? 1U : 0U))
        << d.text;
  }
}

TEST(EmailVerifyTest, EndlessRepliesEnd) {
  // A greeting line that never ends: no reply at all, nor to QUIT. A reply of continuation
  // lines that never ends: no answer to the greeting, though the "QUIT reply" looks positive.
  const struct {
    std::string chunk;
    bool endsRun;
  } cases[] = {{std::string(4096, 'x'), true}, {"250-more\r\n", false}};
  for (const auto& [chunk, endsRun] : cases) {
    SCOPED_TRACE(chunk.substr(0, 8));
    const CFixtureServer server(kLoopback, 0, CFixtureServer::Flood(chunk),
                                CFixtureServer::EFirstLine::Skip);
    CStopSignal stop;
    CRecordingListener listener;
    const CSmtpAttempt attempt = VerifyAtServer(LoopbackAt(server.Port()), "mx.mail.test", kAddress,
                                                "alice", false, false, {}, stop, listener);
    EXPECT_EQ(attempt.verdict, EMailVerdict::kUnreachable);
    EXPECT_EQ(attempt.endsRun, endsRun);
  }
}

TEST(EmailVerifyTest, SilentServerTimesOutPerLine) {
  CSmtpTimeouts timeouts;
  timeouts.line = 200ms;
  const CDialogue d = Talk({Step::StallUntilClosed()}, false, true, timeouts);
  EXPECT_EQ(d.attempt.verdict, EMailVerdict::kUnreachable);
  EXPECT_EQ(d.attempt.detail, "Connection timed out");
  EXPECT_TRUE(d.attempt.endsRun);
  EXPECT_EQ(d.text, std::string(kConnecting) + "QUIT\r\n");
}

TEST(EmailVerifyTest, PartialLineTimesOutWithWhatCame) {
  CSmtpTimeouts timeouts;
  timeouts.line = 300ms;
  const CDialogue d = Talk({Step::Send("220 slow"), Step::Expect("HELO Morvane\r\n"),
                            Step::Send("250 ok\r\n"), Step::StallUntilClosed()},
                           false, true, timeouts);
  // "220 slow" is positive: HELO follows, and the text that came is not read twice.
  EXPECT_EQ(d.text.substr(0, d.text.find("MAIL")),
            std::string(kConnecting) + "220 slow\r\nHELO Morvane\r\n250 ok\r\n");
}

TEST(EmailVerifyTest, StopEndsAWaitAtOnce) {
  const CFixtureServer server(kLoopback, 0, SOCK_STREAM,
                              Script{Step::Send("220 hi\r\n"), Step::Expect("HELO Morvane\r\n"),
                                     Step::Stall(500ms), Step::ExpectLine()});
  CStopSignal stop;
  CRecordingListener listener;
  auto attempt = std::async(std::launch::async, [&] {
    return VerifyAtServer(LoopbackAt(server.Port()), "mx.mail.test", kAddress, "alice", true, false,
                          {}, stop, listener);
  });
  std::this_thread::sleep_for(200ms);
  stop.Stop();
  // Far below the 300 s a line may take: the stop, not a time-out, ended it.
  ASSERT_EQ(attempt.wait_for(CFixtureServer::kGuard / 2), std::future_status::ready);
  const CSmtpAttempt result = attempt.get();
  EXPECT_EQ(result.verdict, EMailVerdict::kStopped);
  EXPECT_TRUE(result.endsRun);
  ASSERT_TRUE(server.WaitForServed(1));
  EXPECT_EQ(server.Received().front(), "HELO Morvane\r\n");  // no QUIT after a stop
}

TEST(EmailVerifyTest, RefusedConnection) {
  CStopSignal stop;
  CRecordingListener listener;
  const CSmtpAttempt attempt =
      VerifyAtServer(LoopbackAt(CFixtureServer::ClosedPort(kLoopback)), "mx.mail.test", kAddress,
                     "alice", true, false, {}, stop, listener);
  EXPECT_EQ(listener.Output().text,
            std::string(kConnecting) + "메일 서버에 연결할 수 없음: mx.mail.test\r\n\r\n");
  EXPECT_EQ(attempt.verdict, EMailVerdict::kUnreachable);
  EXPECT_EQ(attempt.detail, "Connection refused");
  EXPECT_FALSE(attempt.endsRun);  // the next server is tried
}

TEST(EmailVerifyTest, VerdictAsASendingServerWouldReachIt) {
  const auto at = [](EMailVerdict verdict, const char* detail) {
    return CSmtpAttempt{verdict, detail, false, false};
  };
  const CSmtpAttempt deliverable = at(EMailVerdict::kDeliverable, "250 ok");
  const CSmtpAttempt rejected = at(EMailVerdict::kRejected, "550 no");
  const CSmtpAttempt greylisted = at(EMailVerdict::kTemporarilyRefused, "450 later");
  const CSmtpAttempt unreachable = at(EMailVerdict::kUnreachable, "Connection refused");
  const CSmtpAttempt stopped = at(EMailVerdict::kStopped, "");
  const CSmtpAttempt refusedEarly = at(EMailVerdict::kRefusedEarly, "554 go away");
  const CSmtpAttempt misconfigured = at(EMailVerdict::kMisconfigured, "loopback");
  const struct {
    const char* name;
    std::vector<CSmtpAttempt> attempts;
    bool dnsFailed;
    bool stopped;
    EMailVerdict verdict;
    std::string detail;
  } cases[] = {
      {"no attempt", {}, false, false, EMailVerdict::kNoMailServer, ""},
      {"no DNS answer", {}, true, false, EMailVerdict::kNoDnsAnswer, ""},
      {"stopped before any", {}, false, true, EMailVerdict::kStopped, ""},
      {"first server accepts",
       {deliverable, rejected},
       false,
       false,
       EMailVerdict::kDeliverable,
       "s0: 250 ok"},
      {"first server refuses for good",
       {rejected, deliverable},
       false,
       false,
       EMailVerdict::kRejected,
       "s0: 550 no"},
      {"a greylisting server passes on",
       {greylisted, rejected},
       false,
       false,
       EMailVerdict::kRejected,
       "s1: 550 no"},
      {"an unreachable server passes on",
       {unreachable, deliverable},
       false,
       false,
       EMailVerdict::kDeliverable,
       "s1: 250 ok"},
      {"greylisting beats unreachable",
       {unreachable, greylisted},
       false,
       false,
       EMailVerdict::kTemporarilyRefused,
       "s1: 450 later"},
      {"all unreachable",
       {unreachable, unreachable},
       false,
       false,
       EMailVerdict::kUnreachable,
       "s0: Connection refused"},
      {"a decision stands after a stop",
       {deliverable, stopped},
       false,
       true,
       EMailVerdict::kDeliverable,
       "s0: 250 ok"},
      {"a refusal before RCPT TO passes on",
       {refusedEarly, rejected},
       false,
       false,
       EMailVerdict::kRejected,
       "s1: 550 no"},
      {"greylisting beats a refusal before RCPT TO",
       {refusedEarly, greylisted},
       false,
       false,
       EMailVerdict::kTemporarilyRefused,
       "s1: 450 later"},
      {"a refusal before RCPT TO beats unreachable",
       {unreachable, refusedEarly},
       false,
       false,
       EMailVerdict::kRefusedEarly,
       "s1: 554 go away"},
      {"unreachable beats misconfigured",
       {misconfigured, unreachable},
       false,
       false,
       EMailVerdict::kUnreachable,
       "s1: Connection refused"},
      {"misconfigured alone",
       {misconfigured},
       false,
       false,
       EMailVerdict::kMisconfigured,
       "s0: loopback"},
      {"nothing but greylisting before a stop",
       {greylisted, stopped},
       false,
       true,
       EMailVerdict::kStopped,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVerdictInput input{c.attempts, {}, c.dnsFailed, c.stopped};
    for (size_t i = 0; i < c.attempts.size(); ++i) input.servers.push_back("s" + std::to_string(i));
    const CVerdict verdict = DecideVerdict(input);
    EXPECT_EQ(verdict.verdict, c.verdict);
    EXPECT_EQ(verdict.detail, c.detail);
  }
}

TEST(EmailVerifyTest, ReportHoldsTheServerAndTheTextButNoVerdict) {
  CRunOutput output;
  output.text = "전자우편 주소를 검증하고 있습니다: alice@mail.test\r\n\r\n";
  output.readouts = {{kVerdictReadout, "rejected", EReadoutColor::kRed},
                     {kVerdictDetailReadout, "a.mail.test [127.0.0.21]: 550 no", {}}};
  const CEmailVerifyTool::Input input{"alice@mail.test", "alice", "127.0.0.4", "mail.test"};
  EXPECT_EQ(CEmailVerifyTool::Report(input, {}, output),
            "전자우편 검사\r\nDNS 서버: 127.0.0.4\r\n\r\n"
            "전자우편 주소를 검증하고 있습니다: alice@mail.test\r\n\r\n");
  // Nothing typed: the run names the server it asked.
  CRunOutput asked = output;
  asked.readouts.push_back({kDnsServerReadout, "192.0.2.53", {}});
  const CEmailVerifyTool::Input untyped{"alice@mail.test", "alice", "", "mail.test"};
  EXPECT_EQ(CEmailVerifyTool::Report(untyped, {}, asked),
            "전자우편 검사\r\nDNS 서버: 192.0.2.53\r\n\r\n"
            "전자우편 주소를 검증하고 있습니다: alice@mail.test\r\n\r\n");
  EXPECT_EQ(CEmailVerifyTool::CommandLineSummary(output),
            "verdict: rejected (a.mail.test [127.0.0.21]: 550 no)");
  output.readouts.pop_back();
  output.readouts.front().text = "no mail server";
  EXPECT_EQ(CEmailVerifyTool::CommandLineSummary(output), "verdict: no mail server");
  EXPECT_EQ(CEmailVerifyTool::CommandLineSummary(CRunOutput{}), "");
}

TEST(EmailVerifyTest, StoppedRunAsksNoOne) {
  // Name servers that do not exist: a query that went out would fail the run, not stop it.
  CStopSignal stop;
  stop.Stop();
  CEmailServices services{stop};
  services.dns.resolvConf = "/nonexistent/resolv.conf";
  services.dns.hosts = "/nonexistent/hosts";
  CRecordingListener listener;
  const CEmailVerifyTool::Input input{"alice@mail.test", "alice", "127.0.0.1", "mail.test"};
  const CResult result = CEmailVerifyTool::Run(input, {}, services, stop, listener);
  EXPECT_EQ(result.status, EStatus::kStopped);
  EXPECT_EQ(listener.Output().text, "");
  EXPECT_EQ(listener.Output().Readout(kVerdictReadout, "none"), "stopped");
}

}  // namespace
