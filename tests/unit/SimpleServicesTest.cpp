// Quote of the day, daytime and character generator: what they show of the bytes that came,
// the character generator's measurement and read-outs, the input checks and the reports.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/StringIds.h"
#include "tools/ToolRegistry.h"
#include "tools/textservice/SimpleServiceTools.h"
#include "tools/textservice/SimpleServices.h"

namespace {

struct CDaytimeCase {
  std::string received;
  std::string shown;
};

class DaytimeTextTest : public testing::TestWithParam<CDaytimeCase> {};

TEST_P(DaytimeTextTest, ShowsTheAnswerWithoutItsLineEnd) {
  EXPECT_EQ(DaytimeText(GetParam().received), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DaytimeTextTest,
    testing::Values(
        // One date line ending in CR LF shows without its line end.
        CDaytimeCase{"13 DEC 2026 02:39:57 UTC\r\n", "13 DEC 2026 02:39:57 UTC"},
        CDaytimeCase{"Sun Dec 13 02:39:57 2026\n", "Sun Dec 13 02:39:57 2026"},
        // NIST's form, with its leading LF.
        CDaytimeCase{"\n61022 26-12-13 02:39:57 00 0 0 728.4 UTC(NIST) * \n",
                     "\n61022 26-12-13 02:39:57 00 0 0 728.4 UTC(NIST) * "},
        // A single character shows as it is; nothing before the text is read.
        CDaytimeCase{"7", "7"}, CDaytimeCase{"\n", ""}, CDaytimeCase{"\r", "\r"},
        CDaytimeCase{"\r\n", ""}, CDaytimeCase{"", ""},
        // A short answer without a line end.
        CDaytimeCase{"12:00", "12:00"},
        // The CR test counts on the length before the LF went: a CR second to last cuts
        // there even without a LF after it.
        CDaytimeCase{"12:00\rZ", "12:00"}, CDaytimeCase{"12:00\r", "12:00\r"},
        // Only the last line end goes.
        CDaytimeCase{"one\r\ntwo\r\n", "one\r\ntwo"},
        // The answer is a text: a NUL ends it.
        CDaytimeCase{std::string("12:00\0junk\r\n", 12), "12:00"},
        CDaytimeCase{std::string("\0", 1), ""}));

TEST(CharGenReadoutTest, TimeIsSecondsPointThreeDigitsOfMilliseconds) {
  EXPECT_EQ(FormatCharGenTime(1005), "1.005 sec");
  EXPECT_EQ(FormatCharGenTime(12340), "12.340 sec");
  EXPECT_EQ(FormatCharGenTime(1), "0.001 sec");
  EXPECT_EQ(FormatCharGenTime(999), "0.999 sec");
  EXPECT_EQ(FormatCharGenTime(60000), "60.000 sec");
}

TEST(CharGenReadoutTest, AverageIsBytesPerSecondFromTheStart) {
  CCharGenStats stats;
  stats.Add(10'000'000, 5000);
  EXPECT_EQ(FormatBitsPerSecond(stats.Average()), "2000000 bps");
  EXPECT_EQ(FormatCharGenTotal(stats.Total()), "10000000 Bytes");
}

TEST(CharGenReadoutTest, MaximumAndMinimumFollowTheAverage) {
  CCharGenStats stats;
  stats.Add(512, 0);  // at once: counted as 1 ms
  EXPECT_EQ(stats.ElapsedMs(), 1u);
  EXPECT_EQ(stats.Average(), 512000u);
  EXPECT_EQ(stats.Maximum(), 512000u);
  EXPECT_EQ(stats.Minimum(), 512000u);
  stats.Add(512, 1000);  // 1024 bytes in a second
  EXPECT_EQ(stats.Average(), 1024u);
  stats.Add(2048, 1000);  // 3072
  EXPECT_EQ(stats.Average(), 3072u);
  EXPECT_EQ(stats.Maximum(), 512000u);
  EXPECT_EQ(stats.Minimum(), 1024u);
}

// A loopback stream passes 2^31 and 2^32 bytes in seconds: the total, the average and its
// product with 1000 must not wrap or turn negative there.
TEST(CharGenReadoutTest, TotalsAndRatesStayRightPastFourGibibytes) {
  CCharGenStats stats;
  stats.Add(uint64_t{1} << 31, 1000);
  EXPECT_EQ(FormatCharGenTotal(stats.Total()), "2147483648 Bytes");
  EXPECT_EQ(FormatBitsPerSecond(stats.Average()), "2147483648 bps");
  stats.Add(uint64_t{3} << 31, 1000);
  EXPECT_EQ(FormatCharGenTotal(stats.Total()), "8589934592 Bytes");
  EXPECT_EQ(stats.Average(), uint64_t{8589934592});
  stats.Add(0, 4000);
  EXPECT_EQ(stats.Average(), uint64_t{2147483648});
  EXPECT_EQ(stats.Maximum(), uint64_t{8589934592});
  EXPECT_EQ(stats.Minimum(), uint64_t{2147483648});
}

TEST(SimpleServiceCheckTest, EmptyHostAsksForAServerOrDoesNothing) {
  for (const std::string typed : {"", "   ", "\t"}) {
    SCOPED_TRACE("host '" + typed + "'");
    CDaytimeTool::Input daytime{typed};
    const CResult daytimeResult =
        CDaytimeTool::Check(daytime, {kSocketTypeTcp, kDefaultDaytimeTimeoutSeconds});
    EXPECT_TRUE(daytimeResult.IsFailed());
    EXPECT_EQ(daytimeResult.messageId, ids::kServerMissing);
    CCharGenTool::Input chargen{typed};
    const CResult chargenResult = CCharGenTool::Check(chargen, {0});
    EXPECT_EQ(chargenResult.messageId, ids::kServerMissing);
    CQuoteTool::Input quote{typed};
    const CResult quoteResult = CQuoteTool::Check(quote, {60});
    EXPECT_TRUE(quoteResult.IsFailed());
    EXPECT_EQ(quoteResult.Text(), "");  // nothing to do
  }
  CCharGenTool::Input typed{"  http://chargen.example/x  "};
  EXPECT_TRUE(CCharGenTool::Check(typed, {0}).IsOk());
  EXPECT_EQ(typed.host, "chargen.example");
}

TEST(SimpleServiceCheckTest, SocketTypeOptionTakesTcpOrUdp) {
  const CSettingDeclaration* declared = DaytimeTool().Setting("SocketType");
  ASSERT_NE(declared, nullptr);
  EXPECT_EQ(OptionName(declared->name), "socket-type");
  EXPECT_EQ(declared->defaultValue, kSocketTypeTcp);
  ASSERT_NE(declared->parseOption, nullptr);
  EXPECT_EQ(declared->parseOption("tcp"), kSocketTypeTcp);
  EXPECT_EQ(declared->parseOption("UDP"), kSocketTypeUdp);
  EXPECT_EQ(declared->parseOption("sctp"), std::nullopt);
  EXPECT_EQ(declared->parseOption(""), std::nullopt);
  EXPECT_STREQ(DaytimeTool().identity.section, "Daytime");
}

TEST(SimpleServiceReportTest, ReportsByteForByte) {
  CRunOutput quote;
  quote.text = "Be kind.\r\n";
  EXPECT_EQ(CQuoteTool::Report({"qotd.test"}, {60}, quote),
            "오늘의 명언\r\n원격 호스트 주소: qotd.test\r\n\r\nBe kind.\r\n\r\n");

  CRunOutput daytime;
  daytime.readouts.push_back({kDaytimeDisplay, "13 DEC 2026 02:39:57 UTC", EReadoutColor::kGreen});
  EXPECT_EQ(
      CDaytimeTool::Report({"127.0.0.7"}, {kSocketTypeUdp, kDefaultDaytimeTimeoutSeconds}, daytime),
      "서버 시간\r\n원격 호스트 주소: 127.0.0.7\r\n13 DEC 2026 02:39:57 UTC\r\n");
  EXPECT_EQ(
      CDaytimeTool::Report({"127.0.0.7"}, {kSocketTypeTcp, kDefaultDaytimeTimeoutSeconds}, {}),
      "서버 시간\r\n원격 호스트 주소: 127.0.0.7\r\n\r\n");

  // Before any chunk the read-outs keep their first texts.
  EXPECT_EQ(CCharGenTool::Report({"127.0.0.7"}, {0}, {}),
            "문자 생성기\r\n원격 호스트 주소: 127.0.0.7\r\n총: 0 Bytes\r\n시간: 0.0 sec\r\n"
            "평균: 0 bps\r\n최대: 0 bps\r\n최소: 0 bps\r\n\r\n\r\n");
  CRunOutput chargen;
  chargen.text = "!\"#$\r\n";
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {kCharGenTime, "5.000 sec"},
           {kCharGenTotal, "10000000 Bytes"},
           {kCharGenAverage, "2000000 bps"},
           {kCharGenMaximum, "512000 bps"},
           {kCharGenMinimum, "1900000 bps"}}) {
    chargen.readouts.push_back({name, text, EReadoutColor::kDefault});
  }
  EXPECT_EQ(CCharGenTool::Report({"127.0.0.7"}, {0}, chargen),
            "문자 생성기\r\n원격 호스트 주소: 127.0.0.7\r\n총: 10000000 Bytes\r\n"
            "시간: 5.000 sec\r\n평균: 2000000 bps\r\n최대: 512000 bps\r\n"
            "최소: 1900000 bps\r\n\r\n!\"#$\r\n\r\n");
}

TEST(SimpleServiceListTest, NinetyTwoDistinctDaytimeServers) {
  std::set<std::string_view> seen;
  for (const std::string_view server : kBuiltInDaytimeServers) {
    EXPECT_FALSE(server.empty());
    EXPECT_EQ(server.find_first_of(" |"), std::string_view::npos) << server;  // "|" joins
    EXPECT_TRUE(seen.insert(server).second) << server << " twice";
  }
  EXPECT_EQ(seen.size(), 92u);
}

}  // namespace
