#include "tools/textservice/TextQuery.h"

#include <gtest/gtest.h>

#include <string>

#include "core/StringTable.h"

namespace {

struct CSplitCase {
  std::string combo;  // host or domain combo text
  std::string userEdit;
  std::string user;
  std::string host;
  std::string fingerQuery;
  std::string whoisQuery;
};

const CSplitCase kSplitCases[] = {
    // Nothing typed: finger does nothing, whois sends an empty query.
    {"", "", "", "", "", ""},
    // user@host with an empty user edit: the user moves out of the host text.
    {"alice@host.example", "", "alice", "host.example", "alice@host.example", "alice@host.example"},
    // A host and no user: finger asks for the user list, whois for the domain alone.
    {"host.example", "", "", "host.example", "@host.example", "host.example"},
    {"@host.example", "", "", "host.example", "@host.example", "host.example"},
    // No host, a user typed (finger then connects to "localhost").
    {"", "alice", "alice", "", "alice", "alice@"},
    {" \t ", "alice", "alice", "", "alice", "alice@"},
    // The user edit fills in only when the host text brings no user.
    {"host.example", "bob", "bob", "host.example", "bob@host.example", "bob@host.example"},
    {"alice@host.example", "bob", "alice", "host.example", "alice@host.example",
     "alice@host.example"},
    {"  Alice Doe <alice@host.example>  ", "", "alice", "host.example", "alice@host.example",
     "alice@host.example"},
    {"[alice@host.example]", "", "alice", "host.example", "alice@host.example",
     "alice@host.example"},
    // A web address: its path is the user.
    {"http://www.example.com/people/a.html", "", "/people/a.html", "www.example.com",
     "/people/a.html@www.example.com", "/people/a.html@www.example.com"},
    // The ":" rule belongs to the last resort only; a user found earlier keeps its colon.
    {"finger:alice@host.example", "", "finger:alice", "host.example", "finger:alice@host.example",
     "finger:alice@host.example"},
    // Normalising leaves no user (nothing follows the bracket), so the user comes from the
    // raw text before "@": after its first ":" when it has one.
    {"mailto:[@host.example]", "", "[", "host.example", "[@host.example", "[@host.example"},
    {"a:b:<@host.example", "", "b:<", "host.example", "b:<@host.example", "b:<@host.example"},
    {"<@host.example>", "", "<", "host.example", "<@host.example", "<@host.example"},
    // The last resort does not override a user typed in the edit.
    {"mailto:[@host.example]", "bob", "bob", "host.example", "bob@host.example",
     "bob@host.example"},
};

TEST(TextQueryTest, SplitFingerQuery) {
  for (const auto& c : kSplitCases) {
    SCOPED_TRACE(testing::PrintToString(c.combo) + " / " + testing::PrintToString(c.userEdit));
    const CQueryParts parts = SplitFingerQuery(c.combo, c.userEdit);
    EXPECT_EQ(parts.user, c.user);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.query, c.fingerQuery);
  }
}

TEST(TextQueryTest, SplitWhoisQuery) {
  for (const auto& c : kSplitCases) {
    SCOPED_TRACE(testing::PrintToString(c.combo) + " / " + testing::PrintToString(c.userEdit));
    const CQueryParts parts = SplitWhoisQuery(c.combo, c.userEdit);
    EXPECT_EQ(parts.user, c.user);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.query, c.whoisQuery);
  }
}

TEST(TextQueryTest, WhatTheClientsSendAndWhere) {
  // Finger with only a user typed: that user to port 79 of "localhost".
  const CQueryParts localUser = SplitFingerQuery("", "alice");
  EXPECT_EQ(FingerTarget(localUser.host), "localhost");
  EXPECT_EQ(QueryLine(localUser.user), "alice\r\n");

  // Finger with a host and no user: an empty line asks for the user list.
  const CQueryParts userList = SplitFingerQuery("host.example", "");
  EXPECT_EQ(FingerTarget(userList.host), "host.example");
  EXPECT_EQ(QueryLine(userList.user), "\r\n");

  // Whois sends the whole query; with nothing typed, CR LF alone.
  EXPECT_EQ(QueryLine(SplitWhoisQuery("alice@host.example", "").query), "alice@host.example\r\n");
  EXPECT_EQ(QueryLine(SplitWhoisQuery("", "").query), "\r\n");

  EXPECT_EQ(kFingerPort, 79);
  EXPECT_EQ(kWhoisPort, 43);
}

TEST(TextQueryTest, FingerReportText) {
  const CFingerReport report{.caption = LoadString(5003),
                             .query = "alice@host.example",
                             .hostLabel = UiText("5003.1064"),
                             .host = "host.example",
                             .userLabel = UiText("5003.1110"),
                             .user = "alice",
                             .result = "Login: alice\r\nPlan:\r\n"};
  EXPECT_EQ(FormatFingerReport(report),
            "핑거\r\n"
            "\r\n"
            "alice@host.example\r\n"
            "도메인: host.example\r\n"
            "사용자 ID: alice\r\n"
            "\r\n"
            "Login: alice\r\nPlan:\r\n");
}

TEST(TextQueryTest, WhoisReportText) {
  const CWhoisReport report{.caption = LoadString(5004),
                            .query = "example.org",
                            .hostLabel = UiText("5004.1064"),
                            .host = "example.org",
                            .userLabel = UiText("5004.1110"),
                            .user = "",
                            .serverLabel = UiText("5004.1075"),
                            .server = "whois.example.net",
                            .result = "Domain Name: EXAMPLE.ORG\r\n"};
  EXPECT_EQ(FormatWhoisReport(report),
            "도메인 조회\r\n"
            "example.org\r\n"
            "\r\n"
            "도메인: example.org\r\n"
            "사용자: \r\n"
            "WhoIs 서버: whois.example.net\r\n"
            "\r\n"
            "Domain Name: EXAMPLE.ORG\r\n");
}

}  // namespace
