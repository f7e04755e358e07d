#include "tools/dns/DnsLookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(DnsLookupTest, SearchTypesFromWhatUsersType) {
  const struct {
    const char* text;
    std::optional<int> row;
  } cases[] = {
      {"0", 0},
      {"15", 15},
      {"MX", 15},
      {"mx", 15},
      {"A", 1},
      {"ALL", 20},
      {"255", 20},
      {"252", 17},
      {"AXFR", 17},
      {"MAILA", 19},
      {"20", 20},
      // Today's types follow the first twenty-one rows; a number is a row before a type.
      {"21", 21},
      {"AAAA", 21},
      {"srv", 22},
      {"257", 23},
      {"CAA", 23},
      {"DNSKEY", 26},
      {"https", 32},
      {"SVCB", 33},
      {"34", 34},
      {"35", 24},  // type 35, NAPTR
      {"36", std::nullopt},
      {"28", 28},  // a row: NSEC, not type 28 (AAAA)
      {"NSEC3PARAM", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"15x", std::nullopt},
      {"UNKNOWN", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSearchType(c.text), c.row);
  }
  // The type is the row for rows 1 to 16 and the row plus 235 above.
  EXPECT_EQ(SearchType(0).type, 0);
  EXPECT_EQ(SearchType(16).type, 16);
  EXPECT_EQ(SearchType(17).type, 252);
  EXPECT_EQ(SearchType(20).type, 255);
  EXPECT_EQ(SearchType(21).type, 28);
  EXPECT_EQ(SearchType(34).type, 41);
}

TEST(DnsLookupTest, InputChecksGiveTheirMessagesInOrder) {
  const struct {
    const char* host;
    int row;  // -1: no row selected
    const char* server;
    unsigned message;
    const char* input;  // the input the message concerns
    const char* normalizedHost;
  } cases[] = {
      {"", 1, "127.0.0.4", 106, "HOST", ""},  // nothing typed: refused
      {"  ", 1, "127.0.0.4", 106, "HOST", ""},
      {"user@", 1, "127.0.0.4", 103, "HOST", ""},  // nothing left of the host
      {"zone.test", -1, "127.0.0.4", 104, "SearchType", "zone.test"},
      {"zone.test", 1, "", 105, "SERVER", "zone.test"},
      {"zone.test", 1, "   ", 107, "SERVER", "zone.test"},
      {"zone.test", 0, "", 0, "", "zone.test"},  // row 0 needs no server
      {" http://www.zone.test/a/b ", 15, "127.0.0.4", 0, "", "www.zone.test"},
      {"alice@zone.test", 15, "127.0.0.4", 0, "", "zone.test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    CDnsLookupTool::Input input{c.host, c.server};
    const CResult result = CDnsLookupTool::Check(input, {false, c.row, false, false});
    EXPECT_EQ(result.messageId, c.message);
    EXPECT_EQ(result.IsOk(), c.message == 0);
    EXPECT_EQ(result.detail, c.input);
    EXPECT_EQ(input.host, c.normalizedHost);
  }
}

TEST(DnsLookupTest, ReportListsTheServerOnlyForQueries) {
  CRunOutput output;
  output.text = "RESULT\r\n";
  EXPECT_EQ(CDnsLookupTool::Report({"zone.test", "127.0.0.4"}, {false, 15, false, false}, output),
            "DNS 조회\r\n원격 호스트 주소: zone.test\r\n검색 유형: MX - Mail Exchange\r\n"
            "DNS 서버: 127.0.0.4\r\n\r\n\r\nRESULT\r\n");
  EXPECT_EQ(CDnsLookupTool::Report({"zone.test", "127.0.0.4"}, {false, 0, false, false}, output),
            "DNS 조회\r\n원격 호스트 주소: zone.test\r\n검색 유형: Use Winsock GetHostByX "
            "function\r\n\r\n\r\nRESULT\r\n");
}

}  // namespace
