#pragma once
// The DNS client: the configured name servers, a current server, one UDP query at a time
// with short polls so a cancel ends it at once, and a host-entry lookup that reads the
// hosts file before asking DNS.

#include <netinet/in.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DnsMessage.h"
#include "core/StopSignal.h"
#include "net/HostNames.h"

struct CDnsBudget {
  uint32_t polls = 9000;         // polls one query may spend
  uint32_t pollIntervalMs = 10;  // one poll
  uint32_t pollsPerTry = 1000;   // polls without an answer before the query is sent again
  uint32_t tries = 5;
};

// The servers of a resolv.conf text, in order.
struct CNameServerList {
  std::vector<std::string> servers;
  // Some value ended in a server rather than a separator: the first server becomes current.
  bool setsCurrent = false;
};

// Splits one "nameserver" value at commas and blanks and appends the trimmed, non-empty
// pieces to `servers`; true when the text after the last separator is not empty.
bool SplitServerList(std::string_view value, std::vector<std::string>& servers);
// The "nameserver" lines of a resolv.conf, each value split as above.
CNameServerList ReadNameServers(std::istream& resolvConf);
// The first hosts-file line with an IPv4 address that names `name` (letter case ignored) as
// its canonical name or one of its aliases; the entry's name is the canonical name and its
// aliases the rest, as the file spells them. A '#' starts a comment.
std::optional<CHostEntry> FindInHostsFile(std::istream& hosts, std::string_view name);

class CDnsResolver {
 public:
  // Reads the name servers from `resolvConf` ("nameserver" lines) and remembers `hosts`.
  // Every wait of every query ends at once when `stop`, the run's stop signal, is set. Nothing
  // is looked up here: a server named by host name is resolved when a query needs it.
  explicit CDnsResolver(CStopSignal& stop, std::string resolvConf = "/etc/resolv.conf",
                        std::string hosts = "/etc/hosts", CDnsBudget budget = {});
  // A resolver with a stop signal of its own (Cancel sets it for good).
  explicit CDnsResolver(std::string resolvConf = "/etc/resolv.conf",
                        std::string hosts = "/etc/hosts", CDnsBudget budget = {});
  CDnsResolver(const CDnsResolver&) = delete;
  CDnsResolver& operator=(const CDnsResolver&) = delete;

  // The server used when none is configured: a public resolver, for users.
  static const char* const kDefaultServer;

  // 1 and the current server changed (to its dotted form, or the IPv6 address as given); 0
  // when the name does not resolve, the IPv6 text is no usable address, or the stop came
  // first.
  int SetServer(const std::string& server);
  // SetServer, and on success `server` becomes the only server asked: the configured ones are
  // forgotten, so QueryAny and GetHostByName ask it alone.
  int UseServerAlone(const std::string& server);
  const std::string& CurrentServer() const { return m_currentServer; }
  const std::vector<std::string>& Servers() const { return m_servers; }

  // One query to `server` (IPv4 or IPv6) on port 53, with EDNS(0); 1 when a complete
  // response is held, 0 on failure or cancel, -1 when waiting for the response failed at the
  // socket layer. An IPv4 or IPv6 address is asked as its reverse name. An answer truncated
  // over UDP is asked again over TCP.
  int Query(const std::string& server, const std::string& name, uint16_t type);
  int QueryCurrent(const std::string& name, uint16_t type);
  // The configured servers in order until one gives a non-zero result; the current server
  // when none is configured. 1 or 0.
  int QueryAny(const std::string& name, uint16_t type);
  // From the hosts file, else from an A query.
  std::optional<CHostEntry> GetHostByName(const std::string& name);

  // Any thread: ends the query in progress at once by setting the run's stop signal; later
  // queries fail at once too until the signal's owner resets it for the next run.
  void Cancel() { m_stop->Stop(); }

  // Whether queries set EDNS's DO bit, asking for the DNSSEC records (off at first).
  void SetDnssec(bool dnssec) { m_dnssec = dnssec; }

  // The held response (empty when none).
  const CDnsMessage& Message() const { return m_message; }

 private:
  void ReadResolvConf(const std::string& path);

  std::unique_ptr<CStopSignal> m_ownStop;  // only without a run's signal
  CStopSignal* m_stop;
  std::string m_hostsPath;
  CDnsBudget m_budget;
  std::string m_currentServer;
  std::vector<std::string> m_servers;
  CDnsMessage m_message;
  bool m_dnssec = false;
};
