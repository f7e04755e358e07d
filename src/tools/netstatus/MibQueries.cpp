#include "MibQueries.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/StopSignal.h"
#include "core/Wait.h"
#include "net/mib/MibAccess.h"

CMibSystemServices::CMibSystemServices(CStopSignal& /*stop*/) {
  if (ProcessMibAgent() == nullptr) m_ownAgent = std::make_unique<CMibAgent>("/");
}

CMibServices CMibSystemServices::Get() {
  return {m_ownAgent ? m_ownAgent.get() : ProcessMibAgent(), &m_names};
}

CResult StartMibRun(IMibAgent& agent) {
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  if (agent.ExtensionInit(static_cast<uint32_t>(ticks.count()))) return CResult::Ok();
  return CResult::FailedWithText(MibReadFailedText(agent.LastFailure()));
}

std::string CMibAnswer::ErrorLine() const { return MibErrorLine(errorStatus, errorIndex); }

namespace {

CMibAnswer Query(IMibAgent& agent, uint8_t request, CVarBindList bindings) {
  CMibAnswer answer;
  answer.bindings = std::move(bindings);
  answer.ok = agent.ExtensionQuery(request, answer.bindings, answer.errorStatus, answer.errorIndex);
  return answer;
}

}  // namespace

CMibAnswer MibGet(IMibAgent& agent, const std::vector<COid>& names) {
  CVarBindList bindings;
  bindings.reserve(names.size());
  for (const COid& name : names) bindings.push_back(MakeRequestBinding(name));
  return Query(agent, kPduGet, std::move(bindings));
}

CMibAnswer MibGetNext(IMibAgent& agent, const COid& name) {
  return Query(agent, kPduGetNext, {MakeRequestBinding(name)});
}

int64_t MibNumber(const CAsnAny& value) {
  switch (value.asnType) {
    case kAsnInteger:
      return value.integer;
    case kAsnCounter32:
    case kAsnGauge32:
    case kAsnTimeTicks:
      return value.number;
    case kAsnCounter64:
      return static_cast<int64_t>(std::min<uint64_t>(value.counter64, INT64_MAX));
    default:
      return 0;
  }
}

std::string MibNumberText(const CAsnAny& value) {
  if (value.asnType == kAsnCounter64) return std::to_string(value.counter64);
  return std::to_string(MibNumber(value));
}

CTableAddress CTableAddress::FromIpv4(uint32_t networkOrder) {
  CTableAddress address;
  std::memcpy(address.bytes.data(), &networkOrder, 4);
  return address;
}

std::optional<CTableAddress> CTableAddress::FromOctets(std::span<const uint8_t> octets) {
  if (octets.size() != 4 && octets.size() != 16) return std::nullopt;
  CTableAddress address;
  std::copy(octets.begin(), octets.end(), address.bytes.begin());
  address.length = static_cast<uint8_t>(octets.size());
  return address;
}

CTableAddress CTableAddress::Ipv6Any() {
  CTableAddress address;
  address.length = 16;
  return address;
}

bool CTableAddress::IsUnspecified() const {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t octet) { return octet == 0; });
}

std::string CTableAddress::Text() const {
  char text[INET6_ADDRSTRLEN] = {};
  return inet_ntop(IsIpv6() ? AF_INET6 : AF_INET, bytes.data(), text, sizeof text)
             ? text
             : std::string();
}

namespace {

// Adds the first name of each port and protocol in the services database to `names`; false
// when it lists nothing (a source that answers lookups of one port but is not listed).
bool ListServices(std::map<std::pair<uint32_t, std::string>, std::string>& names) {
  std::vector<char> buffer(1024);
  bool any = false;
  setservent(0);
  for (;;) {
    servent entry{};
    servent* result = nullptr;
    const int status = getservent_r(&entry, buffer.data(), buffer.size(), &result);
    // An entry too long for the buffer is read again into a larger one.
    if (status == ERANGE && buffer.size() < 1024 * 1024) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0 || result == nullptr) break;
    if (entry.s_name == nullptr || entry.s_proto == nullptr) continue;
    std::string name = entry.s_name;
    if (name.size() > kMibNameLimit) name.resize(kMibNameLimit);
    const auto port = static_cast<uint32_t>(ntohs(static_cast<uint16_t>(entry.s_port)));
    names.emplace(std::make_pair(port, std::string(entry.s_proto)), std::move(name));
    any = true;
  }
  endservent();
  return any;
}

}  // namespace

CEndpointNames::~CEndpointNames() { m_closing.Stop(); }

const std::string& CEndpointNames::HostName(bool isLocal, const CTableAddress& address) {
  auto& hosts = m_hosts[isLocal ? 1 : 0];
  if (const auto found = hosts.find(address); found != hosts.end()) return found->second;
  if (!m_budget.joinable()) {
    m_budget = std::jthread([this] {
      WaitForEvents(-1, 0, CDeadline::In(kNameLookupBudget), &m_stop, m_closing.Descriptor());
      m_lookupStop.Stop();
    });
  }
  std::string name;
  if (address.IsIpv6()) {
    in6_addr in{};
    std::memcpy(&in, address.bytes.data(), sizeof in);
    name = AddressToHostName(isLocal, in, m_names, &m_lookupStop);
  } else {
    uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, address.bytes.data(), 4);
    name = AddressToHostName(isLocal, networkOrder, m_names, &m_lookupStop);
  }
  return hosts.emplace(address, std::move(name)).first->second;
}

const std::string& CEndpointNames::ServiceName(uint32_t port, const char* protocol) {
  if (!m_servicesListed) {
    m_servicesListed = true;
    m_servicesComplete = ListServices(m_services);
  }
  auto key = std::make_pair(port, std::string(protocol));
  if (const auto found = m_services.find(key); found != m_services.end()) return found->second;
  std::string name = m_servicesComplete ? std::to_string(port) : PortToServiceName(port, protocol);
  return m_services.emplace(std::move(key), std::move(name)).first->second;
}

std::string CEndpointNames::Endpoint(const std::string& host, const std::string& service) const {
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + service;
  return host + ":" + service;
}

std::string PhysicalAddressText(const std::vector<uint8_t>& octets) {
  std::string text;
  for (size_t i = 0; i < octets.size() && i < 6; ++i) {
    char octet[4];
    std::snprintf(octet, sizeof octet, "%2.2X", octets[i]);
    if (i > 0) text += '-';
    text += octet;
  }
  return text;
}

std::optional<CTableAddress> ReadIndexAddress(const COid& oid, size_t& at) {
  if (at + 2 > oid.size()) return std::nullopt;
  const uint32_t type = oid[at];
  const uint32_t length = oid[at + 1];
  if (!((type == 1 && length == 4) || (type == 2 && length == 16))) return std::nullopt;
  if (at + 2 + length > oid.size()) return std::nullopt;
  CTableAddress address;
  address.length = static_cast<uint8_t>(length);
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t octet = oid[at + 2 + i];
    if (octet > 255) return std::nullopt;
    address.bytes[i] = static_cast<uint8_t>(octet);
  }
  at += 2 + length;
  return address;
}
