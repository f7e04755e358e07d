// Finger runs against the system's fingerd: 127.0.0.2 (also named finger.test) runs it with
// its welcome banner, 127.0.0.1 ("localhost") without, so each answer shows where it came from.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "AskText.h"
#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "tools/textservice/TextQuery.h"

namespace {

constexpr const char* kBanner = "Welcome to ";

struct CFingerCase {
  const char* comboText;
  const char* userText;
  const char* target;  // where the run must connect
  bool banner;         // answered by the 127.0.0.2 instance
  const char* answerPart;
};

void PrintTo(const CFingerCase& c, std::ostream* os) {
  *os << '"' << c.comboText << "\" user \"" << c.userText << '"';
}

class FingerPeerTest : public testing::TestWithParam<CFingerCase> {};

TEST_P(FingerPeerTest, AsksTheRightServerAndGetsItsWholeAnswer) {
  ASSERT_EQ(PeerAddress("MORVANE_FINGER_ADDR"), "127.0.0.2");
  const CFingerCase& c = GetParam();
  const CQueryParts parts = SplitFingerQuery(c.comboText, c.userText);
  const std::string target = FingerTarget(parts.host);
  EXPECT_EQ(target, c.target);

  const CStopSignal stop;
  const CTextAnswer answer = AskTextService(stop, target, kFingerPort, QueryLine(parts.user));
  ASSERT_TRUE(answer.connected);
  EXPECT_EQ(answer.text.find(kBanner) != std::string::npos, c.banner) << answer.text;
  EXPECT_NE(answer.text.find(c.answerPart), std::string::npos) << answer.text;
  // fingerd ends its answer with the last line; a cut-off read would lose it.
  EXPECT_TRUE(answer.text.ends_with("\r\n")) << answer.text;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, FingerPeerTest,
    testing::Values(
        CFingerCase{"root@127.0.0.2", "", "127.0.0.2", true, "Login: root"},
        CFingerCase{"127.0.0.2", "root", "127.0.0.2", true, "Login: root"},
        CFingerCase{"root@finger.test", "", "finger.test", true, "Login: root"},
        // "@host" sends a bare CR LF, which asks for the user list (utmp is empty here).
        CFingerCase{"@127.0.0.2", "", "127.0.0.2", true, "No one logged on."},
        CFingerCase{"", "root", "localhost", false, "Login: root"}));

}  // namespace
