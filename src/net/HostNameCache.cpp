#include "HostNameCache.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/StringIds.h"
#include "core/StringTable.h"

namespace {

constexpr uint16_t kTypeMx = 15;

std::string Cut(const std::string& text, size_t limit) { return text.substr(0, limit); }

// A map holding more than its limit is emptied whole before the next insertion, which
// replaces any earlier (expired) record with the same key.
template <class Record>
void Insert(std::unordered_map<std::string, Record>& map, const std::string& key, Record record) {
  if (map.size() > CHostNameCache::kMapLimit) map.clear();
  map.insert_or_assign(key, std::move(record));
}

// The exchangers of the MX records among the answers, lowest preference first. Reading ends
// at the first record that cannot be read, whatever the header counts.
std::vector<std::string> ReadExchangers(const CDnsMessage& message) {
  struct CExchanger {
    uint32_t preference;
    std::string name;
  };
  std::vector<CExchanger> exchangers;
  const uint32_t count = std::min(message.Count(kAnswerSection), CHostNameCache::kMaxAnswers);
  CDnsRecordView record;
  for (uint32_t i = 0; i < count && message.ReadRecord(kAnswerSection, i, record); ++i) {
    if (record.type != kTypeMx) continue;
    CExchanger exchanger{};
    if (!message.ReadMx(record, exchanger.preference, exchanger.name)) break;
    exchanger.name = Cut(exchanger.name, CHostNameCache::kMaxExchangeName);
    exchangers.push_back(std::move(exchanger));
  }
  std::stable_sort(
      exchangers.begin(), exchangers.end(),
      [](const CExchanger& a, const CExchanger& b) { return a.preference < b.preference; });
  std::vector<std::string> hosts;
  hosts.reserve(exchangers.size());
  for (CExchanger& exchanger : exchangers) hosts.push_back(std::move(exchanger.name));
  return hosts;
}

std::optional<std::string> HostAt(const std::vector<std::string>& hosts, int index) {
  if (index < 0 || static_cast<size_t>(index) >= hosts.size()) return std::nullopt;
  return hosts[static_cast<size_t>(index)];
}

}  // namespace

CMailServerCursor::CMailServerCursor(int hosts) : hostLimit(hosts), hostCount(hosts) { Reset(); }

void CMailServerCursor::Reset() {
  hostIndex = 0;
  addressIndex = 0;
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_port = htons(CHostNameCache::kSmtpPort);
  hostName.clear();
}

CHostNameCache::CHostNameCache(CStopSignal& stop, CHostNameCacheOptions options)
    : m_stop(stop), m_options(std::move(options)) {
  if (!m_options.platformLookup) m_options.platformLookup = LookUpHostEntry;
  if (!m_options.clock) {
    m_options.clock = [] {
      return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
    };
  }
}

CHostNameCache::~CHostNameCache() = default;

bool CHostNameCache::ConfigureResolver(CDnsResolver&) { return false; }

void CHostNameCache::ReportProgress(const std::string&) {}

bool CHostNameCache::IsCancelled() { return false; }

int64_t CHostNameCache::Now() const { return m_options.clock(); }

bool CHostNameCache::IsFresh(int64_t timeStamp) const { return Now() < timeStamp + kLifetime; }

std::optional<CHostRecord> CHostNameCache::LookupHost(const std::string& name) {
  {
    const std::lock_guard guard(m_lock);
    if (const auto found = m_hosts.find(name);
        found != m_hosts.end() && IsFresh(found->second.timeStamp)) {
      ++found->second.useCount;
      return found->second;
    }
  }
  // Checked before a resolver is made: an address needs neither a lookup nor a server.
  if (in_addr address{}; inet_pton(AF_INET, name.c_str(), &address) == 1) {
    CHostRecord record;
    record.name = Cut(name, kMaxRecordName);
    record.addresses.push_back(address);
    return record;
  }
  CDnsResolver resolver(m_stop, m_options.resolvConf, m_options.hosts, m_options.budget);
  const std::optional<CHostEntry> entry = ConfigureResolver(resolver)
                                              ? resolver.GetHostByName(name)
                                              : m_options.platformLookup(name, &m_stop);
  // An entry without an address (a DNS answer of aliases alone) gives nothing to connect to.
  if (!entry || entry->addresses.empty()) return std::nullopt;
  CHostRecord record;
  record.timeStamp = Now();
  record.name = Cut(name, kMaxRecordName);
  record.useCount = 1;
  const size_t kept = std::min(entry->addresses.size(), kMaxAddresses);
  record.addresses.assign(entry->addresses.begin(),
                          entry->addresses.begin() + static_cast<std::ptrdiff_t>(kept));
  const std::lock_guard guard(m_lock);
  Insert(m_hosts, name, record);
  return record;
}

std::optional<std::string> CHostNameCache::LookupMailHost(const std::string& domain, int index,
                                                          int& count) {
  {
    const std::lock_guard guard(m_lock);
    if (const auto found = m_mailHosts.find(domain);
        found != m_mailHosts.end() && IsFresh(found->second.timeStamp)) {
      CMailHostRecord& record = found->second;
      count = static_cast<int>(record.hosts.size());
      std::optional<std::string> host = HostAt(record.hosts, index);
      if (host) ++record.useCount;
      return host;
    }
  }
  CMailHostRecord record;
  record.name = Cut(domain, kMaxRecordName);
  record.useCount = 1;
  bool answered = false;
  {
    CDnsResolver resolver(m_stop, m_options.resolvConf, m_options.hosts, m_options.budget);
    ConfigureResolver(resolver);  // its answer is about host names; exchangers come from DNS
    if (resolver.QueryAny(domain, kTypeMx) != 0 && resolver.Message().Count(kAnswerSection) != 0) {
      // An alias alone is no exchanger: the name behind it is taken as the domain itself
      // (RFC 5321 5.1), and the host lookup below follows the alias to its address.
      record.hosts = ReadExchangers(resolver.Message());
      answered = !record.hosts.empty();
    }
  }
  if (!answered) {
    count = 1;
    if (!LookupHost(domain)) return std::nullopt;
    record.hosts.push_back(domain);
  }
  record.timeStamp = Now();
  count = static_cast<int>(record.hosts.size());
  std::optional<std::string> host = HostAt(record.hosts, index);
  const std::lock_guard guard(m_lock);
  Insert(m_mailHosts, domain, std::move(record));
  return host;
}

std::optional<sockaddr_in> CHostNameCache::NextMailServer(const std::string& domain,
                                                          CMailServerCursor& cursor) {
  while (cursor.IsValid() && !IsCancelled()) {
    const std::optional<std::string> host =
        LookupMailHost(domain, cursor.hostIndex, cursor.hostCount);
    if (!host || IsCancelled()) break;
    ReportProgress(FormatString(ids::kMxLookupProgress, {domain, *host}));

    if (const std::optional<CHostRecord> record = LookupHost(*host)) {
      const std::vector<in_addr>& addresses = record->addresses;
      // The record may have been looked up again since the last call, with fewer addresses.
      cursor.addressIndex = std::min(cursor.addressIndex, addresses.size() - 1);
      cursor.address.sin_family = AF_INET;
      cursor.address.sin_port = htons(kSmtpPort);
      cursor.address.sin_addr = addresses[cursor.addressIndex++];
      if (cursor.addressIndex >= addresses.size()) {
        cursor.addressIndex = 0;
        ++cursor.hostIndex;  // the next call goes on with the next mail host
      }
      cursor.hostName = *host;
      return cursor.address;
    }
    // The host does not resolve: the next one. A parent domain's hosts are not the domain's:
    // mail for it never goes there.
    cursor.addressIndex = 0;
    ++cursor.hostIndex;
  }
  cursor.hostIndex = CMailServerCursor::kOver;
  cursor.hostName.clear();
  return std::nullopt;
}
