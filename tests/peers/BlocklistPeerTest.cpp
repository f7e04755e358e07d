// morvane-cli blocklist inside run-isolated --dns: the platform resolver asks nsd, which
// serves test copies of the four list zones (tests/support/dns/*.zone), each with the same
// answers: 127.0.0.2, .3 and .4 answer their own address, 127.0.0.9 a refusal code,
// 127.0.0.10 an address outside 127/8, 127.0.0.11 the two codes 127.0.0.9 and 127.0.0.2, and
// ::ffff:127.0.0.2 is listed in the Spamhaus zone; every other address has no record.
// /etc/hosts names 127.0.0.2 finger.test and 127.0.0.3 whois.test; names outside nsd's zones
// are refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRunner.h"
#include "PeerEnvironment.h"

namespace {

CCliRun RunCli(const std::vector<std::string>& args) { return RunProgram(MORVANE_CLI, args); }

const char* const kListTexts[] = {
    "Spamhaus SBL - Spamhaus Block List", "PSBL - Passive Spam Block List",
    "SpamCop - SpamCop Blocking List", "UCEPROTECT L1 - UCEPROTECT-Level 1"};
const char* const kLinks[] = {"https://www.spamhaus.org/", "https://psbl.org/",
                              "https://www.spamcop.net/bl.shtml", "https://www.uceprotect.net/"};
const char* const kNames[] = {"Spamhaus Block List", "Passive Spam Block List",
                              "SpamCop Blocking List", "UCEPROTECT-Level 1 list"};
// What 127.0.0.2 means on each list.
const char* const kListingMeanings[] = {"SBL: a spam source or spam service",
                                        "sent mail to spam traps", "sent mail reported as spam",
                                        "sent mail to spam traps or abused other hosts"};

// One list's report as the command line prints it (LF line ends).
std::string Report(const std::string& host, int row, const std::string& result) {
  return "스팸 차단 검사\n원격 호스트: " + host + "\n검색 유형: " + kListTexts[row] +
         "\n자세한 정보를 원하는 경우 다음 사이트를 방문: " + kLinks[row] + "\n\n\n" + result;
}
std::string Listed(const std::string& shown, int row) {
  return "The address you have entered: " + shown + " is on the " + kNames[row] + "\n";
}
std::string Code(const std::string& code, const std::string& meaning) {
  return "Listing code: " + code + " (" + meaning + ")\n";
}
std::string ListedWith127002(const std::string& shown, int row) {
  return Listed(shown, row) + Code("127.0.0.2", kListingMeanings[row]);
}
std::string NotBlocked(const std::string& shown, int row) {
  return "The address you have entered: " + shown + " has not been blocked by the\n" + kNames[row] +
         "\n";
}
std::string Undocumented(const std::string& shown, int row, const std::string& codes) {
  return std::string("The ") + kNames[row] + " gave an answer for " + shown +
         " that it does not document: " + codes + "\n";
}

class BlocklistPeerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(PeerAddress("MORVANE_DNS_SERVER").empty()); }
};

TEST_F(BlocklistPeerTest, EveryListInTurn) {
  const CCliRun run = RunCli({"blocklist", "127.0.0.2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Report("127.0.0.2", 0, ListedWith127002("127.0.0.2", 0)) + "\n" +
                         Report("127.0.0.2", 1, ListedWith127002("127.0.0.2", 1)) + "\n" +
                         Report("127.0.0.2", 2, ListedWith127002("127.0.0.2", 2)) + "\n" +
                         Report("127.0.0.2", 3, ListedWith127002("127.0.0.2", 3)));
}

// Only Spamhaus takes IPv6 addresses, asked by their reversed nibbles; the others say so.
TEST_F(BlocklistPeerTest, Ipv6AddressOnEveryList) {
  const CCliRun run = RunCli({"blocklist", "::ffff:127.0.0.2"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected = Report("::ffff:127.0.0.2", 0, ListedWith127002("::ffff:127.0.0.2", 0));
  for (int row = 1; row < 4; ++row) {
    expected += "\n" + Report("::ffff:127.0.0.2", row,
                              std::string("The ") + kNames[row] +
                                  " lists IPv4 addresses only: ::ffff:127.0.0.2 was not looked "
                                  "up\n");
  }
  EXPECT_EQ(run.out, expected);
  const CCliRun absent = RunCli({"blocklist", "--list", "0", "::1"});
  EXPECT_EQ(absent.out, Report("::1", 0, NotBlocked("::1", 0)));
}

TEST_F(BlocklistPeerTest, OneListAtATime) {
  const struct {
    const char* host;
    int row;
    std::string result;
  } cases[] = {
      // Spamhaus's automatic listings; the others do not document 127.0.0.3.
      {"127.0.0.3", 0,
       Listed("127.0.0.3", 0) + Code("127.0.0.3", "CSS: a spam source found automatically")},
      {"127.0.0.3", 3, Undocumented("127.0.0.3", 3, "127.0.0.3")},
      {"127.0.0.4", 0, Undocumented("127.0.0.4", 0, "127.0.0.4")},
      // Both addresses of the answer are read.
      {"127.0.0.11", 0,
       Listed("127.0.0.11", 0) +
           Code("127.0.0.9", "DROP: a network run by or stolen for criminals") +
           Code("127.0.0.2", "SBL: a spam source or spam service")},
      {"127.0.0.11", 2, ListedWith127002("127.0.0.11", 2)},
      // No record: the query's name does not exist.
      {"127.0.0.5", 1, NotBlocked("127.0.0.5", 1)},
      {"192.0.2.7", 3, NotBlocked("192.0.2.7", 3)},
      // A refusal code and an answer outside 127/8 are no verdict.
      {"127.0.0.9", 0,
       "The Spamhaus Block List refused the query for 127.0.0.9 (answer 127.255.255.254)\n"
       "Lists refuse queries sent through public or shared resolvers, queries beyond their "
       "limit and queries of a mistyped zone.\n"},
      {"127.0.0.10", 3, Undocumented("127.0.0.10", 3, "198.51.100.10")},
      // Names go through the system resolver (here /etc/hosts) and show with their address.
      {"finger.test", 1, ListedWith127002("finger.test ( 127.0.0.2 )", 1)},
      {"whois.test", 0,
       Listed("whois.test ( 127.0.0.3 )", 0) +
           Code("127.0.0.3", "CSS: a spam source found automatically")},
      // nsd: the name does not exist; a name outside its zones is refused.
      {"nosuch.zone.test", 0, "Invalid Domain Name or DNS error\n"},
      {"host.example", 2, "DNS error, please try again\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " on row " + std::to_string(c.row));
    const CCliRun run = RunCli({"blocklist", "--list", std::to_string(c.row), c.host});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Report(c.host, c.row, c.result));
  }
}

TEST_F(BlocklistPeerTest, ListOutsideTheRowsIsAUsageError) {
  const CCliRun run = RunCli({"blocklist", "--list", "4", "127.0.0.2"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("--list"), std::string::npos) << run.err;
}

}  // namespace
