#include "net/mib/MibAccess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "net/HostNames.h"
#include "net/ServiceNames.h"

std::atomic<bool> g_bMibAvailable{false};

namespace {

std::unique_ptr<CMibAgent>& ProcessAgentSlot() {
  static std::unique_ptr<CMibAgent> agent;
  return agent;
}

std::string Limited(std::string text) {
  if (text.size() > kMibNameLimit) text.resize(kMibNameLimit);
  return text;
}

std::string DottedQuad(uint32_t address) {
  in_addr in{};
  in.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &in, text, sizeof text) ? text : std::string();
}

std::string LocalHostName() {
  char name[kMibNameLimit + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

bool LoadMibLibrary(CResult* failure, const std::filesystem::path& root) {
  auto agent = std::make_unique<CMibAgent>(root);
  // The agent stands or falls with the protocol counters; the other parts only fill tables.
  const bool loaded = agent->ExtensionInit(0);
  if (!loaded && failure) {
    const CStackReadFailure read = agent->LastFailure();
    *failure = CResult::Failed(ids::kMibLoadFailed,
                               read.source + ": " + std::strerror(read.error));
  }
  ProcessAgentSlot() = loaded ? std::move(agent) : nullptr;
  g_bMibAvailable = loaded;
  return loaded;
}

IMibAgent* ProcessMibAgent() { return ProcessAgentSlot().get(); }

std::string MibErrorLine(int32_t errorStatus, int32_t errorIndex) {
  const std::string args[] = {std::to_string(errorStatus), std::to_string(errorIndex)};
  return FormatMessageText(UiText("mib.errorLine"), args);
}

std::string MibReadFailedText(const CStackReadFailure& failure) {
  const std::string args[] = {failure.source, std::strerror(failure.error)};
  return FormatMessageText(UiText("mib.readFailed"), args);
}

std::string PortToServiceName(uint32_t port, const char* protocol) {
  if (port > UINT16_MAX) return std::to_string(port);
  return Limited(SystemServiceName(static_cast<uint16_t>(port), protocol));
}

std::string AddressToHostName(bool isLocal, uint32_t address, IHostNames& names,
                              const CStopSignal* stop) {
  if (address == htonl(INADDR_ANY)) return isLocal ? LocalHostName() : "0.0.0.0";
  if (address == htonl(INADDR_LOOPBACK)) return isLocal ? LocalHostName() : "localhost";
  in_addr in{};
  in.s_addr = address;
  if (auto name = names.NameOf(in, stop)) return Limited(std::move(*name));
  return DottedQuad(address);
}

std::string AddressToHostName(bool isLocal, uint32_t address, const CStopSignal* stop) {
  CSystemHostNames names;
  return AddressToHostName(isLocal, address, names, stop);
}

std::string AddressToHostName(bool isLocal, const in6_addr& address, IHostNames& names,
                              const CStopSignal* stop) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, &address, text, sizeof text);
  if (IN6_IS_ADDR_UNSPECIFIED(&address)) return isLocal ? LocalHostName() : text;
  if (IN6_IS_ADDR_LOOPBACK(&address)) return isLocal ? LocalHostName() : "localhost";
  return Limited(names.NameOf6(address, stop).value_or(text));
}
