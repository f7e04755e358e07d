#pragma once
// Parsers of the /proc/net files behind the MIB-II agent: the protocol counters, and the
// socket tables for a kernel without sock_diag. They take the file's text as read
// (already cut to a size cap) and skip every line they cannot read, so a malformed or cut
// file gives fewer rows, never a failure.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "net/mib/MibTypes.h"

// /proc/net/snmp: per group ("Ip", "Icmp", "Tcp", "Udp"), each counter by its name. Values
// are the file's decimal numbers as 64 bits; a negative one (tcpMaxConn's -1) in two's
// complement.
using CSnmpCounters =
    std::map<std::string, std::map<std::string, uint64_t, std::less<>>, std::less<>>;
CSnmpCounters ParseSnmpCounters(std::string_view text);

// A row of /proc/net/tcp, udp, tcp6 or udp6. Ports in host order, state as the kernel numbers
// it (1 established ... 10 listen, 11 closing).
struct CSocketRow {
  CInetAddress localAddress;
  uint16_t localPort = 0;
  CInetAddress remoteAddress;
  uint16_t remotePort = 0;
  uint8_t state = 0;
  uint32_t inode = 0;  // 0 when the line does not say
  bool operator==(const CSocketRow&) const = default;
};
// `addressType` says which file `text` is: kInetAddressIpv4 for tcp and udp, kInetAddressIpv6
// for tcp6 and udp6; a line with addresses of the other width is skipped.
std::vector<CSocketRow> ParseSocketTable(std::string_view text,
                                         uint32_t addressType = kInetAddressIpv4);


// Calls `line` for each line of `text` (LF-terminated, or the last one without), skipping
// lines longer than `maxLength`.
void ForEachLine(std::string_view text, size_t maxLength,
                 const std::function<void(std::string_view)>& line);
// The blank-separated (space, tab) fields of `line`, at most the first `maxFields`.
std::vector<std::string_view> SplitFields(std::string_view line, size_t maxFields = SIZE_MAX);
