#include "net/dns/DnsMessage.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "net/dns/DnsPresentation.h"
#include "tools/dns/DnsReport.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

uint8_t High(size_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t Low(size_t value) { return static_cast<uint8_t>(value); }

in_addr Address(const char* text) {
  in_addr address{};
  inet_pton(AF_INET, text, &address);
  return address;
}

// A response header with the given counts.
Bytes Header(uint8_t qd, uint8_t an, uint8_t ns, uint8_t ar) {
  return {
      0x00, 0x01,  // ID 1
      0x81, 0x80,  // QR 1, OPCODE 0, AA 0, TC 0, RD 1 | RA 1, Z 0, RCODE 0
      0x00, qd,    // QDCOUNT
      0x00, an,    // ANCOUNT
      0x00, ns,    // NSCOUNT
      0x00, ar,    // ARCOUNT
  };
}

// The question behind the header, offsets 12-29.
const Bytes kQuestion = {
    4,    'h',  'o', 's', 't',                 // "host" at offset 12
    7,    'e',  'x', 'a', 'm', 'p', 'l', 'e',  // "example" at offset 17
    0,                                         // root
    0x00, 0x0F,                                // QTYPE 15 MX
    0x00, 0x01,                                // QCLASS 1 IN
};
constexpr uint8_t kHostExample = 12;  // compression pointer targets in kQuestion
constexpr uint8_t kExample = 17;
constexpr size_t kFirstRecord = 30;

// A resource record: `owner` (wire form), `type`, class IN, TTL 3600, then `rdata`.
Bytes Record(const Bytes& owner, uint16_t type, const Bytes& rdata) {
  return Join({owner,
               {High(type), Low(type)},                  // TYPE
               {0x00, 0x01},                             // CLASS 1 IN
               {0x00, 0x00, 0x0E, 0x10},                 // TTL 3600
               {High(rdata.size()), Low(rdata.size())},  // RDLENGTH
               rdata});
}

// ---------------------------------------------------------------------------------------
// Building the query

TEST(DnsQueryTest, BuildsTheQueryOrNone) {
  const std::string label63(63, 'a');
  struct {
    const char* what;
    std::string name;
    uint16_t type;
    Bytes expected;  // empty: no query
  } const cases[] = {
      {"host.example MX",
       "host.example",
       15,
       {
           0xA1, 0xB2,                                // ID, high byte first
           0x01, 0x00,                                // QR 0, OPCODE 0, AA 0, TC 0, RD 1 | all 0
           0x00, 0x01,                                // QDCOUNT 1
           0x00, 0x00,                                // ANCOUNT 0
           0x00, 0x00,                                // NSCOUNT 0
           0x00, 0x00,                                // ARCOUNT 0
           4,    'h',  'o', 's', 't',                 // label "host"
           7,    'e',  'x', 'a', 'm', 'p', 'l', 'e',  // label "example"
           0,                                         // root
           0x00, 0x0F,                                // QTYPE 15
           0x00, 0x01,                                // QCLASS 1 IN
       }},
      {"QTYPE high byte first",
       "x",
       0x1234,
       {
           0xA1, 0xB2, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header
           1,    'x',  0,                                                           // "x"
           0x12, 0x34,                                                              // QTYPE
           0x00, 0x01,                                                              // QCLASS
       }},
      {"escapes",
       "a\\.b\\065",
       1,
       {
           0xA1, 0xB2, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header
           4,    'a',  '.',  'b',  'A',  // one label "a.bA"
           0,                            // root
           0x00, 0x01,                   // QTYPE
           0x00, 0x01,                   // QCLASS
       }},
      {"empty label", "host..example", 1, {}},
      {"leading empty label", ".example", 1, {}},
      {"64-octet label", std::string(64, 'a') + ".example", 1, {}},
      {"escape over 255", "a\\256", 1, {}},
      {"zero byte inside", std::string("host\0.example", 13), 1, {}},
      // 3 × (1 + 63) + (1 + 62) + root = 256 octets.
      {"256 octets", label63 + "." + label63 + "." + label63 + "." + std::string(62, 'a'), 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildQuery(c.name, c.type, 0xA1B2), c.expected);
  }
}

TEST(DnsQueryTest, NameLimitsAndCapacity) {
  // A trailing dot names the same absolute name.
  EXPECT_EQ(BuildQuery("host.example.", 15, 7), BuildQuery("host.example", 15, 7));
  const std::string label63(63, 'a');
  // 63 octets is the longest label; 3 × (1 + 63) + (1 + 61) + root = 255 octets the longest name.
  EXPECT_EQ(BuildQuery(label63, 1, 7).size(), 12u + 65 + 4);
  const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'a');
  EXPECT_EQ(BuildQuery(longest, 1, 7).size(), 12u + 255 + 4);
  // The name must fit in the capacity less 16 bytes: host.example needs 14.
  EXPECT_EQ(BuildQuery("host.example", 15, 7, true, 30).size(), 30u);
  EXPECT_TRUE(BuildQuery("host.example", 15, 7, true, 29).empty());
  for (const size_t capacity : {0u, 12u, 16u}) {
    EXPECT_TRUE(BuildQuery("x", 1, 7, true, capacity).empty()) << capacity;
  }
  // RD comes from the recursion flag.
  EXPECT_EQ(BuildQuery("host.example", 15, 7, false).at(2), 0x00);
  // The ID takes both header bytes.
  for (const uint16_t id :
       {uint16_t{0x0000}, uint16_t{0x00FF}, uint16_t{0xFF00}, uint16_t{0xFFFF}}) {
    const Bytes query = BuildQuery("host.example", 15, id);
    ASSERT_GE(query.size(), 2u);
    EXPECT_EQ(query[0] << 8 | query[1], id);
  }
}

TEST(DnsQueryTest, ReverseName) {
  EXPECT_EQ(ReverseName(Address("10.1.2.3")), "3.2.1.10.IN-ADDR.ARPA.");
  EXPECT_EQ(ReverseName(Address("192.0.2.7")), "7.2.0.192.IN-ADDR.ARPA.");
  in6_addr v6{};
  ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::1", &v6), 1);
  EXPECT_EQ(ReverseName(CIpAddress(v6)),
            "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.IP6.ARPA.");
}

TEST(DnsQueryTest, TypeNames) {
  const char* const names[] = {"A",  "NS",   "MD",  "MF",  "CNAME", "SOA",   "MB", "MG",
                               "MR", "NULL", "WKS", "PTR", "HINFO", "MINFO", "MX", "TXT"};
  for (uint32_t type = 1; type <= 16; ++type) EXPECT_EQ(TypeName(type), names[type - 1]);
  EXPECT_EQ(TypeName(252), "AXFR");
  EXPECT_EQ(TypeName(253), "MAILB");
  EXPECT_EQ(TypeName(254), "MAILA");
  EXPECT_EQ(TypeName(255), "ALL");
  const struct {
    uint32_t type;
    const char* name;
  } later[] = {{28, "AAAA"},  {33, "SRV"},   {35, "NAPTR"},  {41, "OPT"},   {43, "DS"},
               {44, "SSHFP"}, {46, "RRSIG"}, {47, "NSEC"},   {48, "DNSKEY"}, {50, "NSEC3"},
               {52, "TLSA"},  {64, "SVCB"},  {65, "HTTPS"},  {257, "CAA"}};
  for (const auto& c : later) EXPECT_EQ(TypeName(c.type), c.name) << c.type;
  for (const uint32_t other : {0u, 17u, 99u, 251u, 256u, 0x10001u}) {
    EXPECT_EQ(TypeName(other), "UNKNOWN") << other;
  }
}

// ---------------------------------------------------------------------------------------
// A whole response, reported

// A response for host.example MX with one record in each section.
const Bytes kResponse = {
    // Header, offset 0
    0x12, 0x34,  // ID 0x1234
    0x85, 0x80,  // QR 1, OPCODE 0, AA 1, TC 0, RD 1 | RA 1, Z 0, RCODE 0
    0x00, 0x01,  // QDCOUNT 1
    0x00, 0x01,  // ANCOUNT 1
    0x00, 0x01,  // NSCOUNT 1
    0x00, 0x01,  // ARCOUNT 1
    // Question, offset 12
    4, 'h', 'o', 's', 't',                 // "host"
    7, 'e', 'x', 'a', 'm', 'p', 'l', 'e',  // "example", offset 17
    0,                                     // root
    0x00, 0x0F,                            // QTYPE 15 MX
    0x00, 0x01,                            // QCLASS 1 IN
    // Answer, offset 30
    0xC0, 0x0C,              // owner: pointer to host.example
    0x00, 0x0F,              // TYPE 15 MX
    0x00, 0x01,              // CLASS 1 IN
    0x00, 0x00, 0x0E, 0x10,  // TTL 3600
    0x00, 0x09,              // RDLENGTH 9
    0x00, 0x0A,              // PREFERENCE 10
    4, 'm', 'a', 'i', 'l',   // EXCHANGE "mail", offset 44, ...
    0xC0, 0x11,              // ... then pointer to example
    // Authority, offset 51
    0xC0, 0x11,              // owner: pointer to example
    0x00, 0x02,              // TYPE 2 NS
    0x00, 0x01,              // CLASS 1 IN
    0xFF, 0xFF, 0xFF, 0xFE,  // TTL 4294967294: shown signed, -2
    0x00, 0x06,              // RDLENGTH 6
    3, 'n', 's', '1',        // NSDNAME "ns1" ...
    0xC0, 0x11,              // ... then pointer to example
    // Additional, offset 69
    0xC0, 0x2C,              // owner: pointer to mail.example inside the MX data
    0x00, 0x01,              // TYPE 1 A
    0x00, 0x01,              // CLASS 1 IN
    0x00, 0x00, 0x0E, 0x10,  // TTL 3600
    0x00, 0x04,              // RDLENGTH 4
    192, 0, 2, 25,           // ADDRESS 192.0.2.25
};
// Where each section's one entry ends.
constexpr size_t kQuestionEnd = 30, kAnswerEnd = 51, kAuthorityEnd = 69, kAdditionalEnd = 85;

// The one answer a query takes: kResponse answers host.example MX with ID 0x1234. Anything
// else that reaches the socket is a stray, or a forgery that must also guess the ID.
TEST(DnsResponseTest, IsResponseToMatchesIdQrAndQuestion) {
  const Bytes query = BuildQuery("host.example", 15, 0x1234);
  const auto changed = [](std::initializer_list<std::pair<size_t, uint8_t>> changes) {
    Bytes response = kResponse;
    for (const auto& [at, value] : changes) response.at(at) = value;
    return response;
  };
  struct {
    const char* what;
    Bytes response;
    bool matches;
  } const cases[] = {
      {"the response", kResponse, true},
      {"the name in other letter case", changed({{13, 'H'}, {19, 'X'}, {24, 'E'}}), true},
      {"another ID", changed({{1, 0x35}}), false},
      {"the ID's bytes swapped", changed({{0, 0x34}, {1, 0x12}}), false},
      {"QR clear: a query", changed({{2, 0x05}}), false},
      {"another name", changed({{13, 'g'}}), false},
      {"another type", changed({{kQuestionEnd - 3, 0x10}}), false},
      {"another class", changed({{kQuestionEnd - 1, 0x03}}), false},
      {"no question", changed({{5, 0}}), false},
      {"two questions", changed({{5, 2}}), false},
      {"question cut short", Bytes(kResponse.begin(), kResponse.begin() + kQuestionEnd - 1), false},
      {"header only", Bytes(kResponse.begin(), kResponse.begin() + 12), false},
      {"short header", Bytes(kResponse.begin(), kResponse.begin() + 11), false},
      {"nothing", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsResponseTo(c.response, query), c.matches);
  }
  // Another query for the same name and type, with another ID, takes none of them.
  EXPECT_FALSE(IsResponseTo(kResponse, BuildQuery("host.example", 15, 0x1235)));
  EXPECT_FALSE(IsResponseTo(kResponse, BuildQuery("host.example", 1, 0x1234)));
  // Only letters have a case: '[' is not a capital '{'.
  const Bytes asked = BuildQuery("x{y", 1, 7);
  Bytes echoed = asked;
  echoed[2] |= 0x80;  // QR
  EXPECT_TRUE(IsResponseTo(echoed, asked));
  echoed[14] = '[';
  EXPECT_FALSE(IsResponseTo(echoed, asked));
}

const std::string kHeaderText =
    "DNS 헤더:\tID=4660, QR=1, OP 코드=0, RCODE=0\n"
    "\t\t인증 답변=예, 절단=아니요,\n"
    "\t\t순환=예, 순환 가능=예\n"
    "\t\tQDCOUNT=1, ANCOUNT=1, NSCOUNT=1, ARCOUNT=1\n";
const std::string kQuestionLine = "이름=host.example, QTYPE=MX, QCLASS=1\n";
const std::string kAnswerLine = "이름=host.example  유형=MX, 클래스=1, TTL=3600, RDLENGTH=9\n";
const std::string kAnswerData = "등록정보: 10  익스체인지 호스트: mail.example\r\n";
const std::string kAuthorityLine = "이름=example  유형=NS, 클래스=1, TTL=-2, RDLENGTH=6\n";
const std::string kAuthorityData = "DNS 서버:\tns1.example\r\n";
const std::string kAdditionalLine = "이름=mail.example  유형=A, 클래스=1, TTL=3600, RDLENGTH=4\n";
const std::string kAdditionalData = "IP 주소:\t\t192.0.2.25\r\n";

// The reports of kResponse cut to `length` bytes: each entry is listed once it is whole.
std::string ExpectedReport(size_t length, bool verbose) {
  if (length < 12) return "도메인을 조회할 수 없음";
  std::string report;
  if (verbose) {
    report = kHeaderText + "\n질문:\t\t";
    if (length >= kQuestionEnd) report += kQuestionLine;
  }
  report += "\n답변:\t\t";
  if (length >= kAnswerEnd) report += kAnswerLine + (verbose ? kAnswerData : "");
  report += "\n인증 기록:\t";
  if (length >= kAuthorityEnd) report += kAuthorityLine + (verbose ? kAuthorityData : "");
  report += "\n추가 기록:\t";
  if (length >= kAdditionalEnd) report += kAdditionalLine + (verbose ? kAdditionalData : "");
  return report;
}

TEST(DnsReportTest, ReportsTheWholeResponse) {
  ASSERT_EQ(kResponse.size(), kAdditionalEnd);
  const CDnsMessage message(kResponse);
  EXPECT_EQ(FormatDnsReport(message, false), ExpectedReport(kResponse.size(), false));
  EXPECT_EQ(FormatDnsReport(message, true), ExpectedReport(kResponse.size(), true));
  // Spelled out once, so that the pieces above are known to join as the page shows them.
  EXPECT_EQ(FormatDnsReport(message, false),
            "\n답변:\t\t이름=host.example  유형=MX, 클래스=1, TTL=3600, RDLENGTH=9\n"
            "\n인증 기록:\t이름=example  유형=NS, 클래스=1, TTL=-2, RDLENGTH=6\n"
            "\n추가 기록:\t이름=mail.example  유형=A, 클래스=1, TTL=3600, RDLENGTH=4\n");
}

// Every cut of the response, down to nothing: no read past the cut (the copy holds exactly
// `length` bytes, so the address sanitizer sees any), and exactly the whole entries listed.
// This crosses every field boundary of every section.
TEST(DnsReportTest, EveryPrefixReportsOnlyWholeEntries) {
  for (size_t length = 0; length < kResponse.size(); ++length) {
    SCOPED_TRACE(length);
    const CDnsMessage message(
        Bytes(kResponse.begin(), kResponse.begin() + static_cast<ptrdiff_t>(length)));
    EXPECT_EQ(FormatDnsReport(message, false), ExpectedReport(length, false));
    EXPECT_EQ(FormatDnsReport(message, true), ExpectedReport(length, true));
  }
}

TEST(DnsReportTest, NothingHeld) {
  const CDnsMessage none;
  EXPECT_EQ(FormatDnsReport(none, true), "도메인을 조회할 수 없음");
  EXPECT_EQ(FormatDnsReport(none, false), "도메인을 조회할 수 없음");
  CDnsRecordView view;
  EXPECT_EQ(none.ReadRecord(kQuestionSection, 0, view), 0);
  EXPECT_EQ(none.Count(kAnswerSection), 0u);
}

TEST(DnsReportTest, EmptySectionsAndHeaderFlags) {
  const Bytes header = {
      0xAB, 0xCD,  // ID 43981
      0x7A, 0x0F,  // QR 0, OPCODE 15, AA 0, TC 1, RD 0 | RA 0, Z 0, RCODE 15
      0x00, 0x00,  // QDCOUNT 0
      0x00, 0x00,  // ANCOUNT 0
      0x00, 0x00,  // NSCOUNT 0
      0x00, 0x00,  // ARCOUNT 0
  };
  const CDnsMessage message(header);
  EXPECT_EQ(FormatDnsReport(message, false),
            "\n답변:\t\t( 비어있음 )\n인증 기록:\t( 비어있음 )\n추가 기록:\t( 비어있음 )");
  EXPECT_EQ(FormatDnsReport(message, true),
            "DNS 헤더:\tID=43981, QR=0, OP 코드=15, RCODE=15\n"
            "\t\t인증 답변=아니요, 절단=예,\n"
            "\t\t순환=아니요, 순환 가능=아니요\n"
            "\t\tQDCOUNT=0, ANCOUNT=0, NSCOUNT=0, ARCOUNT=0\n"
            "\n질문:\t\t"
            "\n답변:\t\t( 비어있음 )\n인증 기록:\t( 비어있음 )\n추가 기록:\t( 비어있음 )");
}

TEST(DnsReportTest, UnknownTypeAndRootOwner) {
  const CDnsMessage message(Join({Header(1, 2, 0, 0), kQuestion,
                                  Record({0xC0, kHostExample}, 99, {}),    // type 99, no data
                                  Record({0x00}, 2, {0xC0, kExample})}));  // root owner, NS
  const std::string report = FormatDnsReport(message, true);
  EXPECT_EQ(report.substr(report.find("\n답변")),
            "\n답변:\t\t이름=host.example  유형=UNKNOWN, 클래스=1, TTL=3600, RDLENGTH=0\n"
            "알 수 없는 RDATA\r\n"
            "이름=  유형=NS, 클래스=1, TTL=3600, RDLENGTH=2\n"
            "DNS 서버:\texample\r\n"
            "\n인증 기록:\t( 비어있음 )\n추가 기록:\t( 비어있음 )");
}

// An unreadable record ends its section's list; the next section is still found, because
// skipping a name stops at a compression pointer without following it.
TEST(DnsReportTest, UnreadableRecordEndsOnlyItsSection) {
  const CDnsMessage message(Join({
      Header(1, 2, 1, 0),
      kQuestion,
      Record({0xC0, kFirstRecord}, 1, {192, 0, 2, 1}),  // owner: pointer to itself
      Record({0xC0, kHostExample}, 1, {192, 0, 2, 2}),  // readable, but after the bad one
      Record({0xC0, kExample}, 2, {0xC0, kHostExample}),
  }));
  EXPECT_EQ(FormatDnsReport(message, false),
            "\n답변:\t\t"
            "\n인증 기록:\t이름=example  유형=NS, 클래스=1, TTL=3600, RDLENGTH=2\n"
            "\n추가 기록:\t( 비어있음 )");
}

// ---------------------------------------------------------------------------------------
// Reading entries

struct CEntryCase {
  const char* name;
  Bytes message;
  EDnsSection section;
  uint32_t index;
  std::optional<std::string> owner;  // nullopt: the entry cannot be read
};

void PrintTo(const CEntryCase& c, std::ostream* os) { *os << c.name; }

class DnsEntryTest : public testing::TestWithParam<CEntryCase> {};

TEST_P(DnsEntryTest, ReadsOnlyWellFormedEntries) {
  const CEntryCase& c = GetParam();
  CDnsRecordView view;
  view.name = "untouched";
  const int read = CDnsMessage(c.message).ReadRecord(c.section, c.index, view);
  ASSERT_EQ(read, c.owner ? 1 : 0);
  EXPECT_EQ(view.name, c.owner.value_or("untouched"));
}

const Bytes kOneOfEach =
    Join({Header(1, 1, 1, 0), kQuestion, Record({0xC0, kHostExample}, 1, {192, 0, 2, 1}),
          Record({0xC0, kExample}, 2, {0xC0, kHostExample})});

// Question name (offset 12) and answer owner (offset 18) pointing at each other.
const Bytes kPointerLoop = Join({
    Header(1, 1, 1, 0),
    {0xC0, 18, 0x00, 0x01, 0x00, 0x01},     // question: pointer to the answer's owner; A, IN
    Record({0xC0, 12}, 1, {192, 0, 2, 1}),  // owner: pointer to the question's name
    Record({0x00}, 2, {0x00}),              // root NS root: readable
});

// The question's name with a label of reserved type (top bits 01 or 10), then zeros: a walk
// that took the label for 65 or 129 octets would find a root name and an empty record there.
Bytes ReservedLabelQuestion(uint8_t label) {
  return Join({Header(1, 1, 0, 0),
               {label, 'a', 0x00, 0x00, 0x01, 0x00, 0x01},  // "a" of reserved type; A, IN
               Record({0x00}, 1, {192, 0, 2, 1}),
               Bytes(200, 0x00)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DnsEntryTest,
    testing::Values(
        CEntryCase{"Question", kOneOfEach, kQuestionSection, 0, "host.example"},
        CEntryCase{"Answer", kOneOfEach, kAnswerSection, 0, "host.example"},
        CEntryCase{"Authority", kOneOfEach, kAuthoritySection, 0, "example"},
        // Entry 1 of a section of one would be the next section's first.
        CEntryCase{"IndexBeyondCount", kOneOfEach, kAnswerSection, 1, std::nullopt},
        CEntryCase{"NoSuchSection", kOneOfEach, static_cast<EDnsSection>(5), 0, std::nullopt},
        CEntryCase{"RootOwner", Join({Header(1, 1, 0, 0), kQuestion, Record({0x00}, 2, {0x00})}),
                   kAnswerSection, 0, ""},
        CEntryCase{"OwnerPointsOutside",
                   Join({Header(1, 1, 0, 0), kQuestion, Record({0xC0, 0xFF}, 1, {1, 2, 3, 4})}),
                   kAnswerSection, 0, std::nullopt},
        CEntryCase{"QuestionInPointerLoop", kPointerLoop, kQuestionSection, 0, std::nullopt},
        CEntryCase{"AnswerInPointerLoop", kPointerLoop, kAnswerSection, 0, std::nullopt},
        CEntryCase{"AfterPointerLoop", kPointerLoop, kAuthoritySection, 0, ""},
        CEntryCase{"ReservedLabel01", ReservedLabelQuestion(0x41), kQuestionSection, 0,
                   std::nullopt},
        CEntryCase{"AfterReservedLabel01", ReservedLabelQuestion(0x41), kAnswerSection, 0,
                   std::nullopt},
        CEntryCase{"AfterReservedLabel10", ReservedLabelQuestion(0x81), kAnswerSection, 0,
                   std::nullopt},
        CEntryCase{"DataPastTheEnd",
                   Join({Header(1, 1, 0, 0),
                         kQuestion,
                         {0xC0, kHostExample,      // owner
                          0x00, 0x01, 0x00, 0x01,  // A, IN
                          0x00, 0x00, 0x0E, 0x10,  // TTL 3600
                          0x00, 0x05,              // RDLENGTH 5, one more than there is
                          192, 0, 2, 1}}),
                   kAnswerSection, 0, std::nullopt},
        CEntryCase{"ShorterThanHeader", Bytes(kOneOfEach.begin(), kOneOfEach.begin() + 11),
                   kQuestionSection, 0, std::nullopt}),
    [](const testing::TestParamInfo<CEntryCase>& p) { return std::string(p.param.name); });

TEST(DnsEntryTest, RecordFields) {
  const CDnsMessage message(kResponse);
  CDnsRecordView view;
  ASSERT_EQ(message.ReadRecord(kAuthoritySection, 0, view), 1);
  EXPECT_EQ(view.type, 2u);
  EXPECT_EQ(view.cls, 1u);
  EXPECT_EQ(view.ttl, 0xFFFFFFFEu);
  EXPECT_EQ(view.rdLength, 6u);
  EXPECT_EQ(view.rdata, 63u);
  ASSERT_EQ(message.ReadRecord(kQuestionSection, 0, view), 1);
  EXPECT_EQ(view.type, 15u);
  EXPECT_EQ(view.cls, 1u);
  EXPECT_EQ(view.ttl, 0u);  // a question has no TTL or data
  EXPECT_EQ(view.rdLength, 0u);
}

// ---------------------------------------------------------------------------------------
// Record data

// Bytes after the record, inside the message: read as a name or a character-string they
// give "over", as numbers 0x7F7F...; a reader that crossed the record's end would show them.
const Bytes kBeyond = Join({{4, 'o', 'v', 'e', 'r', 0}, Bytes(20, 0x7F)});

struct CDataCase {
  const char* name;
  uint16_t type;
  Bytes rdata;  // the answer's RDATA, at offset 42
  std::string text;
};

void PrintTo(const CDataCase& c, std::ostream* os) { *os << c.name; }

class DnsRecordDataTest : public testing::TestWithParam<CDataCase> {};

TEST_P(DnsRecordDataTest, FormatsTheData) {
  const CDataCase& c = GetParam();
  const CDnsMessage message(Join(
      {Header(1, 1, 0, 0), kQuestion, Record({0xC0, kHostExample}, c.type, c.rdata), kBeyond}));
  CDnsRecordView view;
  ASSERT_EQ(message.ReadRecord(kAnswerSection, 0, view), 1);
  EXPECT_EQ(FormatDnsRecordData(message, view), c.text);
}

constexpr uint8_t kRdata = 42;  // the answer's RDATA offset, for pointers into it

const Bytes kSoa = Join({
    {3, 'n', 's', '1', 0xC0, kExample},            // MNAME ns1.example
    {5, 'a', 'd', 'm', 'i', 'n', 0xC0, kExample},  // RNAME admin.example
    {0x78, 0xA3, 0xF1, 0x75},                      // SERIAL 2024010101
    {0x00, 0x00, 0x1C, 0x20},                      // REFRESH 7200
    {0x00, 0x00, 0x0E, 0x10},                      // RETRY 3600
    {0x00, 0x12, 0x75, 0x00},                      // EXPIRE 1209600
    {0xFF, 0xFF, 0xFF, 0xFF},                      // MINIMUM 4294967295: shown signed, -1
});

INSTANTIATE_TEST_SUITE_P(
    Cases, DnsRecordDataTest,
    testing::Values(
        CDataCase{"A", 1, {192, 0, 2, 7}, "IP 주소:\t\t192.0.2.7"},
        CDataCase{"AShort", 1, {192, 0, 2}, "IP 주소:\t\t"},
        CDataCase{"NS", 2, {3, 'n', 's', '1', 0xC0, kExample}, "DNS 서버:\tns1.example"},
        CDataCase{"MD", 3, {0xC0, kHostExample}, "메일 도메인:\thost.example  ( 구형 RR 형 )"},
        CDataCase{"MF", 4, {0xC0, kHostExample}, "메일 전달 도메인:\thost.example ( 구형 RR 형 )"},
        CDataCase{"CNAME", 5, {0xC0, kHostExample}, "이름:\thost.example"},
        CDataCase{"MB", 7, {0xC0, kHostExample}, "우편함 호스트:\thost.example"},
        CDataCase{"MG", 8, {0xC0, kHostExample}, "그룹 우편함: host.example"},
        CDataCase{"MR", 9, {0xC0, kHostExample}, "우편함 이름: host.example"},
        CDataCase{"PTR", 12, {0xC0, kHostExample}, "PTR 도메인: host.example"},
        // The root is the empty text, in data as for owners.
        CDataCase{"NSRoot", 2, {0x00}, "DNS 서버:\t"},
        // Special characters escaped, other octets as three decimal digits.
        CDataCase{"NSEscaped", 2, {4, 'a', '.', ' ', 'b', 0x00}, "DNS 서버:\ta\\.\\032b"},
        CDataCase{"NSPointsToItself", 2, {0xC0, kRdata}, "DNS 서버:\t"},
        CDataCase{"NSReservedLabel", 2, {0x80, 0x00}, "DNS 서버:\t"},
        // Unterminated within RDLENGTH: the rest ("over") lies beyond the record.
        CDataCase{"NSNameBeyondData", 2, {4, 'm', 'a', 'i', 'l'}, "DNS 서버:\t"},
        CDataCase{"SOA", 6, kSoa,
                  "이름 서버:\tns1.example   우편함: admin.example\n"
                  "\t\t시리얼: 2024010101  갱신 주기: 7200  재시도: 3600\n"
                  "\t\t만료일: 1209600  최소값: -1"},
        CDataCase{"SOANumbersBeyondData", 6, Bytes(kSoa.begin(), kSoa.end() - 4),
                  "이름 서버:\t   우편함: \n\t\t시리얼:   갱신 주기:   재시도: \n"
                  "\t\t만료일:   최소값: "},
        CDataCase{"MINFO",
                  14,
                  {
                      5, 'o', 'w', 'n', 'e', 'r', 0xC0, kExample,       // RMAILBX
                      6, 'e', 'r', 'r', 'o', 'r', 's', 0xC0, kExample,  // EMAILBX
                  },
                  "우편함 소유주: owner.example   우편함 오류: errors.example"},
        CDataCase{"MINFOSecondNameMissing",
                  14,
                  {5, 'o', 'w', 'n', 'e', 'r', 0xC0, kExample},
                  "우편함 소유주:    우편함 오류: "},
        CDataCase{"MX",
                  15,
                  {
                      0x00, 0x0A,                             // PREFERENCE 10
                      4, 'm', 'a', 'i', 'l', 0xC0, kExample,  // EXCHANGE mail.example
                  },
                  "등록정보: 10  익스체인지 호스트: mail.example"},
        CDataCase{"MXPreferenceCut", 15, {0x00}, "등록정보:   익스체인지 호스트: "},
        CDataCase{"HINFO200", 13,
                  Join({{200},
                        Bytes(200, 'x'),                 // CPU: 200 bytes, length octet > 127
                        {5, 'L', 'i', 'n', 'u', 'x'}}),  // OS
                  "호스트 정보:\tCPU=" + std::string(200, 'x') + ", OS=Linux"},
        CDataCase{"HINFOOsBeyondData", 13, {3, 'x', '8', '6'}, "호스트 정보:\tCPU=, OS="},
        CDataCase{"HINFOZeroInString", 13, {3, 'a', 0, 'b', 0}, "호스트 정보:\tCPU=a, OS="},
        CDataCase{"TXTFirstStringOnly", 16,
                  Join({{11},
                        Bytes{'v', '=', 's', 'p', 'f', '1', ' ', '-', 'a', 'l', 'l'},
                        {6},
                        Bytes{'s', 'e', 'c', 'o', 'n', 'd'}}),
                  "v=spf1 -all"},
        CDataCase{"TXTLengthBeyondData", 16, {5, 'a', 'b'}, ""},
        CDataCase{"NULLUpToZero", 10, {'a', 'b', 0, 'c'}, "NULL: ab"},
        CDataCase{"NULLEmpty", 10, {}, "NULL: "},
        CDataCase{"WKS",
                  11,
                  {
                      192, 0, 2, 7,  // ADDRESS
                      6,             // PROTOCOL 6 TCP
                      0x40, 0x01,    // bitmap: 2 octets
                  },
                  "IP 주소: 192.0.2.7  프로토콜: 6\n서비스 포트 비트맵:\n0x40 \n0x1 "},
        // A line feed after octets 0 and 8: one octet on the first line, then eight.
        CDataCase{"WKSTenOctets", 11,
                  Join({{192, 0, 2, 7, 17},  // ADDRESS, PROTOCOL 17 UDP
                        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB, 0xFF}}),
                  "IP 주소: 192.0.2.7  프로토콜: 17\n서비스 포트 비트맵:\n"
                  "0x0 \n0x1 0x2 0x3 0x4 0x5 0x6 0x7 0xab \n0xff "},
        CDataCase{"WKSNoBitmap",
                  11,
                  {192, 0, 2, 7, 17},
                  "IP 주소: 192.0.2.7  프로토콜: 17\n서비스 포트 비트맵:\n"},
        CDataCase{"WKSShorterThanFive",
                  11,
                  {192, 0, 2, 7},
                  "IP 주소:   프로토콜: \n서비스 포트 비트맵:\n"},
        CDataCase{"Type99", 99, {1, 2, 3}, "알 수 없는 RDATA"}),
    [](const testing::TestParamInfo<CDataCase>& p) { return std::string(p.param.name); });

// What the resolver and the host name cache read: numbers as on the wire, unsigned.
TEST(DnsRecordDataTest, ReadersGiveWireValues) {
  const CDnsMessage message(
      Join({Header(1, 3, 0, 0), kQuestion, Record({0xC0, kHostExample}, 6, kSoa),
            Record({0xC0, kHostExample}, 15, {0xFF, 0xFE, 0x00}),  // MX 65534, root exchange
            Record({0xC0, kHostExample}, 1, {192, 0, 2, 7})}));
  CDnsRecordView soa, mx, a;
  ASSERT_EQ(message.ReadRecord(kAnswerSection, 0, soa), 1);
  ASSERT_EQ(message.ReadRecord(kAnswerSection, 1, mx), 1);
  ASSERT_EQ(message.ReadRecord(kAnswerSection, 2, a), 1);

  std::string mname, rname;
  uint32_t serial = 0, refresh = 0, retry = 0, expire = 0, minimum = 0;
  ASSERT_EQ(message.ReadSoa(soa, mname, rname, serial, refresh, retry, expire, minimum), 1);
  EXPECT_EQ(mname, "ns1.example");
  EXPECT_EQ(rname, "admin.example");
  EXPECT_EQ(serial, 2024010101u);
  EXPECT_EQ(refresh, 7200u);
  EXPECT_EQ(retry, 3600u);
  EXPECT_EQ(expire, 1209600u);
  EXPECT_EQ(minimum, 4294967295u);

  uint32_t preference = 0;
  std::string exchange;
  ASSERT_EQ(message.ReadMx(mx, preference, exchange), 1);
  EXPECT_EQ(preference, 65534u);
  EXPECT_EQ(exchange, "");  // the root: no mail accepted

  in_addr address{};
  ASSERT_EQ(message.ReadAddress(a, address), 1);
  EXPECT_EQ(address.s_addr, Address("192.0.2.7").s_addr);
}

// A view is checked against the message it is read from: it may come from anywhere.
TEST(DnsRecordDataTest, ViewsOutsideTheMessage) {
  const CDnsMessage message(kResponse);
  std::string text;
  CDnsRecordView view;
  view.rdata = kResponse.size() - 1;
  view.rdLength = 2;  // one byte past the end
  EXPECT_EQ(message.ReadNull(view, text), 0);
  view.rdata = kResponse.size();
  view.rdLength = 0;  // empty, at the very end: nothing to read, but inside
  EXPECT_EQ(message.ReadNull(view, text), 1);
  EXPECT_EQ(message.ReadName(view, text), 0);
  view.rdata = std::numeric_limits<size_t>::max();
  view.rdLength = 4;  // an offset whose sum with the length wraps around
  EXPECT_EQ(message.ReadTxt(view, text), 0);
  view.rdata = 42;  // the answer's MX data, but read when nothing is held
  view.rdLength = 9;
  EXPECT_EQ(CDnsMessage().ReadName(view, text), 0);
}

// ---------------------------------------------------------------------------------------
// Today's record types, as dig shows them

// A response answering host.example with one record of `type`.
CDnsMessage OneAnswer(uint16_t type, const Bytes& rdata) {
  return CDnsMessage(Join({Header(1, 1, 0, 0), kQuestion, Record({0xC0, kHostExample}, type, rdata)}));
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct CPresentCase {
  const char* name;
  uint16_t type;
  Bytes rdata;
  std::optional<std::string> text;  // nullopt: the data does not have its type's form
};

void PrintTo(const CPresentCase& c, std::ostream* os) { *os << c.name; }

class DnsPresentationTest : public testing::TestWithParam<CPresentCase> {};

TEST_P(DnsPresentationTest, ShowsTheDataAsDigDoes) {
  const CPresentCase& c = GetParam();
  const CDnsMessage message = OneAnswer(c.type, c.rdata);
  CDnsRecordView record;
  ASSERT_EQ(message.ReadRecord(kAnswerSection, 0, record), 1);
  EXPECT_EQ(PresentRecordData(message, record), c.text);
}

const Bytes kDigest32 = {0x2B, 0xB1, 0x83, 0xAF, 0x5F, 0x22, 0x58, 0x81, 0x79, 0xA5, 0x3B,
                         0x0A, 0x98, 0x63, 0x1F, 0xAD, 0x1A, 0x29, 0x21, 0x18, 0x00, 0x01,
                         0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};
// Its hex: 64 digits, which dig breaks after 56.
const std::string kDigest32Hex =
    "2BB183AF5F22588179A53B0A98631FAD1A2921180001020304050607 08090A0B";

INSTANTIATE_TEST_SUITE_P(
    Types, DnsPresentationTest,
    testing::Values(
        CPresentCase{"AAAA", 28, {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                     "2001:db8::1"},
        CPresentCase{"AAAAMapped", 28, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 198, 51, 100, 7},
                     "::ffff:198.51.100.7"},
        CPresentCase{"AAAAShort", 28, {0x20, 0x01, 0x0D, 0xB8}, std::nullopt},
        CPresentCase{"AAAALong", 28, Bytes(17, 0), std::nullopt},
        CPresentCase{"SRV", 33, Join({{0, 10, 0, 60, 0x13, 0xC4}, {3, 's', 'i', 'p', 0xC0, kExample}}),
                     "10 60 5060 sip.example."},
        CPresentCase{"SRVRootTarget", 33, {0, 0, 0, 0, 0, 0, 0}, "0 0 0 ."},
        CPresentCase{"SRVNoTarget", 33, {0, 10, 0, 60, 0x13, 0xC4}, std::nullopt},
        CPresentCase{"CAA", 257, Join({{0, 5}, Text("issue"), Text("ca.example.net")}),
                     "0 issue \"ca.example.net\""},
        CPresentCase{"CAAEscapes", 257, Join({{128, 3}, Text("tbs"), {'a', '"', '\\', 0x07}}),
                     "128 tbs \"a\\\"\\\\\\007\""},
        CPresentCase{"CAANoTag", 257, {0, 0}, std::nullopt},
        CPresentCase{"NAPTR", 35,
                     Join({{0, 100, 0, 10, 1, 'S', 7}, Text("SIP+D2U"), {0},
                           {4, '_', 's', 'i', 'p', 0xC0, kExample}}),
                     "100 10 \"S\" \"SIP+D2U\" \"\" _sip.example."},
        CPresentCase{"DS", 43, Join({{0x30, 0x39, 13, 2}, kDigest32}),
                     "12345 13 2 " + kDigest32Hex},
        CPresentCase{"SSHFP", 44, Join({{4, 2}, kDigest32}), "4 2 " + kDigest32Hex},
        CPresentCase{"TLSA", 52, Join({{3, 1, 1}, kDigest32}), "3 1 1 " + kDigest32Hex},
        CPresentCase{"DNSKEY", 48, {0x01, 0x01, 3, 13, 'M', 'a', 'n'}, "257 3 13 TWFu"},
        CPresentCase{"DNSKEYPadding", 48, {0x01, 0x00, 3, 8, 0xFF}, "256 3 8 /w=="},
        CPresentCase{"DNSKEYNoKey", 48, {0x01, 0x00, 3}, std::nullopt},
        CPresentCase{"RRSIG", 46,
                     Join({{0, 28, 13, 2},                // covers AAAA, algorithm 13, 2 labels
                           {0, 0, 0x0E, 0x10},            // original TTL 3600
                           {0x69, 0x55, 0xB9, 0x00},      // expiration 2026-01-01 00:00:00
                           {0x67, 0x74, 0x85, 0x80},      // inception 2025-01-01 00:00:00
                           {0x30, 0x39, 0xC0, kExample},  // key tag 12345, signer
                           {'M', 'a'}}),
                     "AAAA 13 2 3600 20260101000000 20250101000000 12345 example. TWE="},
        // Truncated inside the inception time.
        CPresentCase{"RRSIGCut", 46, {0, 28, 13, 2, 0, 0, 0x0E, 0x10, 0x69, 0x55, 0xB9, 0x00, 0x67},
                     std::nullopt},
        CPresentCase{"NSEC", 47,
                     Join({{0xC0, kHostExample},
                           {0, 6, 0x40, 0x01, 0x00, 0x00, 0x00, 0x03},  // 1, 15, 46, 47
                           {1, 1, 0x40}}),                             // window 1: 256 + 1
                     "host.example. A MX RRSIG NSEC CAA"},
        CPresentCase{"NSECTypeWithoutName", 47, {0, 255, 1, 0x80}, ". TYPE65280"},
        CPresentCase{"NSECEmptyWindow", 47, {0, 0, 0}, std::nullopt},
        CPresentCase{"NSEC3", 50,
                     Join({{1, 0, 0, 10, 2, 0xAB, 0xCD, 5, 0x00, 0x44, 0x32, 0x14, 0xC7},
                           {0, 1, 0x40}}),
                     "1 0 10 ABCD 01234567 A"},  // 40 bits: eight base32 digits
        CPresentCase{"NSEC3NoSalt", 50, {1, 1, 0, 0, 0, 1, 0xFF}, "1 1 0 - VS"},
        CPresentCase{"NSEC3HashBeyondData", 50, {1, 0, 0, 0, 0, 20, 1}, std::nullopt},
        CPresentCase{"HTTPS", 65,
                     Join({{0, 1, 0},                                  // priority 1, target "."
                           {0, 0, 0, 2, 0, 1},                         // mandatory=alpn
                           {0, 1, 0, 6, 2, 'h', '2', 2, 'h', '3'},     // alpn
                           {0, 2, 0, 0},                               // no-default-alpn
                           {0, 3, 0, 2, 0x20, 0xFB},                   // port 8443
                           {0, 4, 0, 4, 198, 51, 100, 30},             // ipv4hint
                           {0, 6, 0, 16, 0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0x30}}),
                     "1 . mandatory=alpn alpn=\"h2,h3\" no-default-alpn port=8443 "
                     "ipv4hint=198.51.100.30 ipv6hint=2001:db8::30"},
        CPresentCase{"SVCBAlias", 64, {0, 0, 3, 'w', 'w', 'w', 0xC0, kExample}, "0 www.example."},
        CPresentCase{"SVCBParamBeyondData", 64, {0, 1, 0, 0, 3, 0, 9, 1}, std::nullopt},
        CPresentCase{"SVCBPortOfThree", 64, {0, 1, 0, 0, 3, 0, 3, 1, 2, 3}, std::nullopt},
        CPresentCase{"Unknown", 99, {0x01, 0x02, 0xAB}, "\\# 3 0102AB"},
        CPresentCase{"UnknownEmpty", 99, {}, "\\# 0"},
        CPresentCase{"NULL", 10, Text("Morvan"), "\\# 6 4D6F7276616E"},
        CPresentCase{"TXTAll", 16, Join({{2}, Text("a\""), {0}, {1, 0xC3}}),
                     "\"a\\\"\" \"\" \"\\195\""},
        CPresentCase{"MX", 15, {0, 10, 0xC0, kExample}, "10 example."},
        CPresentCase{"WKS", 11, {192, 0, 2, 7, 6, 0x40, 0x01}, "192.0.2.7 6 1 15"},
        CPresentCase{"SOA", 6,
                     Join({{0xC0, kExample, 0xC0, kHostExample},
                           {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}}),
                     "example. host.example. 1 2 3 4 4294967295"},
        CPresentCase{"ALeftOver", 1, {192, 0, 2, 7, 0}, std::nullopt}),
    [](const testing::TestParamInfo<CPresentCase>& p) { return std::string(p.param.name); });

TEST(DnsPresentationTest, LongHexIsBrokenIntoChunks) {
  // 60 octets: 120 digits in chunks of 56, 56 and 8.
  const CDnsMessage message = OneAnswer(99, Bytes(60, 0xA5));
  CDnsRecordView record;
  ASSERT_EQ(message.ReadRecord(kAnswerSection, 0, record), 1);
  const std::string digits(56, 'A');
  std::string chunk;
  for (size_t i = 0; i < 28; ++i) chunk += "A5";
  EXPECT_EQ(GenericRecordData(message, record), "\\# 60 " + chunk + " " + chunk + " A5A5A5A5");
}

// ---------------------------------------------------------------------------------------
// EDNS

TEST(DnsEdnsTest, QueriesOfferTheirPayloadAndAskForDnssecWhenTold) {
  for (const bool dnssec : {false, true}) {
    Bytes query = BuildQuery("host.example", 28, 0xA1B2);
    const size_t before = query.size();
    AddEdns(query, dnssec);
    EXPECT_EQ(query[11], 1) << dnssec;  // ARCOUNT 1
    EXPECT_EQ(Bytes(query.begin() + static_cast<long>(before), query.end()),
              (Bytes{0, 0x00, 0x29, 0x04, 0xD0, 0, 0, static_cast<uint8_t>(dnssec ? 0x80 : 0), 0,
                     0, 0}))
        << dnssec;
  }
}

// nsd's answer with and without EDNS: the same records, the same report.
TEST(DnsEdnsTest, TheLastOptRecordIsTakenOutOfTheRecords) {
  const Bytes plain = Join({Header(1, 1, 0, 1), kQuestion,
                            Record({0xC0, kHostExample}, 15, {0, 10, 0xC0, kExample}),
                            Record({0xC0, kExample}, 1, {192, 0, 2, 7})});
  Bytes withOpt = plain;
  withOpt[11] = 2;
  const Bytes opt = {0, 0x00, 0x29, 0x04, 0xD0, 0x01, 0x00, 0x80, 0x00, 0x00, 0x04,
                     0x00, 0x0A, 0x00, 0x00};  // extended RCODE 1, DO, one empty option
  withOpt.insert(withOpt.end(), opt.begin(), opt.end());
  withOpt[3] = 0x86;  // RCODE 6 low bits: 1 << 4 | 6 = 22

  const CDnsMessage edns(withOpt);
  ASSERT_TRUE(edns.Edns().has_value());
  EXPECT_EQ(edns.Edns()->udpSize, 1232);
  EXPECT_EQ(edns.Edns()->version, 0);
  EXPECT_TRUE(edns.Edns()->dnssecOk);
  EXPECT_EQ(edns.ResponseCode(), 22u);
  EXPECT_EQ(edns.Count(kAdditionalSection), 1u);
  Bytes expected = plain;
  expected[3] = 0x86;
  EXPECT_EQ(edns.Bytes(), expected);
  EXPECT_EQ(FormatDnsReport(edns, false), FormatDnsReport(CDnsMessage(expected), false));

  // An OPT that is not the last record, or has an owner other than the root, stays.
  Bytes notLast = Join({Header(1, 1, 0, 2), kQuestion,
                        Record({0xC0, kHostExample}, 15, {0, 10, 0xC0, kExample}), opt,
                        Record({0xC0, kExample}, 1, {192, 0, 2, 7})});
  EXPECT_FALSE(CDnsMessage(notLast).Edns().has_value());
  EXPECT_EQ(CDnsMessage(notLast).Count(kAdditionalSection), 2u);
  Bytes owned = Join({Header(1, 0, 0, 1), kQuestion, Record({0xC0, kExample}, 41, {})});
  EXPECT_FALSE(CDnsMessage(owned).Edns().has_value());
  // Cut short: not an OPT record at all.
  Bytes cut = Join({Header(1, 0, 0, 1), kQuestion, Bytes(opt.begin(), opt.end() - 1)});
  EXPECT_FALSE(CDnsMessage(cut).Edns().has_value());
}

TEST(DnsEdnsTest, OptInTheAnswerSectionIsShownAsMisplaced) {
  const CDnsMessage message = CDnsMessage(Join(
      {Header(1, 1, 0, 0), kQuestion, {0, 0x00, 0x29, 0x04, 0xD0, 0, 0, 0x80, 0, 0, 0}}));
  EXPECT_FALSE(message.Edns().has_value());
  EXPECT_EQ(FormatDnsReport(message, true).substr(FormatDnsReport(message, true).find("\n답변")),
            "\n답변:\t\t이름=  유형=OPT, 클래스=1232, TTL=32768, RDLENGTH=0\n"
            "( OPT 의사 레코드는 추가 기록에만 올 수 있음: 잘못된 응답 )\n"
            "version: 0, flags: do; udp: 1232\r\n"
            "\n인증 기록:\t( 비어있음 )\n추가 기록:\t( 비어있음 )");
}

TEST(DnsEdnsTest, VerboseHeaderShowsAdAndDoOnlyForDnssecAnswers) {
  const Bytes opt = {0, 0x00, 0x29, 0x04, 0xD0, 0, 0, 0x80, 0, 0, 0};
  const struct {
    const char* name;
    uint8_t flags;  // fourth header byte
    bool withDo;
    const char* line;  // nullptr: none
  } cases[] = {
      {"plain", 0x80, false, nullptr},
      {"DO echoed", 0x80, true, "\t\t인증된 데이터=아니요, DNSSEC 확인=예\n"},
      {"AD and DO", 0xA0, true, "\t\t인증된 데이터=예, DNSSEC 확인=예\n"},
      {"AD alone", 0xA0, false, "\t\t인증된 데이터=예, DNSSEC 확인=아니요\n"},
  };
  for (const auto& c : cases) {
    Bytes bytes = Join({Header(1, 0, 0, c.withDo ? 1 : 0), kQuestion});
    bytes[3] = c.flags;
    if (c.withDo) bytes.insert(bytes.end(), opt.begin(), opt.end());
    const std::string report = FormatDnsReport(CDnsMessage(bytes), true);
    const size_t counts = report.find("ARCOUNT=0\n");
    ASSERT_NE(counts, std::string::npos) << c.name;
    const std::string after = report.substr(counts + 10, report.find("\n질문") - counts - 10);
    EXPECT_EQ(after, c.line ? c.line : "") << c.name;
  }
}

TEST(DnsReportTest, TodaysTypesShowTheirDataAndBadDataSaysSo) {
  const CDnsMessage good =
      OneAnswer(28, {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_NE(FormatDnsReport(good, true)
                .find("유형=AAAA, 클래스=1, TTL=3600, RDLENGTH=16\n2001:db8::1\r\n"),
            std::string::npos);
  EXPECT_EQ(FormatDnsShortAnswer(good), "2001:db8::1\n");
  // A DNSKEY without its key, an RRSIG cut in its times.
  const CDnsMessage bad = OneAnswer(48, {0x01, 0x00, 3});
  EXPECT_NE(FormatDnsReport(bad, true).find("RDLENGTH=3\n잘못된 RDATA: \\# 3 010003\r\n"),
            std::string::npos);
  EXPECT_EQ(FormatDnsShortAnswer(bad), "\\# 3 010003\n");
}

}  // namespace

