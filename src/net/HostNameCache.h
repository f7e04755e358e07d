#pragma once
// Host names to IPv4 addresses and mail domains to their mail exchangers, each kept for a
// week in a bounded map, and the walk over a domain's mail servers, one address at a time,
// that a mail client connects to in turn.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/HostNames.h"
#include "net/dns/DnsResolver.h"

class CStopSignal;

// The addresses of a host name.
struct CHostRecord {
  int64_t timeStamp = 0;           // seconds since 1970 when resolved; 0 for a dotted address
  std::string name;                // at most CHostNameCache::kMaxRecordName characters
  uint32_t useCount = 0;           // 1 when resolved, +1 at every cache hit
  std::vector<in_addr> addresses;  // never empty
};

// The mail exchangers of a domain.
struct CMailHostRecord {
  int64_t timeStamp = 0;
  std::string name;  // the domain, cut as a host record's name
  uint32_t useCount = 0;
  std::vector<std::string> hosts;  // lowest preference first
};

// Where a walk over a domain's mail servers stands; owned by the caller.
struct CMailServerCursor {
  static constexpr int kOver = -1;  // hostIndex once the walk is over

  // At most `hosts` mail hosts are walked, whatever a domain lists.
  explicit CMailServerCursor(int hosts);
  // Back to the first address of the first host.
  void Reset();
  bool IsValid() const {
    return hostIndex != kOver && hostIndex < hostCount && hostIndex < hostLimit;
  }

  int hostLimit;
  int hostCount;  // replaced by every mail host lookup
  int hostIndex = 0;
  size_t addressIndex = 0;  // the next address of that host
  sockaddr_in address{};    // IPv4, port 25; the address returned last
  std::string hostName;     // the host whose address was returned last
};

// The platform resolver's entry for a host name (LookUpHostEntry, or a test's answers).
using HostEntryLookup =
    std::function<std::optional<CHostEntry>(const std::string& name, const CStopSignal* stop)>;

struct CHostNameCacheOptions {
  // What every resolver the cache makes reads. The servers listed there are asked before the
  // one ConfigureResolver sets (see CDnsResolver::QueryAny).
  std::string resolvConf = "/etc/resolv.conf";
  std::string hosts = "/etc/hosts";
  CDnsBudget budget{};
  HostEntryLookup platformLookup;  // empty: LookUpHostEntry
  std::function<int64_t()> clock;  // seconds since 1970; empty: the system clock
};

class CHostNameCache {
 public:
  static constexpr size_t kMapLimit = 500;      // a map holding more is emptied before an insertion
  static constexpr int64_t kLifetime = 604800;  // seconds an entry is used: 7 days
  static constexpr size_t kMaxRecordName = 125;
  static constexpr size_t kMaxExchangeName = 255;
  static constexpr uint32_t kMaxAnswers = 128;  // answer records read from one MX response
  static constexpr size_t kMaxAddresses = 64;   // addresses kept of one host
  static constexpr uint16_t kSmtpPort = 25;

  // `stop`, the run's stop signal, reaches every resolver the cache makes and every platform
  // lookup: once set, lookups fail at once.
  explicit CHostNameCache(CStopSignal& stop, CHostNameCacheOptions options = {});
  virtual ~CHostNameCache();
  CHostNameCache(const CHostNameCache&) = delete;
  CHostNameCache& operator=(const CHostNameCache&) = delete;

  // The addresses of `name`, from the map while fresh, else looked up (DNS or the platform,
  // as ConfigureResolver answers) and kept. A dotted quad is its own single address, never
  // looked up nor kept. nullopt when the name has no IPv4 address.
  std::optional<CHostRecord> LookupHost(const std::string& name);

  // Mail host number `index` (0-based, ascending preference) of `domain`; `count` receives
  // the number of mail hosts. Without an MX record among the answers (none, or an alias
  // alone) the domain itself is its one mail host, if it resolves as a host. nullopt when
  // there is no such host.
  std::optional<std::string> LookupMailHost(const std::string& domain, int index, int& count);

  // The next mail server address of `domain` to try, port 25, with the cursor's hostName
  // set: each mail host's addresses in turn, then the next host, up to the cursor's limit.
  // A domain's mail goes to its own hosts only, never to a parent domain's. nullopt, and the
  // cursor over, when the walk ends or IsCancelled says so.
  std::optional<sockaddr_in> NextMailServer(const std::string& domain, CMailServerCursor& cursor);

 protected:
  // Sets up `resolver` (its current server, say) before each lookup; true to resolve host
  // names with it, false for the platform resolver. Mail exchangers always come from it.
  virtual bool ConfigureResolver(CDnsResolver& resolver);
  // Progress of a walk: string kMxLookupProgress with the domain and the mail host tried.
  virtual void ReportProgress(const std::string& text);
  // True abandons the walk in progress.
  virtual bool IsCancelled();

 private:
  int64_t Now() const;
  bool IsFresh(int64_t timeStamp) const;

  CStopSignal& m_stop;
  CHostNameCacheOptions m_options;
  std::mutex m_lock;  // guards both maps
  std::unordered_map<std::string, CHostRecord> m_hosts;
  std::unordered_map<std::string, CMailHostRecord> m_mailHosts;
};
