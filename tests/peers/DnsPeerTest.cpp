// The DNS resolver against nsd serving tests/support/dns (run-isolated --dns) and against
// name servers played by the test on other loopback addresses, port 53: one that never
// answers, ones that send stray datagrams, one that answers truncated with no TCP, one that
// answers over TCP as it is told.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CliRunner.h"
#include "PeerEnvironment.h"
#include "net/HostNames.h"
#include "net/dns/DnsMessage.h"
#include "net/dns/DnsPresentation.h"
#include "net/dns/DnsResolver.h"
#include "tools/dns/DnsLookup.h"
#include "tools/dns/DnsReport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Hang guard, not a speed requirement: far below what the default budget would take.
constexpr auto kPrompt = 5s;
// Few, short tries for servers that never answer.
constexpr CDnsBudget kShortBudget{
    .polls = 9000, .pollIntervalMs = 10, .pollsPerTry = 20, .tries = 2};

constexpr const char* kMissing = "/nonexistent/file";

std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

std::string DnsServer() { return PeerAddress("MORVANE_DNS_SERVER"); }

// A record's data in one line, read through the codec's readers.
std::string RecordText(const CDnsMessage& message, const CDnsRecordView& record) {
  std::string a, b;
  uint32_t n = 0, serial = 0, refresh = 0, retry = 0, expire = 0, minimum = 0;
  in_addr address{};
  switch (record.type) {
    case 1:
      return message.ReadAddress(record, address) ? Dotted(address) : "?";
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 12:
      return message.ReadName(record, a) ? a : "?";
    case 6:
      if (!message.ReadSoa(record, a, b, serial, refresh, retry, expire, minimum)) return "?";
      return a + ' ' + b + ' ' + std::to_string(serial) + ' ' + std::to_string(refresh) + ' ' +
             std::to_string(retry) + ' ' + std::to_string(expire) + ' ' + std::to_string(minimum);
    case 10:
      return message.ReadNull(record, a) ? a : "?";
    case 11: {
      if (!message.ReadWks(record, a, n, b)) return "?";
      // The bitmap text is "0x%x " per octet: turn it back into port numbers.
      std::string text = a + ' ' + std::to_string(n);
      std::istringstream octets(b);
      std::string octet;
      for (unsigned index = 0; octets >> octet; ++index) {
        const unsigned long bits = std::stoul(octet, nullptr, 16);
        for (unsigned bit = 0; bit < 8; ++bit) {
          if (bits & (0x80u >> bit)) text += ' ' + std::to_string(index * 8 + bit);
        }
      }
      return text;
    }
    case 13:
      return message.ReadHinfo(record, a, b) ? a + " / " + b : "?";
    case 14:
      return message.ReadMinfo(record, a, b) ? a + ' ' + b : "?";
    case 15:
      return message.ReadMx(record, n, a) ? std::to_string(n) + ' ' + a : "?";
    case 16:
      return message.ReadTxt(record, a) ? a : "?";
    default:
      return "type " + std::to_string(record.type);
  }
}

std::vector<std::string> AnswerTexts(const CDnsMessage& message) {
  std::vector<std::string> texts;
  CDnsRecordView record;
  for (uint32_t i = 0; message.ReadRecord(kAnswerSection, i, record); ++i) {
    texts.push_back(RecordText(message, record));
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

uint8_t Rcode(const CDnsMessage& message) { return message.Bytes().at(3) & 0x0F; }
bool Truncated(const CDnsMessage& message) { return (message.Bytes().at(2) & 0x02) != 0; }

// A file in the test's temporary folder, removed with the object.
class CFixtureFile {
 public:
  CFixtureFile(const std::string& name, const std::string& text)
      : m_path(std::filesystem::path(testing::TempDir()) / ("dns-peer-" + name)) {
    std::ofstream(m_path) << text;
  }
  ~CFixtureFile() { std::filesystem::remove(m_path); }
  std::string Path() const { return m_path.string(); }

 private:
  std::filesystem::path m_path;
};

// ---------------------------------------------------------------------------------------
// Every record type of the zone, as tests/support/dns/zone.test.zone holds it.

struct CZoneCase {
  const char* name;
  uint16_t type;
  std::vector<std::string> records;  // RecordText of each answer
};

void PrintTo(const CZoneCase& c, std::ostream* os) { *os << c.name << " " << TypeName(c.type); }

class DnsZoneTest : public testing::TestWithParam<CZoneCase> {};

TEST_P(DnsZoneTest, AnswersHoldWhatTheZoneHolds) {
  const CZoneCase& c = GetParam();
  CDnsResolver resolver(kMissing, kMissing);
  ASSERT_EQ(resolver.Query(DnsServer(), c.name, c.type), 1);
  const CDnsMessage& message = resolver.Message();
  EXPECT_EQ(Rcode(message), 0);
  EXPECT_FALSE(Truncated(message));

  std::vector<std::string> expected = c.records;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(AnswerTexts(message), expected);

  // The report's data text shows the record's first field.
  CDnsRecordView record;
  for (uint32_t i = 0; message.ReadRecord(kAnswerSection, i, record); ++i) {
    EXPECT_EQ(record.type, c.type);
    const std::string text = RecordText(message, record);
    const std::string first = text.substr(0, text.find(' '));
    EXPECT_NE(FormatDnsRecordData(message, record).find(first), std::string::npos)
        << FormatDnsRecordData(message, record);
  }
}

std::vector<std::string> BigTexts() {
  std::vector<std::string> texts;
  for (int i = 1; i <= 20; ++i) {
    std::string text = (i < 10 ? "0" : "") + std::to_string(i) + ' ';
    texts.push_back(text + std::string(80 - text.size(), static_cast<char>('a' + i - 1)));
  }
  return texts;
}

INSTANTIATE_TEST_SUITE_P(
    Types, DnsZoneTest,
    testing::Values(
        CZoneCase{"www.zone.test", 1, {"198.51.100.20", "198.51.100.21"}},
        CZoneCase{"zone.test", 2, {"ns1.zone.test"}},
        CZoneCase{"old.zone.test", 3, {"mail1.zone.test"}},
        CZoneCase{"old.zone.test", 4, {"mail2.zone.test"}},
        CZoneCase{"alias.zone.test", 5, {"www.zone.test"}},
        CZoneCase{
            "zone.test", 6, {"ns1.zone.test hostmaster.zone.test 2024050101 7200 900 1209600 300"}},
        CZoneCase{"box.zone.test", 7, {"mail1.zone.test"}},
        CZoneCase{"group.zone.test", 8, {"user.zone.test"}},
        CZoneCase{"rename.zone.test", 9, {"user.zone.test"}},
        CZoneCase{"blob.zone.test", 10, {"Morvan"}},
        CZoneCase{"host.zone.test", 11, {"198.51.100.20 6 21 25 53 80"}},
        CZoneCase{"host.zone.test", 13, {"x86_64 / Debian GNU/Linux"}},
        CZoneCase{"list.zone.test", 14, {"owner.zone.test errors.zone.test"}},
        CZoneCase{"zone.test", 15, {"10 mail1.zone.test", "20 mail2.zone.test"}},
        CZoneCase{"host.zone.test", 16, {"Morvane test zone"}},
        // PTR of a name in the reverse zone; a dotted quad is asked this way below.
        CZoneCase{"21.100.51.198.in-addr.arpa", 12, {"www.zone.test"}},
        // Too large for a UDP answer without EDNS: the server sets TC, the rest comes by TCP.
        CZoneCase{"big.zone.test", 16, BigTexts()}));

TEST(DnsPeerTest, TruncatedAnswerIsLargerThanADatagram) {
  CDnsResolver resolver(kMissing, kMissing);
  ASSERT_EQ(resolver.Query(DnsServer(), "big.zone.test", 16), 1);
  EXPECT_GT(resolver.Message().Bytes().size(), 512u);
  EXPECT_EQ(resolver.Message().Count(kAnswerSection), 20u);
}

TEST(DnsPeerTest, DottedQuadIsAskedAsItsReverseName) {
  struct {
    uint16_t type;
    std::vector<std::string> answers;
  } const cases[] = {
      {12, {"www.zone.test"}}, {1, {}},  // the reverse name has no A record
  };
  for (const auto& c : cases) {
    CDnsResolver resolver(kMissing, kMissing);
    ASSERT_EQ(resolver.Query(DnsServer(), "198.51.100.20", c.type), 1) << c.type;
    const CDnsMessage& message = resolver.Message();
    CDnsRecordView question;
    ASSERT_EQ(message.ReadRecord(kQuestionSection, 0, question), 1);
    EXPECT_EQ(question.name, "20.100.51.198.IN-ADDR.ARPA");
    EXPECT_EQ(question.type, c.type);
    EXPECT_EQ(Rcode(message), 0);
    EXPECT_EQ(AnswerTexts(message), c.answers) << c.type;
  }
}

TEST(DnsPeerTest, SetServerLooksNamesUp) {
  CDnsResolver resolver(kMissing, kMissing);
  ASSERT_EQ(resolver.SetServer("dns.test"), 1);  // /etc/hosts of the namespace
  EXPECT_EQ(resolver.CurrentServer(), DnsServer());
  EXPECT_EQ(resolver.SetServer("no-such-server.zone.test"), 0);
  EXPECT_EQ(resolver.CurrentServer(), DnsServer());
  ASSERT_EQ(resolver.QueryCurrent("zone.test", 15), 1);
  EXPECT_EQ(resolver.Message().Count(kAnswerSection), 2u);
}

TEST(DnsPeerTest, GetHostByNameAsksDnsWhenTheHostsFileHasNoLine) {
  struct {
    const char* name;
    bool found;
    std::string entryName;
    std::vector<std::string> aliases;
    std::vector<std::string> addresses;
  } const cases[] = {
      {"www.zone.test", true, "www.zone.test", {}, {"198.51.100.20", "198.51.100.21"}},
      // The server follows the alias: the CNAME owner is an alias, the A owner the name.
      {"ALIAS.zone.test",
       true,
       "www.zone.test",
       {"ALIAS.zone.test"},
       {"198.51.100.20", "198.51.100.21"}},
      {"local.zone.test", true, "local.zone.test", {}, {"10.9.9.9"}},  // hosts file
      // An alias of the hosts file names the line's entry.
      {"PC.zone.test", true, "lab.zone.test", {"pc.zone.test"}, {"10.9.9.8"}},
      {"box.zone.test", false, "", {}, {}},      // no A record
      {"missing.zone.test", false, "", {}, {}},  // no such name
  };
  const CFixtureFile resolvConf("resolv.conf", "nameserver " + DnsServer() + "\n");
  const CFixtureFile hosts("hosts",
                           "10.9.9.9 local.zone.test\n10.9.9.8 lab.zone.test pc.zone.test\n");
  for (const auto& c : cases) {
    CDnsResolver resolver(resolvConf.Path(), hosts.Path());
    const auto entry = resolver.GetHostByName(c.name);
    ASSERT_EQ(entry.has_value(), c.found) << c.name;
    if (!entry) continue;
    EXPECT_EQ(entry->name, c.entryName) << c.name;
    EXPECT_EQ(entry->aliases, c.aliases) << c.name;
    std::vector<std::string> addresses;
    for (const in_addr address : entry->addresses) addresses.push_back(Dotted(address));
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, c.addresses) << c.name;
  }
  // Without a hosts file the name comes from DNS alone.
  CDnsResolver resolver(resolvConf.Path(), kMissing);
  const auto entry = resolver.GetHostByName("www.zone.test");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->addresses.size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Name servers played by the test.

// The query without its EDNS record: the header and the question, ARCOUNT 0, which the
// scripted servers answer by appending records (and the strays change).
Bytes QuestionPart(const Bytes& query) {
  size_t end = 12;
  while (end < query.size() && query[end] != 0) end += size_t{query[end]} + 1;
  end = std::min(query.size(), end + 5);  // the root label, QTYPE and QCLASS
  Bytes question(query.begin(), query.begin() + static_cast<long>(end));
  if (question.size() >= 12) question[10] = question[11] = 0;
  return question;
}

// A name server on ADDRESS:53 (UDP) that keeps every query it receives and answers each with
// the datagrams `reply` makes of its question part (none: it never answers).
class CUdpPeer {
 public:
  using Reply = std::function<std::vector<Bytes>(const Bytes& query)>;

  CUdpPeer(const std::string& address, Reply reply)
      : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), m_reply(std::move(reply)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(53);
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      throw std::runtime_error("cannot bind " + address + ":53");
    }
    m_thread = std::thread([this] { Serve(); });
  }
  ~CUdpPeer() {
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  CUdpPeer(const CUdpPeer&) = delete;
  CUdpPeer& operator=(const CUdpPeer&) = delete;

  std::vector<Bytes> Queries() const {
    const std::lock_guard guard(m_lock);
    return m_queries;
  }

  static std::vector<Bytes> Silent(const Bytes&) { return {}; }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd fd{m_fd, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      Bytes query(4096);
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t size = recvfrom(m_fd, query.data(), query.size(), 0,
                                    reinterpret_cast<sockaddr*>(&from), &length);
      if (size <= 0) continue;
      query.resize(static_cast<size_t>(size));
      {
        const std::lock_guard guard(m_lock);
        m_queries.push_back(query);
      }
      for (const Bytes& datagram : m_reply(QuestionPart(query))) {
        sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from),
               length);
      }
    }
  }

  int m_fd;
  Reply m_reply;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_lock;
  std::vector<Bytes> m_queries;  // guarded by m_lock
  std::thread m_thread;
};

// A response to `query`: its ID and question, QR as `qr`, TC as `tc`, and `answers` A records
// for the question's name holding 192.0.2.1, 192.0.2.2, ...
Bytes Response(const Bytes& query, bool qr, bool tc, uint16_t answers) {
  Bytes response = query;
  response[2] = static_cast<uint8_t>((qr ? 0x80 : 0) | 0x04 | (tc ? 0x02 : 0) | 0x01);
  response[6] = static_cast<uint8_t>(answers >> 8);
  response[7] = static_cast<uint8_t>(answers);
  for (uint16_t i = 1; i <= answers; ++i) {
    const Bytes record{0xC0, 0x0C,              // owner: the question's name
                       0x00, 0x01, 0x00, 0x01,  // A, IN
                       0x00, 0x00, 0x0E, 0x10,  // TTL 3600
                       0x00, 0x04,              // RDLENGTH
                       192,  0,    2,    static_cast<uint8_t>(i)};
    response.insert(response.end(), record.begin(), record.end());
  }
  return response;
}

uint16_t Id(const Bytes& message) {
  return static_cast<uint16_t>(message.at(0) << 8 | message.at(1));
}

// Answers every query with one A record.
std::vector<Bytes> AnswerOnce(const Bytes& query) { return {Response(query, true, false, 1)}; }

// Queries as the resolver sends them (header and one question), changed into what is not the
// answer to them.
struct CStray {
  const char* name;
  std::function<Bytes(Bytes query)> make;  // the query to answer with QR set
  bool qr = true;
};
const CStray kStrays[] = {
    {"another query's ID", [](Bytes q) { return q[1] ^= 0x01, q; }},
    {"a query, not a response", [](Bytes q) { return q; }, false},
    {"another name", [](Bytes q) { return q[13] = q[13] == 'x' ? 'y' : 'x', q; }},
    {"another type", [](Bytes q) { return q[q.size() - 3] ^= 0x01, q; }},
    {"another class", [](Bytes q) { return q[q.size() - 1] = 3, q; }},  // CH
    {"no question", [](Bytes q) { return q[5] = 0, q.resize(12), q; }},
    {"the question twice",
     [](Bytes q) {
       q[5] = 2;
       const Bytes question(q.begin() + 12, q.end());
       q.insert(q.end(), question.begin(), question.end());
       return q;
     }},
};

TEST(DnsPeerTest, QueryBytesAndOneResendPerTry) {
  struct {
    const char* name;
    CDnsBudget budget;
    size_t sent;
  } const cases[] = {
      {"every try", {.polls = 9000, .pollIntervalMs = 10, .pollsPerTry = 10, .tries = 3}, 3},
      // 25 polls: two whole tries and 5 polls of a third, then the budget is gone.
      {"budget ends first", {.polls = 25, .pollIntervalMs = 10, .pollsPerTry = 10, .tries = 5}, 3},
  };
  // 192.0.2.1, type PTR: the reverse name, as the codec writes it; the ID is random.
  // clang-format off
  const Bytes expected{
      0x01, 0x00,  // RD
      0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,  // one question, one EDNS record
      1, '1', 1, '2', 1, '0', 3, '1', '9', '2',
      7, 'I', 'N', '-', 'A', 'D', 'D', 'R', 4, 'A', 'R', 'P', 'A', 0,
      0x00, 0x0C, 0x00, 0x01,  // PTR, IN
      0x00, 0x00, 0x29, 0x04, 0xD0,  // OPT: root owner, 1232-byte payload
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // no extended RCODE, version 0, no DO, no options
  // clang-format on
  for (const auto& c : cases) {
    const CUdpPeer peer("127.0.0.5", CUdpPeer::Silent);
    CDnsResolver resolver(kMissing, kMissing, c.budget);
    EXPECT_EQ(resolver.Query("127.0.0.5", "192.0.2.1", 12), 0) << c.name;
    EXPECT_FALSE(resolver.Message().IsHeld());
    const std::vector<Bytes> queries = peer.Queries();
    ASSERT_EQ(queries.size(), c.sent) << c.name;
    for (const Bytes& query : queries) {
      ASSERT_GE(query.size(), 2u) << c.name;
      EXPECT_EQ(Bytes(query.begin() + 2, query.end()), expected) << c.name;
      // A resend is the same query: an answer to any of them is the answer.
      EXPECT_EQ(Id(query), Id(queries.front())) << c.name;
    }
  }
}

// An off-path sender who knows the port must still guess the ID.
TEST(DnsPeerTest, EachQueryHasARandomId) {
  const CUdpPeer peer("127.0.0.14", AnswerOnce);
  CDnsResolver resolver(kMissing, kMissing, kShortBudget);
  std::vector<uint16_t> ids;
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(resolver.Query("127.0.0.14", "random.test", 1), 1);
    ASSERT_EQ(peer.Queries().size(), ids.size() + 1);
    ids.push_back(Id(peer.Queries().back()));
    EXPECT_EQ(Id(resolver.Message().Bytes()), ids.back());  // the report shows this one
  }
  // Neither one fixed ID nor a counter: 16 random IDs all equal, or each one more than the
  // last, by chance once in 2^240 runs.
  const auto successor = [](uint16_t a, uint16_t b) { return b == static_cast<uint16_t>(a + 1); };
  EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end(), std::not_equal_to<>()) != ids.end())
      << testing::PrintToString(ids);
  EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end(), std::not_fn(successor)) != ids.end())
      << testing::PrintToString(ids);
}

// Datagrams that are not the answer to our query are spent like polls, and the answer after
// them is taken: the same ID, QR set, and the question asked, its name in any letter case.
TEST(DnsPeerTest, StrayDatagramsAreNotTheAnswer) {
  const CUdpPeer peer("127.0.0.6", [](const Bytes& query) {
    std::vector<Bytes> datagrams;
    uint16_t answers = 2;  // a stray taken for the answer shows its row by its record count
    for (const CStray& stray : kStrays) {
      datagrams.push_back(Response(stray.make(query), stray.qr, false, answers++));
    }
    datagrams.push_back(Bytes(query.begin(), query.begin() + 3));  // too short for a header
    // Longer than any answer we take, our own ID and question at its start: no end of the
    // query either.
    Bytes oversized = Response(query, true, false, 1);
    oversized.resize(kDnsMessageCapacity + 100);
    datagrams.push_back(oversized);
    Bytes otherCase = query;
    otherCase[13] ^= 0x20;  // 's' of "stray.test" in capitals
    datagrams.push_back(Response(otherCase, true, false, 1));
    return datagrams;
  });
  CDnsResolver resolver(kMissing, kMissing, kShortBudget);
  ASSERT_EQ(resolver.Query("127.0.0.6", "stray.test", 1), 1);
  const uint32_t answers = resolver.Message().Count(kAnswerSection);
  EXPECT_EQ(answers, 1u) << (answers >= 2 && answers - 2 < std::size(kStrays)
                                 ? kStrays[answers - 2].name
                                 : "?");
  EXPECT_EQ(AnswerTexts(resolver.Message()), std::vector<std::string>{"192.0.2.1"});
  EXPECT_EQ(Id(resolver.Message().Bytes()), Id(peer.Queries().at(0)));
}

// Strays alone are no answer: the query ends when its polls are spent, having taken none.
TEST(DnsPeerTest, EachKindOfStrayAloneIsNoAnswer) {
  for (const CStray& stray : kStrays) {
    const CUdpPeer peer("127.0.0.6", [&stray](const Bytes& query) {
      return std::vector<Bytes>{Response(stray.make(query), stray.qr, false, 1)};
    });
    CDnsResolver resolver(kMissing, kMissing,
                          {.polls = 9000, .pollIntervalMs = 10, .pollsPerTry = 5, .tries = 1});
    EXPECT_EQ(resolver.Query("127.0.0.6", "stray.test", 1), 0) << stray.name;
    EXPECT_FALSE(resolver.Message().IsHeld()) << stray.name;
  }
}

TEST(DnsPeerTest, DatagramLargerThan512BytesIsAccepted) {
  const CUdpPeer peer("127.0.0.7", [](const Bytes& query) {
    return std::vector<Bytes>{Response(query, true, false, 100)};
  });
  CDnsResolver resolver(kMissing, kMissing, kShortBudget);
  ASSERT_EQ(resolver.Query("127.0.0.7", "large.test", 1), 1);
  EXPECT_GT(resolver.Message().Bytes().size(), 1500u);
  EXPECT_EQ(resolver.Message().Count(kAnswerSection), 100u);
}

// Servers that cannot answer: each Query ends with 0, and promptly where the network says so.
TEST(DnsPeerTest, FailingServersGiveZero) {
  const CUdpPeer truncating("127.0.0.8", [](const Bytes& query) {
    return std::vector<Bytes>{Response(query, true, true, 1)};
  });
  struct {
    const char* name;
    std::string server;
    CDnsBudget budget;
  } const cases[] = {
      // ICMP port unreachable: nothing listens there, so no try is waited out.
      {"refused", "127.0.0.9", {}},
      // Truncated, and the TCP retry is refused.
      {"truncated, no TCP", "127.0.0.8", {}},
      {"silent address", PeerAddress("MORVANE_SILENT_ADDR"), kShortBudget},
      {"unresolvable server name", "no-such-server.zone.test", {}},
  };
  for (const auto& c : cases) {
    CDnsResolver resolver(kMissing, kMissing, c.budget);
    const auto start = Clock::now();
    EXPECT_EQ(resolver.Query(c.server, "zone.test", 1), 0) << c.name;
    EXPECT_LT(Clock::now() - start, kPrompt) << c.name;
    EXPECT_FALSE(resolver.Message().IsHeld()) << c.name;
  }
}

TEST(DnsPeerTest, CancelEndsTheWait) {
  const CUdpPeer peer("127.0.0.10", CUdpPeer::Silent);
  CDnsResolver resolver(kMissing, kMissing);  // a 50 s wait at most, were it not cancelled
  std::thread stopper([&] {
    while (peer.Queries().empty()) std::this_thread::sleep_for(5ms);
    resolver.Cancel();
  });
  const auto start = Clock::now();
  EXPECT_EQ(resolver.Query("127.0.0.10", "zone.test", 1), 0);
  EXPECT_LT(Clock::now() - start, kPrompt);
  stopper.join();
  EXPECT_EQ(peer.Queries().size(), 1u);
}

TEST(DnsPeerTest, QueryAnyGoesOnPastServersThatDoNotAnswer) {
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  struct {
    const char* name;
    std::string servers;  // resolv.conf
    int result;
  } const cases[] = {
      {"silent first", "nameserver " + silent + "\nnameserver " + DnsServer() + "\n", 1},
      {"refusing first", "nameserver 127.0.0.9\nnameserver " + DnsServer() + "\n", 1},
      {"none answers", "nameserver " + silent + "\nnameserver 127.0.0.9\n", 0},
  };
  for (const auto& c : cases) {
    const CFixtureFile resolvConf("resolv.conf", c.servers);
    CDnsResolver resolver(resolvConf.Path(), kMissing, kShortBudget);
    const auto start = Clock::now();
    EXPECT_EQ(resolver.QueryAny("www.zone.test", 1), c.result) << c.name;
    EXPECT_LT(Clock::now() - start, kPrompt) << c.name;
    EXPECT_EQ(resolver.Message().Count(kAnswerSection), c.result ? 2u : 0u) << c.name;
  }
}

TEST(DnsPeerTest, CancelStopsQueryAnyBeforeTheNextServer) {
  const CUdpPeer peer("127.0.0.11", CUdpPeer::Silent);
  const CFixtureFile resolvConf("resolv.conf",
                                "nameserver 127.0.0.11\nnameserver " + DnsServer() + "\n");
  CDnsResolver resolver(resolvConf.Path(), kMissing);
  std::thread stopper([&] {
    while (peer.Queries().empty()) std::this_thread::sleep_for(5ms);
    resolver.Cancel();
  });
  EXPECT_EQ(resolver.QueryAny("www.zone.test", 1), 0);  // the second server would answer
  stopper.join();
  EXPECT_FALSE(resolver.Message().IsHeld());
}

}  // namespace

namespace {

// The run's stop reaches every wait of the resolver, and nothing clears it but the run's
// owner: a stop that came while the server name was being looked up still ends the query.
TEST(DnsPeerTest, TheRunsStopIsKeptAndEndsEveryQuery) {
  const CUdpPeer peer("127.0.0.12", CUdpPeer::Silent);
  CStopSignal stop;
  CDnsResolver resolver(stop, kMissing, kMissing);
  stop.Stop();
  const auto start = Clock::now();
  EXPECT_EQ(resolver.SetServer("dns.test"), 0);
  EXPECT_EQ(resolver.Query("127.0.0.12", "zone.test", 1), 0);
  EXPECT_EQ(resolver.QueryAny("zone.test", 1), 0);
  EXPECT_LT(Clock::now() - start, kPrompt);
  EXPECT_TRUE(stop.IsStopped());
  EXPECT_TRUE(peer.Queries().empty());

  stop.Reset();  // the next run
  ASSERT_EQ(resolver.SetServer(DnsServer()), 1);
  EXPECT_EQ(resolver.QueryCurrent("www.zone.test", 1), 1);
}

TEST(DnsPeerTest, StopFromAnotherThreadEndsAQueryToASilentServer) {
  const CUdpPeer peer("127.0.0.13", CUdpPeer::Silent);
  CStopSignal stop;
  CDnsResolver resolver(stop, kMissing, kMissing);  // a 50 s wait, were it not stopped
  std::thread stopper([&] {
    while (peer.Queries().empty()) std::this_thread::sleep_for(5ms);
    stop.Stop();
  });
  const auto start = Clock::now();
  EXPECT_EQ(resolver.Query("127.0.0.13", "zone.test", 1), 0);
  EXPECT_LT(Clock::now() - start, kPrompt);
  stopper.join();
}

// A server named by host name is taken as written and looked up only when a query needs it,
// so making a resolver (the DNS page does it while the window is built) sends nothing.
TEST(DnsPeerTest, ConstructionLooksNoServerNameUp) {
  const CFixtureFile resolvConf("resolv.conf", "nameserver dns.test\nnameserver 127.0.0.9\n");
  CStopSignal stop;
  CDnsResolver resolver(stop, resolvConf.Path(), kMissing);
  EXPECT_EQ(resolver.CurrentServer(), "dns.test");
  EXPECT_EQ(resolver.QueryCurrent("www.zone.test", 1), 1);  // dns.test is 127.0.0.4 here
}

}  // namespace

namespace {

// A name server on ADDRESS:53 (TCP) that answers each framed query on each connection with
// the message `reply` makes of it.
class CTcpPeer {
 public:
  using Reply = std::function<Bytes(const Bytes& query)>;

  CTcpPeer(const std::string& address, Reply reply)
      : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_reply(std::move(reply)) {
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(53);
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        listen(m_fd, 4) != 0) {
      throw std::runtime_error("cannot listen on " + address + ":53");
    }
    m_thread = std::thread([this] { Serve(); });
  }
  ~CTcpPeer() {
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  CTcpPeer(const CTcpPeer&) = delete;
  CTcpPeer& operator=(const CTcpPeer&) = delete;

  int Connections() const { return m_connections; }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd fd{m_fd, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      const int connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++m_connections;
      const timeval limit{.tv_sec = 2, .tv_usec = 0};  // a client that sends nothing
      setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      uint8_t length[2] = {};
      if (recv(connection, length, sizeof length, MSG_WAITALL) == sizeof length) {
        Bytes query(size_t{length[0]} << 8 | length[1]);
        if (recv(connection, query.data(), query.size(), MSG_WAITALL) ==
            static_cast<ssize_t>(query.size())) {
          const Bytes message = m_reply(QuestionPart(query));
          Bytes framed{static_cast<uint8_t>(message.size() >> 8),
                       static_cast<uint8_t>(message.size())};
          framed.insert(framed.end(), message.begin(), message.end());
          send(connection, framed.data(), framed.size(), MSG_NOSIGNAL);
        }
      }
      close(connection);
    }
  }

  int m_fd;
  Reply m_reply;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::thread m_thread;
};

// The answer that comes over TCP after a truncated one is checked like a datagram.
TEST(DnsPeerTest, TcpAnswerMustMatchTheQuery) {
  const CUdpPeer truncating("127.0.0.15", [](const Bytes& query) {
    return std::vector<Bytes>{Response(query, true, true, 1)};
  });
  struct CTcpCase {
    std::string name;
    CTcpPeer::Reply reply;
    int result;
  };
  std::vector<CTcpCase> cases{
      {"the answer", [](const Bytes& query) { return Response(query, true, false, 100); }, 1}};
  for (const CStray& stray : kStrays) {
    cases.push_back(
        {stray.name,
         [&stray](const Bytes& query) { return Response(stray.make(query), stray.qr, false, 100); },
         0});
  }
  for (const CTcpCase& c : cases) {
    const CTcpPeer peer("127.0.0.15", c.reply);
    CDnsResolver resolver(kMissing, kMissing, kShortBudget);
    EXPECT_EQ(resolver.Query("127.0.0.15", "tcp.test", 1), c.result) << c.name;
    EXPECT_EQ(peer.Connections(), 1) << c.name;
    EXPECT_EQ(resolver.Message().Count(kAnswerSection), c.result ? 100u : 0u) << c.name;
  }
}

// A host entry larger than the platform lookup's first buffer (16 KiB) is read whole. The
// line goes into the namespace's own /etc/hosts for the test's length, then the file's text
// is put back.
class CHostsLine {
 public:
  explicit CHostsLine(const std::string& line) {
    // Outside run-isolated this would be the machine's own file.
    if (std::getenv("MORVANE_DNS_SERVER") == nullptr) {
      throw std::runtime_error("/etc/hosts is written only inside run-isolated --dns");
    }
    std::ifstream file(kPath);
    m_original.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::ofstream(kPath, std::ios::app) << line << '\n';
  }
  ~CHostsLine() { std::ofstream(kPath, std::ios::trunc) << m_original; }
  CHostsLine(const CHostsLine&) = delete;
  CHostsLine& operator=(const CHostsLine&) = delete;

 private:
  static constexpr const char* kPath = "/etc/hosts";
  std::string m_original;
};

TEST(DnsPeerTest, LargeHostEntryIsFoundWhole) {
  std::vector<std::string> aliases;
  std::string line = "10.77.0.1 big-host.test";
  for (int i = 1; i <= 2000; ++i) {
    aliases.push_back("alias-" + std::to_string(10000 + i) + ".big-host.test");
    line += ' ' + aliases.back();
  }
  ASSERT_GT(line.size(), 2 * 16384u);
  const CHostsLine hosts(line);
  for (const char* host : {"big-host.test", "alias-12000.big-host.test", "10.77.0.1"}) {
    const std::optional<CHostEntry> entry = LookUpHostEntry(host, nullptr);
    ASSERT_TRUE(entry.has_value()) << host;
    EXPECT_EQ(entry->name, "big-host.test") << host;
    EXPECT_EQ(entry->aliases, aliases) << host;
    ASSERT_EQ(entry->addresses.size(), 1u) << host;
    EXPECT_EQ(Dotted(entry->addresses[0]), "10.77.0.1") << host;
  }
  // Entries that fit the first buffer are found as before.
  const std::optional<CHostEntry> small = LookUpHostEntry("dns.test", nullptr);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->name, "dns.test");
}

// A lookup naming a server that cannot be used sends nothing, not even to the server the
// resolver already had, and shows that no response came.
TEST(DnsPeerTest, UnusableServerSendsNothingToThePreviousOne) {
  const CUdpPeer peer("127.0.0.16", AnswerOnce);
  const CFixtureFile resolvConf("resolv.conf", "nameserver 127.0.0.16\n");
  CDnsResolver resolver(resolvConf.Path(), kMissing, kShortBudget);
  ASSERT_EQ(resolver.CurrentServer(), "127.0.0.16");
  // IPv6 servers are used, but not in brackets, mapped from IPv4 (this very peer) or
  // link-local without the zone that says where.
  for (const char* server :
       {"no-such-server.zone.test", "[::1]", "::ffff:127.0.0.16", "fe80::1"}) {
    const CDnsQueryText answer = DnsQueryText(resolver, server, "zone.test", 1, {});
    EXPECT_EQ(answer.text, "도메인을 조회할 수 없음") << server;
    EXPECT_FALSE(answer.held) << server;
    EXPECT_TRUE(peer.Queries().empty()) << server;
    EXPECT_EQ(resolver.CurrentServer(), "127.0.0.16") << server;
  }
  // The peer does hear a lookup that names it.
  EXPECT_TRUE(DnsQueryText(resolver, "127.0.0.16", "zone.test", 1, {}).held);
  EXPECT_EQ(peer.Queries().size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Today's record types in the signed zones, against dig

// One record as dig prints it: owner, TTL, type and data, the data's blanks made single.
using CRecordLines = std::vector<std::string>;

CRecordLines DigRecords(const std::string& server, const std::string& name, const char* type) {
  const std::string command = "dig @" + server + " +norec +dnssec +noall +answer +authority " +
                              name + " " + type + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run dig");
  CRecordLines lines;
  std::string output;
  char chunk[4096];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  pclose(pipe);
  std::istringstream text(output);
  for (std::string line; std::getline(text, line);) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream fields(line);
    std::string owner, ttl, cls, rrtype, word, data;
    fields >> owner >> ttl >> cls >> rrtype;
    while (fields >> word) data += (data.empty() ? "" : " ") + word;
    lines.push_back(owner + ' ' + ttl + ' ' + rrtype + ' ' + data);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

CRecordLines OurRecords(const CDnsMessage& message) {
  CRecordLines lines;
  for (const EDnsSection section : {kAnswerSection, kAuthoritySection}) {
    CDnsRecordView record;
    for (uint32_t i = 0; message.ReadRecord(section, i, record); ++i) {
      const std::optional<std::string> data = PresentRecordData(message, record);
      lines.push_back(record.name + ". " + std::to_string(record.ttl) + ' ' +
                      TypeMnemonic(record.type) + ' ' + data.value_or("(unreadable)"));
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct CSignedCase {
  const char* name;
  const char* type;
  uint16_t code;
  const char* expectedType;  // a record type the answer or denial must hold
};

void PrintTo(const CSignedCase& c, std::ostream* os) { *os << c.name << ' ' << c.type; }

class DnsSignedZoneTest : public testing::TestWithParam<CSignedCase> {};

TEST_P(DnsSignedZoneTest, RecordsReadAsDigShowsThem) {
  const CSignedCase& c = GetParam();
  CDnsResolver resolver(kMissing, kMissing);
  resolver.SetDnssec(true);
  ASSERT_EQ(resolver.Query(DnsServer(), c.name, c.code), 1);
  const CRecordLines ours = OurRecords(resolver.Message());
  EXPECT_EQ(ours, DigRecords(DnsServer(), c.name, c.type));
  // Not an empty comparison: the type asked for, or the denial's, and its signature.
  EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [&c](const std::string& line) {
    return line.find(std::string(" ") + c.expectedType + ' ') != std::string::npos;
  }));
  EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [](const std::string& line) {
    return line.find(" RRSIG ") != std::string::npos;
  }));
  EXPECT_TRUE(resolver.Message().Edns().has_value());
  EXPECT_TRUE(resolver.Message().Edns()->dnssecOk);
}

INSTANTIATE_TEST_SUITE_P(
    Types, DnsSignedZoneTest,
    testing::Values(CSignedCase{"www.signed.test", "AAAA", 28, "AAAA"},
                    CSignedCase{"mapped.signed.test", "AAAA", 28, "AAAA"},
                    CSignedCase{"_sip._udp.signed.test", "SRV", 33, "SRV"},
                    CSignedCase{"signed.test", "CAA", 257, "CAA"},
                    CSignedCase{"sip.signed.test", "NAPTR", 35, "NAPTR"},
                    CSignedCase{"child.signed.test", "DS", 43, "DS"},
                    CSignedCase{"signed.test", "DNSKEY", 48, "DNSKEY"},
                    CSignedCase{"www.signed.test", "SSHFP", 44, "SSHFP"},
                    CSignedCase{"_443._tcp.www.signed.test", "TLSA", 52, "TLSA"},
                    CSignedCase{"signed.test", "HTTPS", 65, "HTTPS"},
                    CSignedCase{"www.signed.test", "HTTPS", 65, "HTTPS"},
                    CSignedCase{"svc.signed.test", "SVCB", 64, "SVCB"},
                    CSignedCase{"signed.test", "NSEC", 47, "NSEC"},
                    CSignedCase{"signed.test", "RRSIG", 46, "RRSIG"},
                    // Denials: NSEC in the authority section, and NSEC3 in the other zone.
                    CSignedCase{"nothing.signed.test", "AAAA", 28, "NSEC"},
                    CSignedCase{"nothing.nsec3.test", "AAAA", 28, "NSEC3"}),
    [](const testing::TestParamInfo<CSignedCase>& p) {
      std::string name = std::string(p.param.name) + "_" + p.param.type;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// The DNSKEY answer with its signatures is larger than the payload we offer: it comes whole
// over TCP. Without DO the same question fits a datagram.
TEST(DnsSignedZonePeerTest, DnssecAnswerLargerThanThePayloadComesOverTcp) {
  CDnsResolver resolver(kMissing, kMissing);
  resolver.SetDnssec(true);
  ASSERT_EQ(resolver.Query(DnsServer(), "signed.test", 48), 1);
  EXPECT_GT(resolver.Message().Bytes().size(), size_t{kEdnsUdpSize});
  EXPECT_EQ(resolver.Message().Count(kAnswerSection), 4u);  // two keys, two signatures
  resolver.SetDnssec(false);
  ASSERT_EQ(resolver.Query(DnsServer(), "signed.test", 48), 1);
  EXPECT_EQ(resolver.Message().Count(kAnswerSection), 2u);
  EXPECT_FALSE(resolver.Message().Edns()->dnssecOk);
}

// nsd on ::1 as the server, over UDP, and over TCP for an answer too large for a datagram.
TEST(DnsSignedZonePeerTest, Ipv6ServerAnswersOverUdpAndTcp) {
  const std::string server6 = PeerAddress("MORVANE_DNS_SERVER6");
  for (const auto& [name, type, count] :
       {std::tuple{"zone.test", uint16_t{15}, 2u}, std::tuple{"big.zone.test", uint16_t{16}, 20u},
        std::tuple{"www.signed.test", uint16_t{28}, 2u}}) {
    CDnsResolver over6(kMissing, kMissing);
    ASSERT_EQ(over6.SetServer(server6), 1);
    EXPECT_EQ(over6.CurrentServer(), "::1");
    ASSERT_EQ(over6.QueryCurrent(name, type), 1) << name;
    CDnsResolver over4(kMissing, kMissing);
    ASSERT_EQ(over4.Query(DnsServer(), name, type), 1) << name;
    EXPECT_EQ(over6.Message().Count(kAnswerSection), count) << name;
    EXPECT_EQ(OurRecords(over6.Message()), OurRecords(over4.Message())) << name;
  }
  // A server from resolv.conf written as an IPv6 address is used as it is.
  const CFixtureFile resolvConf("resolv.conf", "nameserver " + server6 + "\n");
  CDnsResolver fromConf(resolvConf.Path(), kMissing);
  ASSERT_EQ(fromConf.QueryAny("zone.test", 15), 1);
  EXPECT_EQ(fromConf.Message().Count(kAnswerSection), 2u);
}

// An IPv6 address is asked as its name under IP6.ARPA, as dig -x does.
TEST(DnsSignedZonePeerTest, Ipv6AddressIsAskedAsItsReverseName) {
  CDnsResolver resolver(kMissing, kMissing);
  ASSERT_EQ(resolver.Query(DnsServer(), "2001:db8::1", 12), 1);
  CDnsRecordView question;
  ASSERT_EQ(resolver.Message().ReadRecord(kQuestionSection, 0, question), 1);
  EXPECT_EQ(question.name,
            "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.IP6.ARPA");
  EXPECT_EQ(question.type, 12u);
}

// ---------------------------------------------------------------------------------------
// morvane-cli dns with today's types

CCliRun RunCli(const std::vector<std::string>& args) { return RunProgram(MORVANE_CLI, args); }

// The status line after the report: the response code, a query time in ms and the server.
TEST(DnsCliPeerTest, StatusLineNamesTheResponseCode) {
  const std::string server6 = PeerAddress("MORVANE_DNS_SERVER6");
  const struct {
    const char* type;
    const char* name;
    std::string server;
    const char* code;
  } cases[] = {
      {"AAAA", "www.signed.test", server6, "NOERROR"},
      {"srv", "_sip._udp.signed.test", DnsServer(), "NOERROR"},
      {"A", "nothing.zone.test", DnsServer(), "NXDOMAIN"},
      {"OPT", "signed.test", DnsServer(), "NOERROR"},  // an empty answer
      {"A", "host.outside.invalid", DnsServer(), "REFUSED"},  // no zone of nsd's
  };
  for (const auto& c : cases) {
    const CCliRun run = RunCli({"dns", "--search-type", c.type, "--server", c.server, c.name});
    EXPECT_EQ(run.status, 0) << c.type << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty()) << c.type;
    const std::string prefix = std::string("상태: ") + c.code + ", 조회 시간: ";
    EXPECT_EQ(lines.back().substr(0, prefix.size()), prefix) << c.type;
    EXPECT_TRUE(lines.back().ends_with(" ms, 서버: " + c.server)) << lines.back();
  }
}

// --short: the answers' data alone, one a line, as dig +short shows them; no status line.
TEST(DnsCliPeerTest, ShortPrintsTheDataAlone) {
  const struct {
    std::vector<std::string> options;
    const char* name;
    const char* type;
  } cases[] = {
      {{}, "www.signed.test", "AAAA"},
      {{}, "sip.signed.test", "NAPTR"},
      {{"--dnssec"}, "signed.test", "CAA"},  // with the signature
      {{}, "zone.test", "MX"},
      {{}, "host.zone.test", "TXT"},
      {{}, "nothing.zone.test", "A"},  // NXDOMAIN: nothing at all
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"dns", "--short", "--search-type", c.type, "--server",
                                  DnsServer()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.name);
    const CCliRun run = RunCli(args);
    EXPECT_EQ(run.status, 0) << c.name << run.err;
    const std::string dig = "dig @" + DnsServer() + " +norec +short " +
                            (c.options.empty() ? "" : "+dnssec ") + c.name + " " + c.type;
    FILE* pipe = popen(dig.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) expected.append(chunk, got);
    pclose(pipe);
    EXPECT_EQ(run.out, expected) << c.name << ' ' << c.type;
  }
}

// What cannot be an address is refused with a text that says so, before anything is sent.
TEST(DnsCliPeerTest, Ipv6FormsThatCannotBeUsedAreRefused) {
  const struct {
    const char* host;
    const char* server;
    const char* says;
  } cases[] = {
      {"zone.test", "[::1]", "대괄호"},
      {"zone.test", "::ffff:127.0.0.4", "127.0.0.4"},
      {"zone.test", "::1%lo", "링크 로컬"},
      {"fe80::1%lo", "127.0.0.4", "영역 색인"},
      {"[2001:db8::1]", "127.0.0.4", "대괄호"},
  };
  for (const auto& c : cases) {
    const CCliRun run = RunCli({"dns", "--search-type", "PTR", "--server", c.server, c.host});
    EXPECT_EQ(run.status, 1) << c.host << ' ' << c.server;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.host << ' ' << c.server;
  }
  EXPECT_EQ(RunCli({"dns", "--search-type", "NSEC3PARAM", "--server", DnsServer(), "x.test"}).status,
            2);
}

}  // namespace

