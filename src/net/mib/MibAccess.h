#pragma once
// The network status pages' access to MIB-II: the process's agent, loaded once at start-up,
// the texts a page shows around its queries, and the naming of table addresses and ports.

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/Result.h"
#include "net/mib/MibAgent.h"

class CStopSignal;
class IHostNames;

// True once LoadMibLibrary found the stack readable; written only during start-up.
extern std::atomic<bool> g_bMibAvailable;

// Loads the process's agent over the stack of the caller (procfs under `root`/proc) and sets
// g_bMibAvailable to the outcome. On failure `failure` (when given) holds message 113 with
// what could not be read and the system's error.
bool LoadMibLibrary(CResult* failure = nullptr, const std::filesystem::path& root = "/");

// The agent LoadMibLibrary loaded; nullptr before, or when it failed.
IMibAgent* ProcessMibAgent();

// "SNMP Error Status = %d Index = %d": a page's line for a query that returned false.
std::string MibErrorLine(int32_t errorStatus, int32_t errorIndex);
// "Could not read <source>: <system error>": the text for a reading of the stack that failed.
std::string MibReadFailedText(const CStackReadFailure& failure);

// The pages' name buffers held 256 characters with the terminator.
inline constexpr size_t kMibNameLimit = 255;

// The services database's name of `port` for "tcp" or "udp", or the port in decimal; at most
// 255 characters.
std::string PortToServiceName(uint32_t port, const char* protocol);

// A table address for display; `address` in network order. 0.0.0.0 and 127.0.0.1 are this
// computer's name when `isLocal`, else "0.0.0.0" and "localhost"; any other address is its
// reverse-lookup name, or the dotted quad when there is none or `stop` came first. At most
// 255 characters.
std::string AddressToHostName(bool isLocal, uint32_t address, IHostNames& names,
                              const CStopSignal* stop);
// The same through the platform resolver.
std::string AddressToHostName(bool isLocal, uint32_t address, const CStopSignal* stop);
// The same rules for an IPv6 address: :: and ::1 are this computer's name when `isLocal`,
// else "::" and "localhost"; any other is its reverse-lookup name or its compressed text.
std::string AddressToHostName(bool isLocal, const in6_addr& address, IHostNames& names,
                              const CStopSignal* stop);
