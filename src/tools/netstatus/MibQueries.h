#pragma once
// What the network status tools share around the MIB agent: the services a run needs, the
// agent's per-run start, gets and get-next steps with their error line, and the naming of
// table addresses and ports, remembered for the run.

#include <netinet/in.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Result.h"
#include "core/StopSignal.h"
#include "net/HostNames.h"
#include "net/mib/MibAgent.h"
#include "net/mib/MibTypes.h"

class CStopSignal;

struct CMibServices {
  IMibAgent* agent = nullptr;
  IHostNames* names = nullptr;
};

// The process's agent when the window loaded one, else an agent of this run's own (the
// command line), and the platform resolver.
class CMibSystemServices {
 public:
  explicit CMibSystemServices(CStopSignal& stop);
  CMibServices Get();

 private:
  std::unique_ptr<CMibAgent> m_ownAgent;
  CSystemHostNames m_names;
};

// The agent's fresh reading for a run, with the tick count as its uptime reference; Failed
// with "Could not read <source>: <system error>" when the stack cannot be read.
CResult StartMibRun(IMibAgent& agent);

// A query's outcome: the bindings' values in order, or the agent's error status and index.
struct CMibAnswer {
  bool ok = false;
  CVarBindList bindings;
  int32_t errorStatus = 0;
  int32_t errorIndex = 0;

  // "SNMP Error Status = %d Index = %d".
  std::string ErrorLine() const;
};

// One get of `names` (each with a NULL value).
CMibAnswer MibGet(IMibAgent& agent, const std::vector<COid>& names);
// One get-next from `name`.
CMibAnswer MibGetNext(IMibAgent& agent, const COid& name);

// A value as a decimal: INTEGER signed, Counter32, Gauge32, TimeTicks and Counter64 unsigned
// (a counter past 2^31 is not shown negative); 0 for values that are not numbers.
std::string MibNumberText(const CAsnAny& value);
int64_t MibNumber(const CAsnAny& value);

// An address of a table row: IPv4 (4 octets) or IPv6 (16), in network order, held in place
// (a list of many rows holds two each).
struct CTableAddress {
  std::array<uint8_t, 16> bytes{};  // the octets, zeros after an IPv4 address's four
  uint8_t length = 4;

  static CTableAddress FromIpv4(uint32_t networkOrder);
  // `octets` of an IPv4 (4) or IPv6 (16) address; nullopt for another count.
  static std::optional<CTableAddress> FromOctets(std::span<const uint8_t> octets);
  // ::.
  static CTableAddress Ipv6Any();
  std::span<const uint8_t> Octets() const { return {bytes.data(), length}; }
  bool IsIpv6() const { return length == 16; }
  // 0.0.0.0 or ::.
  bool IsUnspecified() const;
  // "192.0.2.1" or the compressed IPv6 form.
  std::string Text() const;
  auto operator<=>(const CTableAddress&) const = default;
};

// A row's address and port texts, looked up once per run: the tables repeat a few addresses
// over thousands of rows. Ports come from one listing of the services database, made on the
// first port: every lookup of a port alone reads the whole file, and thousands of
// connections have thousands of ports.
// A run's reverse lookups end this long after its first one: past it, addresses are shown as
// numbers. A DNS server that does not answer would otherwise cost its time-out (about 10 s)
// for every address listed.
inline constexpr std::chrono::seconds kNameLookupBudget{5};

class CEndpointNames {
 public:
  CEndpointNames(IHostNames& names, const CStopSignal& stop) : m_names(names), m_stop(stop) {}
  ~CEndpointNames();
  CEndpointNames(const CEndpointNames&) = delete;
  CEndpointNames& operator=(const CEndpointNames&) = delete;

  // The unspecified and the loopback address are this computer's name when `isLocal`, else
  // 0.0.0.0 (or ::) and "localhost"; any other is its reverse-lookup name or its text.
  const std::string& HostName(bool isLocal, const CTableAddress& address);
  // The services database's name of `port` for "tcp" or "udp", or the port in decimal.
  const std::string& ServiceName(uint32_t port, const char* protocol);
  // "host:service"; a numeric IPv6 host in brackets.
  std::string Endpoint(const std::string& host, const std::string& service) const;

 private:
  IHostNames& m_names;
  const CStopSignal& m_stop;
  CStopSignal m_lookupStop;  // the run's stop, or the lookup budget spent
  CStopSignal m_closing;     // ends the budget's watch with this object
  std::jthread m_budget;     // the watch, from the first lookup on; destroyed first
  std::map<CTableAddress, std::string> m_hosts[2];  // remote, local
  // Each port's first name for each protocol, as a lookup of the port finds it; then the
  // numbers of ports without one.
  std::map<std::pair<uint32_t, std::string>, std::string> m_services;
  bool m_servicesListed = false;    // the listing was made
  bool m_servicesComplete = false;  // it held entries: a port not in it has no name
};

// "%2.2X-%2.2X-..." of the first six octets (of fewer, those there are).
std::string PhysicalAddressText(const std::vector<uint8_t>& octets);

// Reads an InetAddress index part (type, length, octets) at `at` of `oid`; advances `at`.
// nullopt when the components are not a well-formed IPv4 or IPv6 address.
std::optional<CTableAddress> ReadIndexAddress(const COid& oid, size_t& at);
