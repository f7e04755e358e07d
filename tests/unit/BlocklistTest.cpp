// Blocklist lookup against a fake platform resolver: the names asked, the verdicts of every
// list's codes, refusals and undocumented answers, IPv6, failures of the host lookup and of
// the list query, stop, and the reports.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/StopSignal.h"
#include "tools/dns/Blocklist.h"

namespace {

// An answer of the addresses given, in their order.
CNameLookup Found(std::initializer_list<const char*> addresses) {
  CNameLookup lookup{ENameLookup::kFound, {}};
  for (const char* text : addresses) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    lookup.addresses.push_back(address);
  }
  return lookup;
}
CNameLookup Found(const char* address) { return Found({address}); }
const CNameLookup kNoSuchName{ENameLookup::kNoSuchName, {}};
const CNameLookup kServerFailure{ENameLookup::kFailed, {}};

// Answers from a table; a name it does not hold does not exist. Keeps the names asked.
class CFakeResolver final : public IBlocklistResolver {
 public:
  explicit CFakeResolver(std::map<std::string, CNameLookup> answers)
      : m_answers(std::move(answers)) {}
  CNameLookup LookUp(const std::string& name, const CStopSignal& /*stop*/) override {
    m_asked.push_back(name);
    const auto found = m_answers.find(name);
    return found == m_answers.end() ? kNoSuchName : found->second;
  }
  const std::vector<std::string>& Asked() const { return m_asked; }

 private:
  std::map<std::string, CNameLookup> m_answers;
  std::vector<std::string> m_asked;
};

const char* const kZones[] = {"sbl.spamhaus.org", "psbl.surriel.com", "bl.spamcop.net",
                              "dnsbl-1.uceprotect.net"};

std::string Listed(const std::string& shown, const char* name) {
  return "The address you have entered: " + shown + " is on the " + name + "\r\n";
}
std::string NotBlocked(const std::string& shown, const char* name) {
  return "The address you have entered: " + shown + " has not been blocked by the\r\n" + name +
         "\r\n";
}
std::string Code(const std::string& code, const std::string& meaning) {
  return "Listing code: " + code + " (" + meaning + ")\r\n";
}
std::string Refused(const std::string& shown, const char* name, const std::string& codes) {
  return std::string("The ") + name + " refused the query for " + shown + " (answer " + codes +
         ")\r\nLists refuse queries sent through public or shared resolvers, queries beyond "
         "their limit and queries of a mistyped zone.\r\n";
}
std::string Undocumented(const std::string& shown, const char* name, const std::string& codes) {
  return std::string("The ") + name + " gave an answer for " + shown +
         " that it does not document: " + codes + "\r\n";
}
const char* const kNames[] = {"Spamhaus Block List", "Passive Spam Block List",
                              "SpamCop Blocking List", "UCEPROTECT-Level 1 list"};
const std::string kSbl = "SBL: a spam source or spam service";
const std::string kCss = "CSS: a spam source found automatically";
const std::string kDrop = "DROP: a network run by or stolen for criminals";

struct CVerdictCase {
  const char* what;
  int row;
  CNameLookup answer;  // to the query for 192.0.2.7
  std::string result;
};

TEST(BlocklistTest, QueryNameIsTheReversedAddressUnderTheZone) {
  in_addr address{};
  inet_pton(AF_INET, "192.0.2.7", &address);
  for (int row = 0; row < kBlocklistCount; ++row) {
    EXPECT_EQ(BlocklistQueryName(address, row), std::string("7.2.0.192.") + kZones[row]);
    EXPECT_EQ(std::string(Blocklist(row).zone), kZones[row]);
  }
  inet_pton(AF_INET, "10.200.0.255", &address);
  EXPECT_EQ(BlocklistQueryName(address, 0), "255.0.200.10.sbl.spamhaus.org");
  // IPv6: every nibble of the full address, last first (RFC 5782, section 2.4).
  in6_addr v6{};
  inet_pton(AF_INET6, "2001:db8:1:2:3:4:567:89ab", &v6);
  EXPECT_EQ(BlocklistQueryName(CIpAddress(v6), 0),
            "b.a.9.8.7.6.5.0.4.0.0.0.3.0.0.0.2.0.0.0.1.0.0.0.8.b.d.0.1.0.0.2.sbl.spamhaus.org");
}

TEST(BlocklistTest, VerdictOfEveryAnswer) {
  const std::string shown = "192.0.2.7";
  const char* const psbl = "sent mail to spam traps";
  const std::vector<CVerdictCase> cases = {
      {"listed on row 0", 0, Found("127.0.0.2"),
       Listed(shown, kNames[0]) + Code("127.0.0.2", kSbl)},
      {"listed on row 1", 1, Found("127.0.0.2"),
       Listed(shown, kNames[1]) + Code("127.0.0.2", psbl)},
      {"listed on row 2", 2, Found("127.0.0.2"),
       Listed(shown, kNames[2]) + Code("127.0.0.2", "sent mail reported as spam")},
      {"listed on row 3", 3, Found("127.0.0.2"),
       Listed(shown, kNames[3]) +
           Code("127.0.0.2", "sent mail to spam traps or abused other hosts")},
      // Spamhaus's other datasets in its SBL zone.
      {"CSS", 0, Found("127.0.0.3"), Listed(shown, kNames[0]) + Code("127.0.0.3", kCss)},
      {"BCL", 0, Found("127.0.0.30"),
       Listed(shown, kNames[0]) + Code("127.0.0.30", "BCL: a botnet controller")},
      // Every address of the answer is read: a DROP listing comes with its SBL one.
      {"DROP and SBL", 0, Found({"127.0.0.9", "127.0.0.2"}),
       Listed(shown, kNames[0]) + Code("127.0.0.9", kDrop) + Code("127.0.0.2", kSbl)},
      {"a listing code after others", 1, Found({"127.0.0.9", "127.255.255.254", "127.0.0.2"}),
       Listed(shown, kNames[1]) + Code("127.0.0.2", psbl)},
      {"not listed", 1, kNoSuchName, NotBlocked(shown, kNames[1])},
      {"not listed, row 3", 3, kNoSuchName, NotBlocked(shown, kNames[3])},
      // A refusal of the query (Spamhaus: a public resolver, too many queries, a typo in the
      // zone) says nothing about the address.
      {"public resolver", 0, Found("127.255.255.254"),
       Refused(shown, kNames[0], "127.255.255.254")},
      {"over the limit", 0, Found("127.255.255.255"), Refused(shown, kNames[0], "127.255.255.255")},
      {"refusal on row 3", 3, Found("127.255.255.252"),
       Refused(shown, kNames[3], "127.255.255.252")},
      {"refusal beside an undocumented code", 2, Found({"127.0.0.4", "127.255.255.0"}),
       Refused(shown, kNames[2], "127.255.255.0")},
      // Codes the list does not document, and answers outside 127/8.
      {"another list's code", 0, Found("127.0.0.4"), Undocumented(shown, kNames[0], "127.0.0.4")},
      {"CSS code on another list", 2, Found("127.0.0.3"),
       Undocumented(shown, kNames[2], "127.0.0.3")},
      {"DROP code alone on row 1", 1, Found({"127.0.0.9", "127.0.0.10"}),
       Undocumented(shown, kNames[1], "127.0.0.9, 127.0.0.10")},
      {"outside 127/8", 0, Found("198.51.100.2"), Undocumented(shown, kNames[0], "198.51.100.2")},
      {"outside 127/8, octets of a code", 3, Found("2.0.0.127"),
       Undocumented(shown, kNames[3], "2.0.0.127")},
      {"list query failed", 2, kServerFailure, "DNS error, please try again"},
  };
  for (const CVerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    CFakeResolver resolver({{std::string("7.2.0.192.") + kZones[c.row], c.answer}});
    CStopSignal stop;
    EXPECT_EQ(BlocklistResult("192.0.2.7", c.row, resolver, stop), c.result);
    // An address is asked about as it is: one query, the list's.
    EXPECT_EQ(resolver.Asked(),
              std::vector<std::string>{std::string("7.2.0.192.") + kZones[c.row]});
  }
}

// Spamhaus answers for IPv6 addresses; the other three list IPv4 alone and are not asked.
TEST(BlocklistTest, Ipv6AddressIsAskedOnlyOfTheListsThatTakeIpv6) {
  const std::string nibbles =
      "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.sbl.spamhaus.org";
  CFakeResolver resolver({{nibbles, Found("127.0.0.3")}});
  CBlocklistServices services{resolver};
  CStopSignal stop;
  CRecordingListener listener;
  ASSERT_TRUE(
      CBlocklistTool::Run({"2001:db8::1"}, {kEveryBlocklist}, services, stop, listener).IsOk());
  EXPECT_EQ(resolver.Asked(), std::vector<std::string>{nibbles});
  std::string expected = Listed("2001:db8::1", kNames[0]) + Code("127.0.0.3", kCss);
  for (int row = 1; row < kBlocklistCount; ++row) {
    expected += std::string("The ") + kNames[row] +
                " lists IPv4 addresses only: 2001:db8::1 was not looked up\r\n";
  }
  EXPECT_EQ(listener.Output().text, expected);
}

TEST(BlocklistTest, HostNameIsShownWithItsAddress) {
  // A name is looked up for its first address.
  CFakeResolver resolver({{"mail.example.test", Found({"127.0.0.2", "127.0.0.3"})},
                          {"2.0.0.127.sbl.spamhaus.org", Found("127.0.0.9")},
                          {"2.0.0.127.psbl.surriel.com", kNoSuchName}});
  CStopSignal stop;
  EXPECT_EQ(BlocklistResult("mail.example.test", 0, resolver, stop),
            Listed("mail.example.test ( 127.0.0.2 )", kNames[0]) + Code("127.0.0.9", kDrop));
  EXPECT_EQ(BlocklistResult("mail.example.test", 1, resolver, stop),
            NotBlocked("mail.example.test ( 127.0.0.2 )", kNames[1]));
  EXPECT_EQ(resolver.Asked(),
            (std::vector<std::string>{"mail.example.test", "2.0.0.127.sbl.spamhaus.org",
                                      "mail.example.test", "2.0.0.127.psbl.surriel.com"}));
}

TEST(BlocklistTest, HostThatDoesNotResolve) {
  const struct {
    CNameLookup host;
    const char* result;
  } cases[] = {{kNoSuchName, "Invalid Domain Name or DNS error"},
               {kServerFailure, "DNS error, please try again"}};
  for (const auto& c : cases) {
    CFakeResolver resolver({{"nosuch.test", c.host}});
    CStopSignal stop;
    EXPECT_EQ(BlocklistResult("nosuch.test", 0, resolver, stop), c.result);
    EXPECT_EQ(resolver.Asked(), std::vector<std::string>{"nosuch.test"});  // no list query
  }
}

// Stops the run while it is asked, as the stop button does during a lookup.
class CStoppingResolver final : public IBlocklistResolver {
 public:
  CStoppingResolver(CStopSignal& stop, int stopAt) : m_stop(stop), m_stopAt(stopAt) {}
  CNameLookup LookUp(const std::string& /*name*/, const CStopSignal& /*stop*/) override {
    if (++m_asked == m_stopAt) {
      m_stop.Stop();
      return {ENameLookup::kStopped, {}};
    }
    return Found("127.0.0.2");
  }
  int Asked() const { return m_asked; }

 private:
  CStopSignal& m_stop;
  int m_stopAt;
  int m_asked = 0;
};

TEST(BlocklistTest, StopShowsNothing) {
  for (int stopAt : {1, 2}) {  // during the host's lookup, during the list's
    CStopSignal stop;
    CStoppingResolver resolver(stop, stopAt);
    CBlocklistServices services{resolver};
    CRecordingListener listener;
    const CResult result =
        CBlocklistTool::Run({"mail.example.test"}, {0}, services, stop, listener);
    EXPECT_EQ(result.status, EStatus::kStopped);
    EXPECT_EQ(listener.Output().text, "");  // never a "not blocked" for an unanswered query
  }
  // Every list in turn: the lists done before the stop keep their results, no more are asked.
  CStopSignal stop;
  CStoppingResolver resolver(stop, 3);
  CBlocklistServices services{resolver};
  CRecordingListener listener;
  EXPECT_EQ(CBlocklistTool::Run({"192.0.2.7"}, {kEveryBlocklist}, services, stop, listener).status,
            EStatus::kStopped);
  EXPECT_EQ(resolver.Asked(), 3);
  EXPECT_EQ(listener.Output().readouts.size(), 2u);
}

const std::string kHead = "스팸 차단 검사\r\n원격 호스트: 192.0.2.7\r\n검색 유형: ";

TEST(BlocklistTest, ReportOfOneList) {
  CFakeResolver resolver({{"7.2.0.192.bl.spamcop.net", Found("127.0.0.2")}});
  CBlocklistServices services{resolver};
  CStopSignal stop;
  CRecordingListener listener;
  CBlocklistTool::Input input{"  192.0.2.7 "};
  const CBlocklistTool::Settings settings{2};
  ASSERT_TRUE(CBlocklistTool::Check(input, settings).IsOk());
  EXPECT_EQ(input.host, "192.0.2.7");
  ASSERT_TRUE(CBlocklistTool::Run(input, settings, services, stop, listener).IsOk());
  EXPECT_EQ(CBlocklistTool::Report(input, settings, listener.Output()),
            kHead +
                "SpamCop - SpamCop Blocking List\r\n"
                "자세한 정보를 원하는 경우 다음 사이트를 방문: https://www.spamcop.net/bl.shtml\r\n"
                "\r\n\r\n"
                "The address you have entered: 192.0.2.7 is on the SpamCop Blocking List\r\n"
                "Listing code: 127.0.0.2 (sent mail reported as spam)\r\n");
}

TEST(BlocklistTest, ReportOfEveryListOneAfterTheOther) {
  CFakeResolver resolver({{"7.2.0.192.sbl.spamhaus.org", Found("127.0.0.2")},
                          {"7.2.0.192.bl.spamcop.net", kServerFailure},
                          {"7.2.0.192.dnsbl-1.uceprotect.net", Found("127.255.255.254")}});
  CBlocklistServices services{resolver};
  CStopSignal stop;
  CRecordingListener listener;
  const CBlocklistTool::Input input{"192.0.2.7"};
  const CBlocklistTool::Settings settings{kEveryBlocklist};
  ASSERT_TRUE(CBlocklistTool::Run(input, settings, services, stop, listener).IsOk());
  EXPECT_EQ(CBlocklistTool::Report(input, settings, listener.Output()),
            kHead +
                "Spamhaus SBL - Spamhaus Block List\r\n"
                "자세한 정보를 원하는 경우 다음 사이트를 방문: https://www.spamhaus.org/\r\n"
                "\r\n\r\n" +
                Listed("192.0.2.7", kNames[0]) + Code("127.0.0.2", kSbl) + "\r\n" + kHead +
                "PSBL - Passive Spam Block List\r\n"
                "자세한 정보를 원하는 경우 다음 사이트를 방문: https://psbl.org/\r\n"
                "\r\n\r\n" +
                NotBlocked("192.0.2.7", kNames[1]) + "\r\n" + kHead +
                "SpamCop - SpamCop Blocking List\r\n"
                "자세한 정보를 원하는 경우 다음 사이트를 방문: https://www.spamcop.net/bl.shtml\r\n"
                "\r\n\r\n"
                "DNS error, please try again\r\n"
                "\r\n" +
                kHead +
                "UCEPROTECT L1 - UCEPROTECT-Level 1\r\n"
                "자세한 정보를 원하는 경우 다음 사이트를 방문: https://www.uceprotect.net/\r\n"
                "\r\n\r\n" +
                Refused("192.0.2.7", kNames[3], "127.255.255.254"));
}

TEST(BlocklistTest, ListOptionTakesARowNumber) {
  const CToolDescriptor& tool = BlocklistTool();
  const CSettingDeclaration* list = tool.Setting("List");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CliOptionOf(*list), "list");
  EXPECT_EQ(list->defaultValue, kEveryBlocklist);  // the command line asks every list
  EXPECT_EQ(list->choices(),
            (std::vector<std::string>{
                "Spamhaus SBL - Spamhaus Block List", "PSBL - Passive Spam Block List",
                "SpamCop - SpamCop Blocking List", "UCEPROTECT L1 - UCEPROTECT-Level 1"}));
  for (const char* row : {"0", "3"}) EXPECT_TRUE(list->parseOption(row).has_value()) << row;
  for (const char* text : {"4", "-1", "", "1x", "zen"}) {
    EXPECT_FALSE(list->parseOption(text).has_value()) << text;
  }
  EXPECT_STREQ(tool.identity.section, "Blocklist");
  EXPECT_STREQ(tool.identity.cliName, "blocklist");
}

}  // namespace
