// morvane-cli email against OpenSMTPD inside run-isolated --peers --dns: nsd names
// real.mail.test's one exchanger, smtp.mail.test (198.18.25.5: OpenSMTPD listens there beside
// MORVANE_SMTP_ADDR, as loopback exchangers are not asked), where OpenSMTPD accepts
// alice@real.mail.test, answers 550 to any other recipient at RCPT and 500 to VRFY.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "PeerEnvironment.h"

namespace {

CCliRun RunCli(const std::vector<std::string>& args) { return RunProgram(MORVANE_CLI, args); }

// run-isolated starts OpenSMTPD only as real root: its privilege separation cannot switch
// users in a user namespace. Our uid maps to 0 outside only when we are.
bool IsRealRoot() {
  std::ifstream map("/proc/self/uid_map");
  long inside = -1, outside = -1;
  map >> inside >> outside;
  return outside == 0;
}

bool IsReply(const std::string& line) {
  return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1])) &&
         std::isdigit(static_cast<unsigned char>(line[2])) &&
         (line.size() == 3 || line[3] == ' ' || line[3] == '-');
}

// The SMTP dialogue of a verbose report in order: the commands as sent, and of each reply
// line its code alone (the texts are the server's own).
std::vector<std::string> Dialogue(const std::string& out) {
  static const char* const kCommands[] = {"HELO ", "VRFY ", "MAIL FROM:", "RCPT TO:", "QUIT"};
  std::vector<std::string> dialogue;
  for (const std::string& line : Lines(out)) {
    if (IsReply(line)) {
      dialogue.push_back(line.substr(0, 3));
      continue;
    }
    for (const char* command : kCommands) {
      if (line.rfind(command, 0) == 0) dialogue.push_back(line);
    }
  }
  return dialogue;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string PassText(const std::string& address) {
  return "시험 통과됨: 전자우편 주소: " + address + " 검증됨!";
}

class EmailRealServerPeerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("MORVANE_SMTP_ADDR") == nullptr && !IsRealRoot()) {
      GTEST_SKIP() << "run-isolated starts OpenSMTPD only as root";
    }
    ASSERT_EQ(PeerAddress("MORVANE_SMTP_ADDR"), "127.0.0.5");
    ASSERT_FALSE(PeerAddress("MORVANE_DNS_SERVER").empty());
  }
};

struct CDialogueCase {
  std::vector<std::string> args;
  std::string address;
  std::vector<std::string> dialogue;  // empty: not verbose, no dialogue shown
  bool passes;
  std::string verdict;  // how the last line starts: the word, and the reply that decided
};

TEST_F(EmailRealServerPeerTest, DialogueWithOpenSmtpd) {
  const std::string alice = "alice@real.mail.test";
  const std::string bob = "bob@real.mail.test";
  const std::vector<std::string> greeting = {"220", "HELO Morvane", "250"};
  const std::string deliverable = "verdict: deliverable (smtp.mail.test [198.18.25.5]: 250 ";
  const std::string rejected = "verdict: rejected (smtp.mail.test [198.18.25.5]: 550 ";
  auto with = [&](std::vector<std::string> steps) {
    std::vector<std::string> all = greeting;
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
  };
  const CDialogueCase cases[] = {
      {{"--verbose", alice},
       alice,
       with({"MAIL FROM:<" + alice + ">", "250", "RCPT TO:<" + alice + ">", "250", "QUIT", "221"}),
       true,
       deliverable},
      // 550 at RCPT: straight to QUIT, no pass.
      {{"--verbose", bob},
       bob,
       with({"MAIL FROM:<" + bob + ">", "250", "RCPT TO:<" + bob + ">", "550", "QUIT", "221"}),
       false,
       rejected},
      // OpenSMTPD refuses VRFY (500) for the address and for the user alone; the run goes on.
      {{"--verbose", "--vrfy", alice},
       alice,
       with({"VRFY " + alice, "500", "VRFY alice", "500", "MAIL FROM:<" + alice + ">", "250",
             "RCPT TO:<" + alice + ">", "250", "QUIT", "221"}),
       true,
       deliverable},
      {{"--verbose", "--vrfy", bob},
       bob,
       with({"VRFY " + bob, "500", "VRFY bob", "500", "MAIL FROM:<" + bob + ">", "250",
             "RCPT TO:<" + bob + ">", "550", "QUIT", "221"}),
       false,
       rejected},
      // Without --verbose the same run shows no dialogue, only its outcome.
      {{alice}, alice, {}, true, deliverable},
      {{bob}, bob, {}, false, rejected},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"email"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const CCliRun run = RunCli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Dialogue(run.out), c.dialogue) << run.out;
    // One exchanger, reached through nsd's MX and A records.
    EXPECT_EQ(Count(run.out, "smtp.mail.test 메일 서버에 198.18.25.5 IP로 연결하는 중"), 1u)
        << run.out;
    EXPECT_EQ(Count(run.out, PassText(c.address)), c.passes ? 1u : 0u) << run.out;
    // The note of a positive VRFY: OpenSMTPD never gives one.
    EXPECT_EQ(Count(run.out, "주의: VRFY"), 0u) << run.out;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(c.verdict, 0), 0u) << lines.back();
    if (!c.dialogue.empty()) {
      // The greeting is OpenSMTPD's own, under the name the harness gives it.
      const auto greetingLine = std::find_if(lines.begin(), lines.end(), IsReply);
      ASSERT_NE(greetingLine, lines.end());
      EXPECT_EQ(greetingLine->rfind("220 smtp.mail.test ", 0), 0u) << *greetingLine;
    }
  }
}

}  // namespace
