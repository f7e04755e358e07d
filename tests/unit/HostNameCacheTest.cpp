// The host name cache against a name server played by the test on a loopback address of its
// own, port 53, and a fake platform resolver. The resolvers the cache makes read a resolv.conf
// that names that server alone, so no query can go anywhere else. Binding port 53 needs root
// or CAP_NET_BIND_SERVICE (tests/support/run-isolated gives both); without it the tests that
// need the server are skipped.

#include "net/HostNameCache.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/StopSignal.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

constexpr uint16_t kTypeA = 1;
constexpr uint16_t kTypeCname = 5;
constexpr uint16_t kTypeMx = 15;

in_addr Address(const std::string& dotted) {
  in_addr address{};
  EXPECT_EQ(inet_pton(AF_INET, dotted.c_str(), &address), 1) << dotted;
  return address;
}

std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &address, text, sizeof text);
}

std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return text;
}

Bytes WireName(std::string_view name) {
  Bytes wire;
  while (!name.empty()) {
    const size_t dot = std::min(name.find('.'), name.size());
    wire.push_back(static_cast<uint8_t>(dot));
    wire.insert(wire.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot));
    name.remove_prefix(std::min(dot + 1, name.size()));
  }
  wire.push_back(0);
  return wire;
}

struct CZoneRecord {
  std::string name;  // "*.suffix" answers for every name under suffix that has no records
  uint16_t type;
  Bytes rdata;
};

CZoneRecord A(std::string name, const std::string& dotted) {
  const in_addr address = Address(dotted);
  Bytes rdata(4);
  std::memcpy(rdata.data(), &address, rdata.size());
  return {std::move(name), kTypeA, rdata};
}

CZoneRecord Mx(std::string name, uint16_t preference, std::string_view exchange) {
  Bytes rdata{static_cast<uint8_t>(preference >> 8), static_cast<uint8_t>(preference)};
  const Bytes wire = WireName(exchange);
  rdata.insert(rdata.end(), wire.begin(), wire.end());
  return {std::move(name), kTypeMx, rdata};
}

CZoneRecord Cname(std::string name, std::string_view target) {
  return {std::move(name), kTypeCname, WireName(target)};
}

// A name server on ADDRESS:53 (UDP) that answers from a zone: the records of the asked name
// and type, and its CNAME records; NXDOMAIN for a name without records. It logs each query
// as "TYPE name".
class CDnsPeer {
 public:
  CDnsPeer(const std::string& address, std::vector<CZoneRecord> zone)
      : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), m_zone(std::move(zone)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(53);
    local.sin_addr = Address(address);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      m_bindError = errno;
      return;
    }
    m_thread = std::thread([this] { Serve(); });
  }
  ~CDnsPeer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
  }
  CDnsPeer(const CDnsPeer&) = delete;
  CDnsPeer& operator=(const CDnsPeer&) = delete;

  int BindError() const { return m_bindError; }

  Texts Queries() const {
    const std::lock_guard guard(m_lock);
    return m_queries;
  }
  void ClearQueries() {
    const std::lock_guard guard(m_lock);
    m_queries.clear();
  }
  size_t CountOf(const std::string& query) const {
    const Texts queries = Queries();
    return static_cast<size_t>(std::count(queries.begin(), queries.end(), query));
  }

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
      const Bytes response = Answer(query);
      if (response.empty()) continue;
      sendto(m_fd, response.data(), response.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  Bytes Answer(const Bytes& query) {
    // The question as the resolver sends it: uncompressed, right behind the header.
    std::string name;
    size_t at = 12;
    while (at < query.size() && query[at] != 0) {
      const size_t label = query[at];
      if (at + 1 + label > query.size()) return {};
      if (!name.empty()) name += '.';
      name.append(query.begin() + static_cast<std::ptrdiff_t>(at + 1),
                  query.begin() + static_cast<std::ptrdiff_t>(at + 1 + label));
      at += 1 + label;
    }
    if (at + 5 > query.size()) return {};
    name = Lower(name);
    const auto type = static_cast<uint16_t>(query[at + 1] << 8 | query[at + 2]);
    {
      const std::lock_guard guard(m_lock);
      m_queries.push_back((type == kTypeMx ? "MX " : type == kTypeA ? "A " : "? ") + name);
    }
    std::vector<const CZoneRecord*> records = RecordsOf(name);
    if (records.empty())
      records = RecordsOf("*" + name.substr(std::min(name.find('.'), name.size())));

    Bytes response(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(at + 5));
    response[2] = 0x81;                           // QR, RD
    response[3] = records.empty() ? 0x83 : 0x80;  // RA; NXDOMAIN for an unknown name
    uint16_t answers = 0;
    for (const CZoneRecord* record : records) {
      if (record->type != type && record->type != kTypeCname) continue;
      ++answers;
      const auto rdLength = static_cast<uint16_t>(record->rdata.size());
      const Bytes fixed{0xC0,
                        0x0C,  // owner: the question's name
                        static_cast<uint8_t>(record->type >> 8),
                        static_cast<uint8_t>(record->type),
                        0x00,
                        0x01,  // IN
                        0x00,
                        0x00,
                        0x0E,
                        0x10,  // TTL 3600
                        static_cast<uint8_t>(rdLength >> 8),
                        static_cast<uint8_t>(rdLength)};
      response.insert(response.end(), fixed.begin(), fixed.end());
      response.insert(response.end(), record->rdata.begin(), record->rdata.end());
    }
    response[6] = static_cast<uint8_t>(answers >> 8);
    response[7] = static_cast<uint8_t>(answers);
    return response;
  }

  std::vector<const CZoneRecord*> RecordsOf(const std::string& name) const {
    std::vector<const CZoneRecord*> records;
    for (const CZoneRecord& record : m_zone) {
      if (Lower(record.name) == name) records.push_back(&record);
    }
    return records;
  }

  int m_fd;
  int m_bindError = 0;
  const std::vector<CZoneRecord> m_zone;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_lock;
  Texts m_queries;  // guarded by m_lock
  std::thread m_thread;
};

// The platform resolver: a table of names, every call logged.
class CFakePlatform {
 public:
  std::map<std::string, std::vector<in_addr>> hosts;
  std::optional<in_addr> anyName;  // the address of every name not in `hosts`
  Texts calls;
  std::vector<const CStopSignal*> stops;

  HostEntryLookup Lookup() {
    return [this](const std::string& name, const CStopSignal* stop) -> std::optional<CHostEntry> {
      calls.push_back(name);
      stops.push_back(stop);
      if (const auto found = hosts.find(name); found != hosts.end()) {
        return CHostEntry{name, {}, found->second};
      }
      if (anyName) return CHostEntry{name, {}, {*anyName}};
      return std::nullopt;
    };
  }
  size_t CountOf(const std::string& name) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
  }
};

// The hooks as a mail client sets them, with what they were told kept.
class CTestCache final : public CHostNameCache {
 public:
  CTestCache(CStopSignal& stop, CHostNameCacheOptions options, bool useDns)
      : CHostNameCache(stop, std::move(options)), m_useDns(useDns) {}

  Texts progress;
  std::string cancelAtHost;  // a progress text naming this host cancels the walk

 protected:
  bool ConfigureResolver(CDnsResolver&) override { return m_useDns; }
  void ReportProgress(const std::string& text) override {
    progress.push_back(text);
    if (!cancelAtHost.empty() && text.ends_with(": " + cancelAtHost)) m_cancelled = true;
  }
  bool IsCancelled() override { return m_cancelled; }

 private:
  bool m_useDns;
  bool m_cancelled = false;
};

// Every name the tests ask for, with an answer that would show a wrong step.
std::vector<CZoneRecord> Zone() {
  return {
      // Preferences out of order in the answer.
      Mx("pref.test", 20, "mx20.pref.test"),
      Mx("pref.test", 10, "mx10.pref.test"),
      A("mx10.pref.test", "192.0.2.10"),
      A("mx20.pref.test", "192.0.2.20"),
      // A first exchanger with two addresses.
      Mx("two.test", 10, "mx1.two.test"),
      Mx("two.test", 20, "mx2.two.test"),
      A("mx1.two.test", "192.0.2.11"),
      A("mx1.two.test", "192.0.2.12"),
      A("mx2.two.test", "192.0.2.13"),
      // An address and no MX.
      A("plain.test", "192.0.2.30"),
      // An alias: the MX question is answered by the CNAME alone, though an A would be found.
      Cname("alias.test", "target.test"),
      A("alias.test", "192.0.2.40"),
      // The first exchanger does not resolve.
      Mx("skip.test", 10, "dead.skip.test"),
      Mx("skip.test", 20, "live.skip.test"),
      A("live.skip.test", "192.0.2.50"),
      // No exchanger resolves; those of the parent names would, but are not the domain's.
      Mx("a.b.c.d", 10, "mx.a.b.c.d"),
      Mx("a.b.c.d", 20, "mx2.a.b.c.d"),
      Mx("b.c.d", 10, "mx.b.c.d"),
      Mx("c.d", 10, "mx.c.d"),
      Mx("d", 10, "mx.d"),
      A("mx.d", "192.0.2.99"),
      // An exchanger named by its address.
      Mx("addr.test", 10, "192.0.2.60"),
      // The second MX's exchange points outside the message; the third, read past it, would
      // come first.
      Mx("bad.test", 10, "good1.bad.test"),
      {"bad.test", kTypeMx, {0x00, 0x05, 0xFF, 0xFF}},
      Mx("bad.test", 1, "good2.bad.test"),
      A("good1.bad.test", "192.0.2.70"),
      A("good2.bad.test", "192.0.2.71"),
      // Two resolvable exchangers.
      Mx("pair.test", 10, "one.pair.test"),
      Mx("pair.test", 20, "two.pair.test"),
      A("one.pair.test", "192.0.2.81"),
      A("two.pair.test", "192.0.2.82"),
      // Hosts found by DNS and by the platform alike.
      A("src.test", "192.0.2.90"),
      Mx("again.test", 10, "mx.again.test"),
      // Any name under flush.test.
      Mx("*.flush.test", 10, "mx.flush.test"),
  };
}

// A loopback address of this process alone, so parallel test processes each bind port 53.
std::string OwnLoopbackAddress() {
  const auto pid = static_cast<unsigned>(getpid());
  const unsigned rest = pid / 254;
  return "127." + std::to_string(64 + rest / 256 % 64) + '.' + std::to_string(rest % 256) + '.' +
         std::to_string(pid % 254 + 1);
}

class HostNameCacheTest : public testing::Test {
 protected:
  // The server's address is in resolv.conf whether it is up or not: a query meant for no one
  // stays on loopback.
  void SetUp() override {
    const int error = m_peer.BindError();
    ASSERT_TRUE(error == 0 || error == EACCES || error == EPERM) << std::strerror(error);
    std::ofstream(m_resolvConf) << "nameserver " << m_address << "\n";
    std::ofstream(m_hosts) << "";
  }
  void TearDown() override {
    std::filesystem::remove(m_resolvConf);
    std::filesystem::remove(m_hosts);
  }

  bool PeerUp() const { return m_peer.BindError() == 0; }
  static constexpr const char* kNoPeer = "binding port 53 needs root or CAP_NET_BIND_SERVICE";

  CHostNameCacheOptions Options() {
    CHostNameCacheOptions options;
    options.resolvConf = m_resolvConf.string();
    options.hosts = m_hosts.string();
    // The server answers at once; a missing answer ends the query within a second.
    options.budget = CDnsBudget{.polls = 100, .pollIntervalMs = 10, .pollsPerTry = 50, .tries = 2};
    options.platformLookup = m_platform.Lookup();
    options.clock = [this] { return m_now; };
    return options;
  }

  // The addresses of a whole walk over `domain`, as "host address", and the cursor's end.
  Texts Walk(CTestCache& cache, const std::string& domain, CMailServerCursor& cursor) {
    Texts servers;
    for (int call = 0; call < 10; ++call) {
      const std::optional<sockaddr_in> server = cache.NextMailServer(domain, cursor);
      if (!server) break;
      EXPECT_EQ(server->sin_family, AF_INET);
      EXPECT_EQ(ntohs(server->sin_port), 25);
      EXPECT_EQ(Dotted(server->sin_addr), Dotted(cursor.address.sin_addr));
      servers.push_back(cursor.hostName + ' ' + Dotted(server->sin_addr));
    }
    return servers;
  }

  static std::string Progress(const std::string& domain, const std::string& host) {
    return "MX 조회: " + domain + " 사용중인 호스트: " + host;
  }

  const std::string m_address = OwnLoopbackAddress();
  CDnsPeer m_peer{m_address, Zone()};
  const std::filesystem::path m_resolvConf = std::filesystem::path(testing::TempDir()) /
                                             ("host-cache-" + std::to_string(getpid()) + ".conf");
  const std::filesystem::path m_hosts = std::filesystem::path(testing::TempDir()) /
                                        ("host-cache-" + std::to_string(getpid()) + ".hosts");
  CFakePlatform m_platform;
  int64_t m_now = 1'700'000'000;
  CStopSignal m_stop;
};

TEST_F(HostNameCacheTest, WalksMailServersInOrder) {
  if (!PeerUp()) GTEST_SKIP() << kNoPeer;
  struct {
    const char* name;
    std::string domain;
    Texts servers;        // "host address", one per call until the walk ends
    Texts progressHosts;  // the hosts reported, in order
    Texts queries;        // every DNS query of the walk, in order
  } const cases[] = {
      {"lowest preference first",
       "pref.test",
       {"mx10.pref.test 192.0.2.10", "mx20.pref.test 192.0.2.20"},
       {"mx10.pref.test", "mx20.pref.test"},
       {"MX pref.test", "A mx10.pref.test", "A mx20.pref.test"}},
      {"each address of a host, then the next host",
       "two.test",
       {"mx1.two.test 192.0.2.11", "mx1.two.test 192.0.2.12", "mx2.two.test 192.0.2.13"},
       {"mx1.two.test", "mx1.two.test", "mx2.two.test"},
       {"MX two.test", "A mx1.two.test", "A mx2.two.test"}},
      {"no MX: the domain itself",
       "plain.test",
       {"plain.test 192.0.2.30"},
       {"plain.test"},
       {"MX plain.test", "A plain.test"}},
      // The alias's target has no MX: its address takes the mail (RFC 5321 5.1).
      {"aliases alone: the domain's own address",
       "alias.test",
       {"alias.test 192.0.2.40"},
       {"alias.test"},
       {"MX alias.test", "A alias.test"}},
      {"no MX and no address", "none.test", {}, {}, {"MX none.test", "A none.test"}},
      {"an unresolvable host is passed over",
       "skip.test",
       {"live.skip.test 192.0.2.50"},
       {"dead.skip.test", "live.skip.test"},
       {"MX skip.test", "A dead.skip.test", "A live.skip.test"}},
      {"never up to a parent domain's exchangers",
       "a.b.c.d",
       {},
       {"mx.a.b.c.d", "mx2.a.b.c.d"},
       {"MX a.b.c.d", "A mx.a.b.c.d", "A mx2.a.b.c.d"}},
      {"an exchanger given as an address is not looked up",
       "addr.test",
       {"192.0.2.60 192.0.2.60"},
       {"192.0.2.60"},
       {"MX addr.test"}},
      {"an unreadable MX ends the list",
       "bad.test",
       {"good1.bad.test 192.0.2.70"},
       {"good1.bad.test"},
       {"MX bad.test", "A good1.bad.test"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_peer.ClearQueries();
    CTestCache cache(m_stop, Options(), true);
    CMailServerCursor cursor(15);
    EXPECT_EQ(Walk(cache, c.domain, cursor), c.servers);
    EXPECT_EQ(cursor.hostIndex, CMailServerCursor::kOver);
    EXPECT_EQ(cursor.hostName, "");
    EXPECT_FALSE(cache.NextMailServer(c.domain, cursor).has_value());  // over stays over
    Texts progress;
    for (const std::string& host : c.progressHosts) progress.push_back(Progress(c.domain, host));
    EXPECT_EQ(cache.progress, progress);
    EXPECT_EQ(m_peer.Queries(), c.queries);
    EXPECT_TRUE(m_platform.calls.empty());
  }
}

TEST_F(HostNameCacheTest, WalkStopsAtTheCursorsLimitOfHosts) {
  if (!PeerUp()) GTEST_SKIP() << kNoPeer;
  // The limit counts exchangers, each with all its addresses, whatever the domain lists.
  const struct {
    std::string domain;
    int limit;
    Texts servers;
  } cases[] = {
      {"pair.test", 1, {"one.pair.test 192.0.2.81"}},
      {"two.test", 1, {"mx1.two.test 192.0.2.11", "mx1.two.test 192.0.2.12"}},
      {"skip.test", 1, {}},  // its first exchanger does not resolve
      {"pair.test", 2, {"one.pair.test 192.0.2.81", "two.pair.test 192.0.2.82"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain + " " + std::to_string(c.limit));
    CTestCache cache(m_stop, Options(), true);
    CMailServerCursor cursor(c.limit);
    EXPECT_EQ(Walk(cache, c.domain, cursor), c.servers);
    EXPECT_EQ(cursor.hostIndex, CMailServerCursor::kOver);
  }
}

TEST_F(HostNameCacheTest, CancellingEndsTheWalk) {
  if (!PeerUp()) GTEST_SKIP() << kNoPeer;
  struct {
    const char* name;
    std::string domain;
    std::string cancelAtHost;
    Texts servers;
    Texts progressHosts;
    Texts queries;
  } const cases[] = {
      // The host reported goes on to its lookup; the next step sees the cancel.
      {"within a call, after an unresolvable host",
       "skip.test",
       "dead.skip.test",
       {},
       {"dead.skip.test"},
       {"MX skip.test", "A dead.skip.test"}},
      {"between calls",
       "pair.test",
       "one.pair.test",
       {"one.pair.test 192.0.2.81"},
       {"one.pair.test"},
       {"MX pair.test", "A one.pair.test"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_peer.ClearQueries();
    CTestCache cache(m_stop, Options(), true);
    cache.cancelAtHost = c.cancelAtHost;
    CMailServerCursor cursor(15);
    EXPECT_EQ(Walk(cache, c.domain, cursor), c.servers);
    EXPECT_EQ(cursor.hostIndex, CMailServerCursor::kOver);
    EXPECT_EQ(cursor.hostName, "");
    Texts progress;
    for (const std::string& host : c.progressHosts) progress.push_back(Progress(c.domain, host));
    EXPECT_EQ(cache.progress, progress);
    EXPECT_EQ(m_peer.Queries(), c.queries);
  }
}

TEST_F(HostNameCacheTest, ConfigureResolverChoosesDnsOrThePlatform) {
  if (!PeerUp()) GTEST_SKIP() << kNoPeer;
  m_platform.hosts["src.test"] = {Address("198.51.100.90"), Address("198.51.100.91")};
  struct {
    bool useDns;
    Texts addresses;
    Texts queries;
    Texts platformCalls;
  } const cases[] = {
      {true, {"192.0.2.90"}, {"A src.test"}, {}},
      {false, {"198.51.100.90", "198.51.100.91"}, {}, {"src.test"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.useDns ? "DNS" : "platform");
    m_peer.ClearQueries();
    m_platform.calls.clear();
    m_platform.stops.clear();
    CTestCache cache(m_stop, Options(), c.useDns);
    const std::optional<CHostRecord> record = cache.LookupHost("src.test");
    ASSERT_TRUE(record.has_value());
    Texts addresses;
    for (const in_addr address : record->addresses) addresses.push_back(Dotted(address));
    EXPECT_EQ(addresses, c.addresses);
    EXPECT_EQ(m_peer.Queries(), c.queries);
    EXPECT_EQ(m_platform.calls, c.platformCalls);
    for (const CStopSignal* stop : m_platform.stops) EXPECT_EQ(stop, &m_stop);
  }
}

TEST_F(HostNameCacheTest, MailExchangersComeFromDnsWhateverResolvesHosts) {
  if (!PeerUp()) GTEST_SKIP() << kNoPeer;
  m_platform.hosts["mx.again.test"] = {Address("198.51.100.92")};
  CTestCache cache(m_stop, Options(), false);
  CMailServerCursor cursor(15);
  EXPECT_EQ(Walk(cache, "again.test", cursor), Texts{"mx.again.test 198.51.100.92"});
  EXPECT_EQ(m_peer.Queries(), Texts{"MX again.test"});
  EXPECT_EQ(m_platform.calls, Texts{"mx.again.test"});
}

TEST_F(HostNameCacheTest, DottedAddressIsItsOwnRecordWithoutALookup) {
  for (const bool useDns : {true, false}) {
    SCOPED_TRACE(useDns ? "DNS" : "platform");
    CTestCache cache(m_stop, Options(), useDns);
    for (int lookup = 0; lookup < 2; ++lookup) {
      const std::optional<CHostRecord> record = cache.LookupHost("192.0.2.7");
      ASSERT_TRUE(record.has_value());
      ASSERT_EQ(record->addresses.size(), 1u);
      EXPECT_EQ(Dotted(record->addresses[0]), "192.0.2.7");
      EXPECT_EQ(record->timeStamp, 0);  // never kept, so never stamped
    }
  }
  EXPECT_TRUE(m_peer.Queries().empty());
  EXPECT_TRUE(m_platform.calls.empty());
}

TEST_F(HostNameCacheTest, HostRecordCutsTheNameAndCountsUses) {
  const std::string longName = std::string(100, 'a') + '.' + std::string(100, 'b') + ".test";
  m_platform.anyName = Address("198.51.100.1");
  CTestCache cache(m_stop, Options(), false);
  const std::optional<CHostRecord> first = cache.LookupHost(longName);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->name, longName.substr(0, 125));
  EXPECT_EQ(first->useCount, 1u);
  EXPECT_EQ(first->timeStamp, m_now);
  const std::optional<CHostRecord> second =
      cache.LookupHost(longName);  // kept under the whole name
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->useCount, 2u);
  EXPECT_EQ(m_platform.calls.size(), 1u);
}

// Both maps: the names of a few lookups, and how often each was asked for.
struct CMapCase {
  const char* name;
  bool needsDns;
  std::function<bool(CTestCache&, const std::string&)> lookup;
  std::function<size_t(const CDnsPeer&, const CFakePlatform&, const std::string&)> asked;
  std::function<std::string(int)> key;
};

std::vector<CMapCase> MapCases() {
  return {
      {"host map", false,
       [](CTestCache& cache, const std::string& name) {
         return cache.LookupHost(name).has_value();
       },
       [](const CDnsPeer&, const CFakePlatform& platform, const std::string& name) {
         return platform.CountOf(name);
       },
       [](int i) { return "h" + std::to_string(i) + ".test"; }},
      {"mail map", true,
       [](CTestCache& cache, const std::string& name) {
         int count = 0;
         return cache.LookupMailHost(name, 0, count) == "mx.flush.test" && count == 1;
       },
       [](const CDnsPeer& peer, const CFakePlatform&, const std::string& name) {
         return peer.CountOf("MX " + name);
       },
       [](int i) { return "m" + std::to_string(i) + ".flush.test"; }},
  };
}

TEST_F(HostNameCacheTest, EntriesExpireAfterSevenDays) {
  m_platform.anyName = Address("198.51.100.1");
  for (const CMapCase& c : MapCases()) {
    if (c.needsDns && !PeerUp()) continue;
    SCOPED_TRACE(c.name);
    CTestCache cache(m_stop, Options(), false);
    const std::string name = c.key(0);
    const int64_t start = m_now;
    struct {
      int64_t at;
      size_t asked;  // after the lookup at that time
    } const steps[] = {
        {start, 1},
        {start + 604799, 1},
        {start + 604800, 2},  // expired: asked again, and stamped anew
        {start + 604800 + 604799, 2},
        {start + 2 * 604800, 3},
    };
    for (const auto& step : steps) {
      m_now = step.at;
      EXPECT_TRUE(c.lookup(cache, name)) << step.at - start;
      EXPECT_EQ(c.asked(m_peer, m_platform, name), step.asked) << step.at - start;
    }
    m_now = start;
  }
  if (!PeerUp()) GTEST_SKIP() << "mail map: " << kNoPeer;
}

TEST_F(HostNameCacheTest, MapOverItsLimitIsFlushedWhole) {
  m_platform.anyName = Address("198.51.100.1");
  for (const CMapCase& c : MapCases()) {
    if (c.needsDns && !PeerUp()) continue;
    SCOPED_TRACE(c.name);
    CTestCache cache(m_stop, Options(), false);
    for (int i = 0; i <= 500; ++i) ASSERT_TRUE(c.lookup(cache, c.key(i))) << i;
    // 501 entries are kept: the map is flushed only when it holds more than 500 before an
    // insertion.
    EXPECT_TRUE(c.lookup(cache, c.key(0)));
    EXPECT_TRUE(c.lookup(cache, c.key(500)));
    EXPECT_EQ(c.asked(m_peer, m_platform, c.key(0)), 1u);
    EXPECT_EQ(c.asked(m_peer, m_platform, c.key(500)), 1u);
    // The 502nd empties the map and is kept alone.
    EXPECT_TRUE(c.lookup(cache, c.key(501)));
    EXPECT_TRUE(c.lookup(cache, c.key(501)));
    EXPECT_EQ(c.asked(m_peer, m_platform, c.key(501)), 1u);
    EXPECT_TRUE(c.lookup(cache, c.key(0)));
    EXPECT_TRUE(c.lookup(cache, c.key(500)));
    EXPECT_EQ(c.asked(m_peer, m_platform, c.key(0)), 2u);
    EXPECT_EQ(c.asked(m_peer, m_platform, c.key(500)), 2u);
  }
  if (!PeerUp()) GTEST_SKIP() << "mail map: " << kNoPeer;
}

}  // namespace
