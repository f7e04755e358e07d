// The e-mail verifier inside run-isolated --peers --dns: nsd serves mail.test
// (tests/support/dns/mail.test.zone), whose exchangers a.mail.test (198.18.25.21) and
// b.mail.test (198.18.25.22) are scripted SMTP servers of these tests on port 25, on lo but
// outside 127.0.0.0/8, which the verifier refuses; addr.mail.test (198.18.25.23) has no MX,
// alias.mail.test only a CNAME, and dead.mail.test's exchanger is the silent address. Through
// the command line and through the tool itself.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "FixtureServer.h"
#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "tools/dns/EmailVerify.h"

namespace {

using namespace std::chrono_literals;
using Step = CFixtureStep;
using Script = CFixtureServer::Script;

constexpr const char* kServerA = "198.18.25.21";
constexpr const char* kServerB = "198.18.25.22";
constexpr const char* kAddressOnly = "198.18.25.23";
// Where loop.mail.test's first exchanger and loopaddr.mail.test point.
constexpr const char* kLoopbackA = "127.0.0.21";
constexpr const char* kLoopbackAddressOnly = "127.0.0.23";
constexpr uint16_t kSmtpPort = 25;
// Long enough for any connection that was going to come.
constexpr auto kNoConnection = 500ms;

CCliRun RunCli(const std::vector<std::string>& args, const CCliOptions& options = {}) {
  return RunProgram(MORVANE_CLI, args, options);
}

std::unique_ptr<CFixtureServer> Smtp(const char* address, Script script) {
  return std::make_unique<CFixtureServer>(address, kSmtpPort, SOCK_STREAM, std::move(script));
}

// A server that greets, takes HELO and MAIL FROM for `address`, answers RCPT TO with
// `rcptReply` and QUIT with `quitReply`.
Script Answering(const std::string& address, const std::string& rcptReply,
                 const std::string& quitReply = "221 2.0.0 Bye\r\n") {
  return {Step::Send("220 mx ESMTP\r\n"), Step::Expect("HELO Morvane\r\n"),
          Step::Send("250 mx\r\n"),       Step::Expect("MAIL FROM:<" + address + ">\r\n"),
          Step::Send("250 2.1.0 Ok\r\n"), Step::Expect("RCPT TO:<" + address + ">\r\n"),
          Step::Send(rcptReply),          Step::Expect("QUIT\r\n"),
          Step::Send(quitReply)};
}

struct CToolRun {
  CResult result;
  CRunOutput output;
};

// The tool with the system's name servers (nsd here), as the command line runs it.
CToolRun Verify(const std::string& address, bool verbose, bool vrfy = false) {
  CInputValues inputs{address, "", "", ""};
  CStopSignal stop;
  CRecordingListener listener;
  CToolRun run;
  run.result = EmailVerifyTool().runWithSystemServices(inputs, {verbose ? 1U : 0U, vrfy ? 1U : 0U},
                                                       stop, listener);
  run.output = listener.Output();
  return run;
}

size_t Find(const std::string& text, const std::string& part) {
  const size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << "no \"" << part << "\" in:\n" << text;
  return at;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class EmailPeerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(PeerAddress("MORVANE_DNS_SERVER").empty()); }
};

TEST_F(EmailPeerTest, ReportOfOneServerByteForByte) {
  const auto a = Smtp(
      kServerA, {Step::Send("220-a.mail.test ESMTP\r\n220-no UCE\r\n220 ready\r\n"),
                 Step::Expect("HELO Morvane\r\n"), Step::Send("250 a.mail.test\r\n"),
                 Step::Expect("MAIL FROM:<bob@one.mail.test>\r\n"), Step::Send("250 2.1.0 Ok\r\n"),
                 Step::Expect("RCPT TO:<bob@one.mail.test>\r\n"), Step::Send("250 2.1.5 Ok\r\n"),
                 Step::Expect("QUIT\r\n"), Step::Send("221 2.0.0 Bye\r\n")});
  const CCliRun run = RunCli({"email", "--verbose", "Bob <bob@one.mail.test>"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "전자우편 검사\n"
            "DNS 서버: 127.0.0.4\n"
            "\n"
            "전자우편 주소를 검증하고 있습니다: bob@one.mail.test\n"
            "\n"
            "1 개의 메일 서버가 발견됨(도메인: one.mail.test:)\n"
            "\t메일 호스트: a.mail.test  참조: 10\n"
            "\n"
            "검증 시작 1\n"
            "MX 조회: one.mail.test 사용중인 호스트: a.mail.test\n"
            "a.mail.test 메일 서버에 198.18.25.21 IP로 연결하는 중\n"
            "220-a.mail.test ESMTP\n"
            "220-no UCE\n"
            "220 ready\n"
            "HELO Morvane\n"
            "250 a.mail.test\n"
            "MAIL FROM:<bob@one.mail.test>\n"
            "250 2.1.0 Ok\n"
            "RCPT TO:<bob@one.mail.test>\n"
            "250 2.1.5 Ok\n"
            "\n"
            "\t시험 통과됨: 전자우편 주소: bob@one.mail.test 검증됨!\n"
            "\n"
            "QUIT\n"
            "221 2.0.0 Bye\n"
            "verdict: deliverable (a.mail.test [198.18.25.21]: 250 2.1.5 Ok)\n");
}

TEST_F(EmailPeerTest, TwoExchangersInPreferenceOrder) {
  const auto a = Smtp(kServerA, Answering("bob@two.mail.test", "450 4.2.0 Greylisted\r\n"));
  const auto b = Smtp(kServerB, Answering("bob@two.mail.test", "250 2.1.5 Ok\r\n"));
  const CToolRun run = Verify("bob@two.mail.test", false);
  EXPECT_TRUE(run.result.IsOk());
  const std::string& text = run.output.text;
  // Without --verbose: no exchanger list, no dialogue.
  EXPECT_EQ(text.find("메일 호스트:"), std::string::npos) << text;
  EXPECT_EQ(text.find("HELO"), std::string::npos) << text;
  const size_t first = Find(text,
                            "검증 시작 1\r\nMX 조회: two.mail.test 사용중인 호스트: a.mail.test\r\n"
                            "a.mail.test 메일 서버에 198.18.25.21 IP로 연결하는 중\r\n");
  const size_t second =
      Find(text,
           "검증 시작 2\r\nMX 조회: two.mail.test 사용중인 호스트: b.mail.test\r\n"
           "b.mail.test 메일 서버에 198.18.25.22 IP로 연결하는 중\r\n");
  EXPECT_LT(first, second);
  // The greylisting server gives no pass message; the accepting one does, and ends the text.
  EXPECT_TRUE(text.ends_with("\r\n\t시험 통과됨: 전자우편 주소: bob@two.mail.test 검증됨!\r\n\r\n"))
      << text;
  EXPECT_EQ(text.find("시험 통과됨"), text.rfind("시험 통과됨"));
  EXPECT_TRUE(a->WaitForServed(1));
  EXPECT_TRUE(b->WaitForServed(1));
  EXPECT_EQ(run.output.Readout(kVerdictReadout, ""), "deliverable");
  EXPECT_EQ(run.output.Readout(kVerdictDetailReadout, ""),
            "b.mail.test [198.18.25.22]: 250 2.1.5 Ok");
}

// A server that greets with `greeting` and, when that is positive, refuses HELO or MAIL FROM
// with `refusal`, as `at` says.
Script RefusingBeforeRcpt(const std::string& greeting, const std::string& at,
                          const std::string& refusal) {
  Script script{Step::Send(greeting)};
  if (at != "greeting") {
    script.insert(script.end(), {Step::Expect("HELO Morvane\r\n"),
                                 Step::Send(at == "HELO" ? refusal : "250 mx\r\n")});
  }
  if (at == "MAIL FROM") {
    script.insert(script.end(),
                  {Step::Expect("MAIL FROM:<bob@two.mail.test>\r\n"), Step::Send(refusal)});
  }
  script.insert(script.end(), {Step::Expect("QUIT\r\n"), Step::Send("221 bye\r\n")});
  return script;
}

TEST_F(EmailPeerTest, EachServerHasItsVerdict) {
  // The first exchanger that answers RCPT TO for good decides, and no further one is asked;
  // greylisting, an unreachable server and a refusal before RCPT TO pass on to the next.
  const struct {
    const char* name;
    Script a;  // empty: nothing listens on a.mail.test
    Script b;
    bool bAsked;
    std::string verdict;
  } cases[] = {
      {"first accepts", Answering("bob@two.mail.test", "250 ok\r\n"),
       Answering("bob@two.mail.test", "550 no\r\n"), false,
       "verdict: deliverable (a.mail.test [198.18.25.21]: 250 ok)"},
      {"first rejects", Answering("bob@two.mail.test", "550 5.1.1 unknown\r\n"),
       Answering("bob@two.mail.test", "250 ok\r\n"), false,
       "verdict: rejected (a.mail.test [198.18.25.21]: 550 5.1.1 unknown)"},
      {"both greylist", Answering("bob@two.mail.test", "451 4.7.1 later\r\n"),
       Answering("bob@two.mail.test", "450 later\r\n"), true,
       "verdict: temporarily refused (a.mail.test [198.18.25.21]: 451 4.7.1 later)"},
      {"first unreachable",
       {},
       Answering("bob@two.mail.test", "550 5.1.1 unknown\r\n"),
       true,
       "verdict: rejected (b.mail.test [198.18.25.22]: 550 5.1.1 unknown)"},
      {"a greeting without digits, then greylisting",
       {Step::Send("SMTP here\r\n"), Step::Expect("QUIT\r\n"), Step::Send("221 bye\r\n")},
       Answering("bob@two.mail.test", "450 later\r\n"),
       true,
       "verdict: temporarily refused (b.mail.test [198.18.25.22]: 450 later)"},
      {"a greeting without digits, then nothing",
       {Step::Send("SMTP here\r\n"), Step::Expect("QUIT\r\n"), Step::Send("221 bye\r\n")},
       {},
       false,
       "verdict: server unreachable (a.mail.test [198.18.25.21]: SMTP here)"},
      // A permanent refusal before RCPT TO says nothing of the address.
      {"greeting 554, then acceptance",
       RefusingBeforeRcpt("554 5.7.1 no service\r\n", "greeting", ""),
       Answering("bob@two.mail.test", "250 ok\r\n"), true,
       "verdict: deliverable (b.mail.test [198.18.25.22]: 250 ok)"},
      {"MAIL FROM 553, then a refused recipient",
       RefusingBeforeRcpt("220 mx\r\n", "MAIL FROM", "553 5.7.1 sender refused\r\n"),
       Answering("bob@two.mail.test", "550 5.1.1 unknown\r\n"), true,
       "verdict: rejected (b.mail.test [198.18.25.22]: 550 5.1.1 unknown)"},
      {"HELO 501 at both", RefusingBeforeRcpt("220 mx\r\n", "HELO", "501 5.5.4 bad HELO\r\n"),
       RefusingBeforeRcpt("220 mx\r\n", "HELO", "501 5.5.4 bad HELO\r\n"), true,
       "verdict: refused before the recipient (a.mail.test [198.18.25.21]: 501 5.5.4 bad HELO)"},
      {"MAIL FROM 553, then greylisting",
       RefusingBeforeRcpt("220 mx\r\n", "MAIL FROM", "553 5.7.1 sender refused\r\n"),
       Answering("bob@two.mail.test", "450 later\r\n"), true,
       "verdict: temporarily refused (b.mail.test [198.18.25.22]: 450 later)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = c.a.empty() ? nullptr : Smtp(kServerA, c.a);
    const auto b = c.b.empty() ? nullptr : Smtp(kServerB, c.b);
    const CCliRun run = RunCli({"email", "bob@two.mail.test"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("\n" + c.verdict + "\n")) << run.out;
    if (a) {
      EXPECT_TRUE(a->WaitForServed(1));
    }
    if (b) {
      EXPECT_EQ(b->WaitForServed(1, c.bAsked ? CFixtureServer::kGuard : kNoConnection), c.bAsked);
    }
    if (c.a.empty()) Find(run.out, "메일 서버에 연결할 수 없음: a.mail.test\n\n검증 시작 2\n");
  }
}

TEST_F(EmailPeerTest, VrfyPassEndsTheRunAfterThatServer) {
  const auto a =
      Smtp(kServerA, {Step::Send("220 mx\r\n"), Step::Expect("HELO Morvane\r\n"),
                      Step::Send("250 mx\r\n"), Step::Expect("VRFY bob@two.mail.test\r\n"),
                      Step::Send("250 Bob <bob@two.mail.test>\r\n"),
                      Step::Expect("MAIL FROM:<bob@two.mail.test>\r\n"), Step::Send("250 ok\r\n"),
                      Step::Expect("RCPT TO:<bob@two.mail.test>\r\n"), Step::Send("250 ok\r\n"),
                      Step::Expect("QUIT\r\n"), Step::Send("221 bye\r\n")});
  const auto b = Smtp(kServerB, Answering("bob@two.mail.test", "250 ok\r\n"));
  const CCliRun run = RunCli({"email", "--vrfy", "bob@two.mail.test"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(a->WaitForServed(1));
  EXPECT_FALSE(b->WaitForServed(1, kNoConnection));
  const size_t vrfy =
      Find(run.out,
           "\n\t시험 통과됨: 전자우편 주소: bob@two.mail.test 검증됨!\n\n주의: VRFY "
           "명령을 성공적으로 수행했습니다; 많은 메일 서버들이 명령에 실패한 "
           "경우에도 성공 코드를 반환합니다.\n\n");
  const size_t rcpt =
      Find(run.out, "\n\t시험 통과됨: 전자우편 주소: bob@two.mail.test 검증됨!\n\nverdict: ");
  EXPECT_LT(vrfy, rcpt);
  EXPECT_EQ(run.out.find("검증 시작 2"), std::string::npos) << run.out;
}

TEST_F(EmailPeerTest, NegativeQuitReplyEndsTheRun) {
  const auto a = Smtp(kServerA, Answering("bob@two.mail.test", "450 later\r\n", "421 bye\r\n"));
  const auto b = Smtp(kServerB, Answering("bob@two.mail.test", "250 ok\r\n"));
  const CToolRun run = Verify("bob@two.mail.test", true);
  EXPECT_TRUE(a->WaitForServed(1));
  EXPECT_FALSE(b->WaitForServed(1, kNoConnection));
  EXPECT_TRUE(run.output.text.ends_with("QUIT\r\n421 bye\r\n")) << run.output.text;
  EXPECT_EQ(run.output.Readout(kVerdictReadout, ""), "temporarily refused");
}

TEST_F(EmailPeerTest, DomainsWithoutMailServer) {
  // deep.sub.mail.test's one exchanger does not resolve; its parent's (a.mail.test) must not
  // stand in: mail for a domain never goes to another domain's exchangers.
  const auto a = Smtp(kServerA, Answering("bob@deep.sub.mail.test", "250 ok\r\n"));
  const std::string head =
      "전자우편 검사\nDNS 서버: 127.0.0.4\n\n전자우편 주소를 검증하고 있습니다: ";
  const struct {
    const char* domain;
    std::string text;
  } cases[] = {
      {"nosuch.mail.test",
       "도메인 nosuch.mail.test에대한 MX 레코드를 구할 수 없음. 도메인이 존재하지 않습니다.\n"},
      {"deep.sub.mail.test",
       "1 개의 메일 서버가 발견됨(도메인: deep.sub.mail.test:)\n"
       "\t메일 호스트: nowhere.mail.test  참조: 10\n\n검증 시작 1\n"
       "MX 조회: deep.sub.mail.test 사용중인 호스트: nowhere.mail.test\n"
       "도메이 deep.sub.mail.test에대한 DNS 레코드를 구할 수 없음. 도메인이 존재하지 "
       "않습니다.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    const std::string address = std::string("bob@") + c.domain;
    const CCliRun run = RunCli({"email", "--verbose", address});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, head + address + "\n\n" + c.text + "verdict: no mail server\n");
  }
  EXPECT_FALSE(a->WaitForServed(1, kNoConnection));
}

TEST_F(EmailPeerTest, DomainWithoutMxTakesMailAtItsOwnAddress) {
  // No MX record: the domain's own address (through an alias, the alias's target's) is its
  // mail server, as for any sending server.
  const struct {
    const char* domain;
    const char* server;
    std::string connecting;
  } cases[] = {
      {"addr.mail.test", kAddressOnly,
       "addr.mail.test 메일 서버에 198.18.25.23 IP로 연결하는 중\n"},
      {"alias.mail.test", kServerA, "alias.mail.test 메일 서버에 198.18.25.21 IP로 연결하는 중\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    const std::string address = std::string("bob@") + c.domain;
    const auto server = Smtp(c.server, Answering(address, "250 2.1.5 Ok\r\n"));
    const CCliRun run = RunCli({"email", address});
    EXPECT_EQ(run.status, 0) << run.err;
    Find(run.out, "전자우편 주소를 검증하고 있습니다: " + address + "\n\nNo MX record for " +
                      c.domain + ": its mail goes to the domain's own address.\n\n검증 시작 1\n" +
                      "MX 조회: " + c.domain + " 사용중인 호스트: " + c.domain + "\n" +
                      c.connecting);
    EXPECT_TRUE(run.out.ends_with("\nverdict: deliverable (" + std::string(c.domain) + " [" +
                                  c.server + "]: 250 2.1.5 Ok)\n"))
        << run.out;
    EXPECT_TRUE(server->WaitForServed(1));
  }
}

TEST_F(EmailPeerTest, EveryAddressOfEveryExchangerUpToFifteen) {
  {
    // pair.mail.test's first address refuses the connection; its second is asked.
    const auto a = Smtp(kServerA, Answering("bob@multi.mail.test", "250 ok\r\n"));
    const CCliRun run = RunCli({"email", "bob@multi.mail.test"});
    EXPECT_EQ(run.status, 0) << run.err;
    Find(run.out,
         "검증 시작 1\nMX 조회: multi.mail.test 사용중인 호스트: pair.mail.test\n"
         "pair.mail.test 메일 서버에 198.18.25.24 IP로 연결하는 중\n"
         "메일 서버에 연결할 수 없음: pair.mail.test\n\n"
         "검증 시작 2\nMX 조회: multi.mail.test 사용중인 호스트: pair.mail.test\n"
         "pair.mail.test 메일 서버에 198.18.25.21 IP로 연결하는 중\n");
    EXPECT_TRUE(
        run.out.ends_with("\nverdict: deliverable (pair.mail.test [198.18.25.21]: 250 ok)\n"))
        << run.out;
    EXPECT_TRUE(a->WaitForServed(1));
  }
  // many.mail.test: fifteen exchangers that refuse the connection, and a sixteenth never asked.
  const auto a = Smtp(kServerA, Answering("bob@many.mail.test", "250 ok\r\n"));
  const CCliRun run = RunCli({"email", "bob@many.mail.test"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.out, "메일 서버에 연결할 수 없음: closed.mail.test\n"), 15U) << run.out;
  EXPECT_NE(run.out.find("검증 시작 15\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("검증 시작 16"), std::string::npos) << run.out;
  EXPECT_TRUE(
      run.out.ends_with("\nverdict: server unreachable (closed.mail.test [198.18.25.24]: "
                        "Connection refused)\n"))
      << run.out;
  EXPECT_FALSE(a->WaitForServed(1, kNoConnection));
}

TEST_F(EmailPeerTest, LoopbackExchangersAreMisconfiguredAndNotAsked) {
  // Servers listen where the records point, so a connection would be noticed.
  const auto loopback = Smtp(kLoopbackA, Answering("bob@loop.mail.test", "550 no\r\n"));
  const auto loopbackOnly =
      Smtp(kLoopbackAddressOnly, Answering("bob@loopaddr.mail.test", "250 ok\r\n"));
  const auto b = Smtp(kServerB, Answering("bob@loop.mail.test", "250 ok\r\n"));
  const CCliRun loop = RunCli({"email", "bob@loop.mail.test"});
  EXPECT_EQ(loop.status, 0) << loop.err;
  Find(loop.out,
       "검증 시작 1\nMX 조회: loop.mail.test 사용중인 호스트: lo.mail.test\n"
       "lo.mail.test [127.0.0.21]: a misconfigured mail server: this address cannot be reached "
       "from other machines. Not connected.\n\n"
       "검증 시작 2\nMX 조회: loop.mail.test 사용중인 호스트: zero.mail.test\n"
       "zero.mail.test [0.0.0.0]: a misconfigured mail server: this address cannot be reached "
       "from other machines. Not connected.\n\n"
       "검증 시작 3\nMX 조회: loop.mail.test 사용중인 호스트: b.mail.test\n"
       "b.mail.test 메일 서버에 198.18.25.22 IP로 연결하는 중\n");
  EXPECT_TRUE(loop.out.ends_with("\nverdict: deliverable (b.mail.test [198.18.25.22]: 250 ok)\n"))
      << loop.out;
  EXPECT_TRUE(b->WaitForServed(1));

  const CCliRun only = RunCli({"email", "bob@loopaddr.mail.test"});
  EXPECT_EQ(only.status, 0) << only.err;
  EXPECT_TRUE(
      only.out.ends_with("\nverdict: misconfigured mail server (loopaddr.mail.test "
                         "[127.0.0.23]: address not reachable from other machines)\n"))
      << only.out;
  EXPECT_FALSE(loopback->WaitForServed(1, kNoConnection));
  EXPECT_FALSE(loopbackOnly->WaitForServed(1, kNoConnection));
}

TEST_F(EmailPeerTest, ControlCharactersAreAUsageError) {
  // A line end would end the command it stands in and send the rest as one of its own.
  const auto a = Smtp(kServerA, Answering("bob@one.mail.test", "250 ok\r\n"));
  const std::vector<std::string> cases[] = {
      {"email", "bob@one.mail.test>\r\nRCPT TO:<eve@one.mail.test"},
      {"email", "--user", "bob\nVRFY root", "one.mail.test"},
      {"email", "--server", "127.0.0.4\r\n", "bob@one.mail.test"},
      {"email", "bob\t@one.mail.test"},
      {"email", std::string("bob@one.mail.test") + '\x7f'},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const CCliRun run = RunCli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    Find(run.err, "control character");
  }
  EXPECT_FALSE(a->WaitForServed(1, kNoConnection));
}

TEST_F(EmailPeerTest, OneNameServerAskedAndNamed) {
  // The typed server alone, else the system's first alone, whatever else resolv.conf names;
  // the report names the one asked.
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  const std::string nsd = PeerAddress("MORVANE_DNS_SERVER");
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const struct {
    const char* name;
    std::vector<std::string> system;  // resolv.conf's servers
    std::string typed;
    std::string asked;
    bool answered;
  } cases[] = {
      {"typed server silent, the system's answers", {nsd}, silent, silent, false},
      {"typed server answers, the system's silent", {silent}, nsd, nsd, true},
      {"nothing typed: the system's first, silent", {silent, nsd}, "", silent, false},
      {"nothing typed: the system's first, answering", {nsd, silent}, "", nsd, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string conf = (folder / "email-servers.conf").string();
    {
      std::ofstream file(conf);
      for (const std::string& server : c.system) file << "nameserver " << server << "\n";
    }
    CStopSignal stop;
    CEmailServices services{stop};
    services.dns.resolvConf = conf;
    services.dns.budget = {.polls = 60, .pollIntervalMs = 10, .pollsPerTry = 20, .tries = 2};
    CEmailVerifyTool::Input input{"bob@one.mail.test", "", c.typed, ""};
    ASSERT_TRUE(CEmailVerifyTool::Check(input, {}).IsOk());
    CRecordingListener listener;
    const CResult result = CEmailVerifyTool::Run(input, {true, false}, services, stop, listener);
    const CRunOutput output = listener.Output();
    EXPECT_EQ(result.IsOk(), c.answered);
    // Answered: the exchanger's address came from the same server (nothing listens there).
    EXPECT_EQ(output.text.find("a.mail.test 메일 서버에 198.18.25.21 IP로 연결하는 중") !=
                  std::string::npos,
              c.answered)
        << output.text;
    EXPECT_TRUE(CEmailVerifyTool::Report(input, {}, output)
                    .starts_with("전자우편 검사\r\nDNS 서버: " + c.asked + "\r\n\r\n"));
  }
}

TEST_F(EmailPeerTest, NameServerThatDoesNotAnswer) {
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string silentConf = (folder / "email-silent.conf").string();
  const std::string emptyConf = (folder / "email-empty.conf").string();
  std::ofstream(silentConf) << "nameserver " << silent << "\n";
  std::ofstream(emptyConf) << "# no name server\n";
  const struct {
    const char* name;
    std::string resolvConf;
    std::string server;
  } cases[] = {
      {"the system's server is silent", silentConf, ""},
      {"the page's server is silent, the system names none", emptyConf, silent},
      {"the page's server has no address, the system names none", emptyConf, "nosuch.mail.test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CStopSignal stop;
    CEmailServices services{stop};
    services.dns.resolvConf = c.resolvConf;
    services.dns.budget = {.polls = 60, .pollIntervalMs = 10, .pollsPerTry = 20, .tries = 2};
    CEmailVerifyTool::Input input{"bob@one.mail.test", "", c.server, ""};
    ASSERT_TRUE(CEmailVerifyTool::Check(input, {}).IsOk());
    CRecordingListener listener;
    const CResult result = CEmailVerifyTool::Run(input, {true, false}, services, stop, listener);
    EXPECT_TRUE(result.IsFailed());
    EXPECT_EQ(result.Text(), "");  // the text says it; no message box
    EXPECT_EQ(
        listener.Output().text,
        "전자우편 주소를 검증하고 있습니다: bob@one.mail.test\r\n\r\nDNS 서버가 응답하지 않음.");
    EXPECT_EQ(listener.Output().Readout(kVerdictReadout, ""), "no DNS answer");
  }
}

TEST_F(EmailPeerTest, StopEndsAnExchangerThatNeverAnswers) {
  CInputValues inputs{"bob@dead.mail.test", "", "", ""};
  CStopSignal stop;
  CRecordingListener listener;
  auto run = std::async(std::launch::async, [&] {
    return EmailVerifyTool().runWithSystemServices(inputs, {1, 0}, stop, listener);
  });
  std::this_thread::sleep_for(500ms);
  stop.Stop();
  // The connect would wait 30 s: the stop, not a time-out, ended it.
  ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(run.get().status, EStatus::kStopped);
  const std::string& text = listener.Output().text;
  EXPECT_TRUE(text.ends_with("silent.mail.test 메일 서버에 198.51.100.99 IP로 연결하는 중\r\n"))
      << text;
  EXPECT_EQ(listener.Output().Readout(kVerdictReadout, ""), "stopped");

  // Ctrl-C on the command line: the text so far, then the verdict.
  const CCliRun cli = RunCli({"email", "bob@dead.mail.test"}, {.interruptAfter = 500ms});
  EXPECT_EQ(cli.status, 0) << cli.err;
  EXPECT_TRUE(
      cli.out.ends_with("silent.mail.test 메일 서버에 198.51.100.99 IP로 연결하는 중\n"
                        "verdict: stopped\n"))
      << cli.out;
}

TEST_F(EmailPeerTest, EndlessServersEnd) {
  // A server that talks without end, with and without line ends: the run ends by itself.
  for (const std::string& chunk : {std::string(4096, 'x'), std::string("220-more\r\n")}) {
    SCOPED_TRACE(chunk.substr(0, 8));
    const CFixtureServer a(kServerA, kSmtpPort, CFixtureServer::Flood(chunk),
                           CFixtureServer::EFirstLine::Skip);
    const CCliRun run = RunCli({"email", "bob@one.mail.test"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("\nverdict: server unreachable (a.mail.test [198.18.25.21]: " +
                                  chunk.substr(0, chunk[0] == 'x' ? 252 : 8) + ")\n"))
        << run.out.substr(run.out.size() - std::min<size_t>(run.out.size(), 400));
  }
}

TEST_F(EmailPeerTest, CommandLine) {
  {
    const auto a = Smtp(kServerA, Answering("bob@one.mail.test", "550 5.1.1 unknown\r\n"));
    // --json: the verdict among the read-outs, and not in the report.
    const CCliRun json = RunCli({"email", "--json", "bob@one.mail.test"});
    EXPECT_EQ(json.status, 0) << json.err;
    Find(json.out,
         "\"readouts\":{\"verdict\":\"rejected\",\"verdict detail\":\"a.mail.test "
         "[198.18.25.21]: 550 5.1.1 unknown\",\"DNS server\":\"127.0.0.4\"}");
    Find(json.out,
         "\"inputs\":{\"ADDRESS\":\"bob@one.mail.test\",\"USER\":\"bob\",\"SERVER\":"
         "\"127.0.0.4\",\"DOMAIN\":\"one.mail.test\"}");
    EXPECT_EQ(json.out.find("verdict:"), std::string::npos) << json.out;
    EXPECT_TRUE(a->WaitForServed(1));
  }

  // On a terminal the dialogue shows as it happens, then the report repeats it.
  const auto again = Smtp(kServerA, Answering("bob@one.mail.test", "250 ok\r\n"));
  const CCliRun live =
      RunCli({"email", "--verbose", "--user", "bob", "one.mail.test"}, {.terminal = true});
  EXPECT_EQ(live.status, 0) << live.err;
  const size_t shown = Find(live.out, "전자우편 주소를 검증하고 있습니다: bob@one.mail.test\n");
  const size_t report = Find(live.out, "전자우편 검사\nDNS 서버: 127.0.0.4\n");
  EXPECT_LT(shown, report);
  EXPECT_EQ(Count(live.out, "RCPT TO:<bob@one.mail.test>\n250 ok\n"), 2U) << live.out;
  EXPECT_TRUE(live.out.ends_with("verdict: deliverable (a.mail.test [198.18.25.21]: 250 ok)\n"))
      << live.out;

  // Nothing to verify.
  const CCliRun nothing = RunCli({"email", " "});
  EXPECT_EQ(nothing.status, 2);
  EXPECT_EQ(nothing.out, "");
}

}  // namespace
