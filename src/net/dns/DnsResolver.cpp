#include "DnsResolver.h"

#include <arpa/inet.h>
#include <poll.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <span>
#include <utility>

#include "core/TextHelpers.h"
#include "core/Wait.h"
#include "net/HostResolver.h"
#include "net/IpAddress.h"

const char* const CDnsResolver::kDefaultServer = "9.9.9.9";

namespace {

constexpr uint16_t kDnsPort = 53;
constexpr uint16_t kTypeA = 1;
constexpr uint16_t kTypeCname = 5;
constexpr size_t kHeaderSize = 12;
constexpr uint8_t kTcBit = 0x02;  // third header byte

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What separates the fields of a hosts-file line.
constexpr std::string_view kFieldBreaks = " \t\r";

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// An ICMP unreachable (UDP) or a reset (TCP): the server's side said no one answers there.
// That is the server failing, not our socket, so it ends the query with 0 and QueryAny goes
// on to the next server (-1 would end QueryAny, which takes any non-zero result as done).
bool IsRefusal(int error) {
  return error == ECONNREFUSED || error == ECONNRESET || error == EHOSTUNREACH ||
         error == ENETUNREACH;
}

int PendingError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// A name server's socket address, IPv4 or IPv6, port 53, and how it is shown.
struct CServerAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  std::string text;  // the dotted quad, or the IPv6 address as typed

  int Family() const { return storage.ss_family; }
  const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

class CSocketHandle {
 public:
  CSocketHandle(int family, int type)
      : m_fd(socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
  ~CSocketHandle() {
    if (m_fd >= 0) close(m_fd);
  }
  CSocketHandle(const CSocketHandle&) = delete;
  CSocketHandle& operator=(const CSocketHandle&) = delete;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

// How a wait on the socket ended.
enum class EWait {
  kReady,    // the socket reports the awaited event
  kGoOn,     // a poll was spent and budget is left
  kTryOver,  // this try has spent its polls
  kGiveUp,   // cancelled, or the query has spent its budget: 0
  kRefused,  // the server's side refused: 0
  kFailed,   // the wait itself failed: -1
};

int Result(EWait wait) { return wait == EWait::kFailed ? -1 : 0; }

// The poll budget of one query, shared by every wait of every try, UDP and TCP.
class CPollBudget {
 public:
  CPollBudget(const CDnsBudget& budget, const CStopSignal& stop)
      : m_budget(budget), m_stop(stop), m_polls(budget.polls) {}

  void StartTry() { m_tryPolls = m_budget.pollsPerTry; }

  // Short polls of `fd` for `events` until it reports them, the stop arrives, the try or the
  // budget runs out, or the socket shows an error.
  EWait Wait(int fd, short events) {
    for (;;) {
      if (m_polls == 0 || m_tryPolls == 0) return m_polls == 0 ? EWait::kGiveUp : EWait::kTryOver;
      const CWaitOutcome wait = WaitForEvents(
          fd, events, CDeadline::In(std::chrono::milliseconds(m_budget.pollIntervalMs)), &m_stop);
      if (wait.result == EWaitResult::kStopped) return EWait::kGiveUp;
      if (wait.result == EWaitResult::kFailed) return EWait::kFailed;
      if (wait.result == EWaitResult::kReady) {
        if (wait.revents & POLLNVAL) return EWait::kFailed;
        if (wait.revents & POLLERR) {
          return IsRefusal(PendingError(fd)) ? EWait::kRefused : EWait::kFailed;
        }
        return EWait::kReady;
      }
      if (const EWait spent = Spend(); spent != EWait::kGoOn) return spent;
    }
  }

  // One poll that brought nothing usable (a stray datagram counts, so a flood cannot hold
  // the query beyond its budget).
  EWait Spend() {
    if (--m_polls == 0) return EWait::kGiveUp;
    if (--m_tryPolls == 0) return EWait::kTryOver;
    return EWait::kGoOn;
  }

 private:
  const CDnsBudget& m_budget;
  const CStopSignal& m_stop;
  uint32_t m_polls;
  uint32_t m_tryPolls = 0;
};

// Sends all of `data` on a non-blocking socket; 1, or the query's result.
int SendAll(int fd, const uint8_t* data, size_t size, CPollBudget& budget) {
  while (size > 0) {
    const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent >= 0) {
      data += sent;
      size -= static_cast<size_t>(sent);
      continue;
    }
    if (!WouldBlock(errno)) return 0;
    if (const EWait wait = budget.Wait(fd, POLLOUT); wait != EWait::kReady) return Result(wait);
  }
  return 1;
}

// Reads exactly `size` bytes from a stream socket; 1, or the query's result (0 when the
// server closes early).
int ReceiveAll(int fd, uint8_t* data, size_t size, CPollBudget& budget) {
  while (size > 0) {
    const ssize_t received = recv(fd, data, size, 0);
    if (received == 0) return 0;
    if (received > 0) {
      data += received;
      size -= static_cast<size_t>(received);
      continue;
    }
    if (!WouldBlock(errno)) return 0;
    if (const EWait wait = budget.Wait(fd, POLLIN); wait != EWait::kReady) return Result(wait);
  }
  return 1;
}

// The truncated answer again over TCP (two-byte length before each message), as one more
// try of the same query; a stream does not lose the query, so it is not sent twice.
int ExchangeOverTcp(const CServerAddress& server, const std::vector<uint8_t>& query,
                    CPollBudget& budget, std::vector<uint8_t>& answer) {
  const CSocketHandle socket(server.Family(), SOCK_STREAM);
  if (socket.Fd() < 0) return 0;
  budget.StartTry();
  if (connect(socket.Fd(), server.Address(), server.length) != 0) {
    if (errno != EINPROGRESS) return 0;
    if (const EWait wait = budget.Wait(socket.Fd(), POLLOUT); wait != EWait::kReady) {
      return Result(wait);
    }
    if (PendingError(socket.Fd()) != 0) return 0;
  }
  std::vector<uint8_t> framed{static_cast<uint8_t>(query.size() >> 8),
                              static_cast<uint8_t>(query.size())};
  framed.insert(framed.end(), query.begin(), query.end());
  if (const int sent = SendAll(socket.Fd(), framed.data(), framed.size(), budget); sent != 1) {
    return sent;
  }
  std::array<uint8_t, 2> length{};
  if (const int got = ReceiveAll(socket.Fd(), length.data(), length.size(), budget); got != 1) {
    return got;
  }
  // A message the response buffer cannot hold whole is no complete answer.
  const size_t size = size_t{length[0]} << 8 | length[1];
  if (size < kHeaderSize || size > kDnsMessageCapacity) return 0;
  answer.resize(size);
  return ReceiveAll(socket.Fd(), answer.data(), size, budget);
}

// An IPv6 text is an address (a link-local one with its zone), never a name to look up.
std::optional<CServerAddress> ServerAddress(const std::string& server, const CStopSignal& stop) {
  CServerAddress address;
  if (LooksLikeIpv6(server)) {
    std::string problem;
    const std::optional<CIpAddress> parsed = ParseIpv6Host(server, problem);
    if (!parsed) return std::nullopt;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(kDnsPort);
    v6.sin6_addr = parsed->v6;
    v6.sin6_scope_id = parsed->scopeId;
    std::memcpy(&address.storage, &v6, sizeof v6);
    address.length = sizeof v6;
    address.text = server;
    return address;
  }
  const std::optional<in_addr> v4 = ResolveHostIPv4(server, &stop);
  if (!v4) return std::nullopt;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(kDnsPort);
  target.sin_addr = *v4;
  std::memcpy(&address.storage, &target, sizeof target);
  address.length = sizeof target;
  address.text = AddressToText(*v4);
  return address;
}

// The name a query asks: an address is asked as its reverse name, whatever the type.
std::string QueryName(const std::string& name) {
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return ReverseName(v4);
  in6_addr v6{};
  if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) return ReverseName(CIpAddress(v6));
  return name;
}

// A new ID for each query, from the kernel's random source: with a fixed or guessable ID,
// anyone who guesses the port can forge the answer. nullopt when no random ID can be had; a
// query then is not sent at all.
std::optional<uint16_t> RandomQueryId() {
  uint16_t id = 0;
  for (;;) {
    const ssize_t got = getrandom(&id, sizeof id, 0);
    if (got == static_cast<ssize_t>(sizeof id)) return id;
    if (got < 0 && errno != EINTR) return std::nullopt;
  }
}

}  // namespace

bool SplitServerList(std::string_view value, std::vector<std::string>& servers) {
  for (size_t separator = value.find_first_of(", \t"); separator != std::string_view::npos;
       separator = value.find_first_of(", \t")) {
    std::string piece = TrimBlanks(value.substr(0, separator));
    if (!piece.empty()) servers.push_back(std::move(piece));
    value.remove_prefix(separator + 1);
  }
  std::string rest = TrimBlanks(value);
  if (rest.empty()) return false;
  servers.push_back(std::move(rest));
  return true;
}

CNameServerList ReadNameServers(std::istream& resolvConf) {
  constexpr std::string_view kKeyword = "nameserver";
  CNameServerList list;
  std::string line;
  while (std::getline(resolvConf, line)) {
    std::string_view value = line;
    if (!value.starts_with(kKeyword) || value.size() == kKeyword.size() ||
        !IsBlank(value[kKeyword.size()])) {
      continue;
    }
    value.remove_prefix(kKeyword.size());
    value = value.substr(0, value.find_first_of("#;"));  // resolv.conf comments
    // Blanks at the ends are layout, not separators; a trailing comma still is one.
    if (SplitServerList(TrimBlanks(value), list.servers)) list.setsCurrent = true;
  }
  return list;
}

std::optional<CHostEntry> FindInHostsFile(std::istream& hosts, std::string_view name) {
  std::string line;
  while (std::getline(hosts, line)) {
    std::string_view text = line;
    text = text.substr(0, text.find('#'));
    // The address, the canonical name, then its aliases, split at blanks (CR of a CR LF too).
    std::vector<std::string_view> fields;
    for (size_t start = text.find_first_not_of(kFieldBreaks); start != std::string_view::npos;
         start = text.find_first_not_of(kFieldBreaks, start)) {
      const size_t end = std::min(text.find_first_of(kFieldBreaks, start), text.size());
      fields.push_back(text.substr(start, end - start));
      start = end;
    }
    if (fields.size() < 2) continue;
    const auto names = std::span(fields).subspan(1);
    if (std::none_of(names.begin(), names.end(),
                     [name](std::string_view field) { return EqualIgnoringCase(field, name); })) {
      continue;
    }
    // Linux hosts files list IPv6 addresses too; those lines are not for an IPv4 entry.
    in_addr address{};
    if (inet_aton(std::string(fields[0]).c_str(), &address) == 0) continue;
    return CHostEntry{std::string(names[0]), {names.begin() + 1, names.end()}, {address}};
  }
  return std::nullopt;
}

CDnsResolver::CDnsResolver(CStopSignal& stop, std::string resolvConf, std::string hosts,
                           CDnsBudget budget)
    : m_stop(&stop),
      m_hostsPath(std::move(hosts)),
      m_budget(budget),
      m_currentServer(kDefaultServer) {
  ReadResolvConf(resolvConf);
}

CDnsResolver::CDnsResolver(std::string resolvConf, std::string hosts, CDnsBudget budget)
    : m_ownStop(std::make_unique<CStopSignal>()),
      m_stop(m_ownStop.get()),
      m_hostsPath(std::move(hosts)),
      m_budget(budget),
      m_currentServer(kDefaultServer) {
  ReadResolvConf(resolvConf);
}

void CDnsResolver::ReadResolvConf(const std::string& path) {
  std::ifstream file(path);
  if (!file) return;
  CNameServerList list = ReadNameServers(file);
  m_servers = std::move(list.servers);
  // The first server becomes current as it is written; SetServer would look a name up, and
  // this runs while the window is built.
  if (list.setsCurrent) m_currentServer = m_servers.front();
}

int CDnsResolver::SetServer(const std::string& server) {
  const std::optional<CServerAddress> address = ServerAddress(server, *m_stop);
  if (!address) return 0;
  m_currentServer = address->text;
  return 1;
}

int CDnsResolver::UseServerAlone(const std::string& server) {
  if (SetServer(server) != 1) return 0;
  m_servers.clear();
  return 1;
}

int CDnsResolver::Query(const std::string& server, const std::string& name, uint16_t type) {
  m_message = CDnsMessage();
  const std::optional<CServerAddress> target = ServerAddress(server, *m_stop);
  if (!target) return 0;

  const std::optional<uint16_t> id = RandomQueryId();
  if (!id) return 0;
  std::vector<uint8_t> query = BuildQuery(QueryName(name), type, *id);
  if (query.empty()) return 0;
  AddEdns(query, m_dnssec);

  const CSocketHandle socket(target->Family(), SOCK_DGRAM);
  if (socket.Fd() < 0) return 0;
  // A connected datagram socket takes datagrams from the server alone and hears its ICMP
  // errors; connecting it sends nothing and never waits.
  if (connect(socket.Fd(), target->Address(), target->length) != 0) return 0;

  CPollBudget budget(m_budget, *m_stop);
  std::vector<uint8_t> answer(kDnsMessageCapacity);
  for (uint32_t tries = m_budget.tries; tries > 0; --tries) {
    // A stopped run sends nothing more, even to a server given as an address.
    if (m_stop->IsStopped()) return 0;
    budget.StartTry();
    if (const int sent = SendAll(socket.Fd(), query.data(), query.size(), budget); sent != 1) {
      return sent;
    }
    for (;;) {
      EWait wait = budget.Wait(socket.Fd(), POLLIN);
      if (wait == EWait::kTryOver) break;
      if (wait != EWait::kReady) return Result(wait);
      // MSG_TRUNC: the datagram's real length, to turn away one longer than the buffer.
      const ssize_t received = recv(socket.Fd(), answer.data(), answer.size(), MSG_TRUNC);
      if (received < 0) {
        if (WouldBlock(errno)) continue;
        return 0;
      }
      const auto size = static_cast<size_t>(received);
      // Anything else on the socket, a datagram too long to be ours among them, is a stray:
      // spent like a poll, so a flood of them can neither end the query nor hold it beyond
      // its budget.
      if (size > answer.size() || !IsResponseTo(std::span(answer.data(), size), query)) {
        wait = budget.Spend();
        if (wait == EWait::kTryOver) break;
        if (wait != EWait::kGoOn) return Result(wait);
        continue;
      }
      if (answer[2] & kTcBit) {
        if (const int tcp = ExchangeOverTcp(*target, query, budget, answer); tcp != 1) return tcp;
        // The stream's answer is checked like a datagram; a stray one is no answer.
        if (!IsResponseTo(answer, query)) return 0;
      } else {
        answer.resize(size);
      }
      m_message = CDnsMessage(std::move(answer));
      return 1;
    }
  }
  return 0;
}

int CDnsResolver::QueryCurrent(const std::string& name, uint16_t type) {
  return Query(m_currentServer, name, type);
}

int CDnsResolver::QueryAny(const std::string& name, uint16_t type) {
  if (m_servers.empty()) return QueryCurrent(name, type) != 0 ? 1 : 0;
  for (const std::string& server : m_servers) {
    if (m_stop->IsStopped()) return 0;
    if (Query(server, name, type) != 0) return 1;
  }
  return 0;
}

std::optional<CHostEntry> CDnsResolver::GetHostByName(const std::string& name) {
  if (std::ifstream hosts(m_hostsPath); hosts) {
    if (std::optional<CHostEntry> entry = FindInHostsFile(hosts, name)) return entry;
  }
  if (QueryAny(name, kTypeA) == 0) return std::nullopt;
  const uint32_t count = m_message.Count(kAnswerSection);
  if (count == 0) return std::nullopt;
  CHostEntry entry;
  CDnsRecordView record;
  for (uint32_t i = 0; i < count && m_message.ReadRecord(kAnswerSection, i, record); ++i) {
    in_addr address{};
    if (record.type == kTypeCname) {
      entry.aliases.push_back(record.name);
    } else if (record.type == kTypeA && m_message.ReadAddress(record, address)) {
      entry.addresses.push_back(address);
      if (entry.name.empty()) entry.name = record.name;
    }
  }
  return entry;
}
