#pragma once
// One port of one address: does it answer? The probes of the port and service scans.

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>

class CStopSignal;

struct CPortAnswer {
  bool open = false;
  int socketError = 0;   // no socket could be had (errno): the scan cannot go on
  std::string response;  // the first bytes the port sent, when asked for (at most 255)
};

// Most bytes of a response kept.
inline constexpr size_t kMostResponseBytes = 255;

// A TCP connect to `address`:`port`. The port is open once the connection completes within
// `timeoutSeconds` (0: however long it takes), even when the port resets it at once; a
// refusal ends the probe at once. With
// `captureResponse` the first data the port sends within what is left of that time becomes
// the response; a port that sends nothing in time, closes or resets has an empty one. Not
// open when stopped.
CPortAnswer ProbeTcpPort(in_addr address, uint16_t port, uint32_t timeoutSeconds,
                         bool captureResponse, const CStopSignal& stop);

// One blank to `address`:`port` over UDP, then up to 3 seconds (300 tries, 10 ms apart) for a
// datagram from it, which makes the port open and is its response. A refusal (ICMP port
// unreachable) ends the probe at once: the port is closed.
CPortAnswer ProbeUdpPort(in_addr address, uint16_t port, const CStopSignal& stop);

// A response as the list shows it: up to its first NUL, line ends at its end dropped, other
// control characters as visible escapes.
std::string ResponseCell(std::string_view response);
