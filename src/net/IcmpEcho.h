#pragma once
// ICMP and ICMPv6 echo: one request, one reply (or none within the time-out) per SendEcho.
// A datagram ICMP socket is used where net.ipv4.ping_group_range admits the user (it rules
// ICMPv6 datagram sockets too), a raw socket otherwise (filtered in the kernel, IPv4 to our
// identifier and IPv6 to the answer types, so that the host's other ICMP traffic cannot
// crowd out our replies). A router's time-exceeded or unreachable answer to a
// request counts as a reply carrying the router's address and its type (the tools decide
// what it means); only answers to this object's own requests count.

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

#include "IpAddress.h"

class CStopSignal;

struct CEchoReply {
  CIpAddress address;        // who answered: the destination or a router on the way
  uint32_t roundTripMs = 0;  // milliseconds from sending to the answer
  // 0 echo reply, 3 unreachable, 11 time exceeded; ICMPv6 answers as the ICMP type of the
  // same meaning, with their own codes.
  uint8_t icmpType = 0;
  uint8_t icmpCode = 0;
};

enum class EIcmpSocketKind { Automatic, Datagram, Raw };

// What the ICMP tools need of an echo service; tests substitute their own.
class IIcmpEcho {
 public:
  virtual ~IIcmpEcho() = default;
  // 1 when a socket of `family` (AF_INET or AF_INET6) was obtained, else 0
  // (OpenFailureText says why).
  virtual int Open(sa_family_t family) = 0;
  // Any thread: closes the socket; a SendEcho waiting on it returns 0 at once. 0 when none
  // was open.
  virtual int Close() = 0;
  // Sends `size` bytes of `data` to `destination`, of the family opened, with time to live
  // (hop limit) `ttl` and waits up to `timeoutMs` for the answer. 1 with `reply` filled when
  // one came, else 0.
  virtual int SendEcho(const CIpAddress& destination, const void* data, uint16_t size, uint8_t ttl,
                       CEchoReply& reply, uint32_t timeoutMs) = 0;
  // After a failed Open: the reason and how to allow ICMP sockets, for the user.
  virtual std::string OpenFailureText() const = 0;
};

class CIcmpEcho final : public IIcmpEcho {
 public:
  // `stop`, when given, also ends a waiting SendEcho at once.
  explicit CIcmpEcho(EIcmpSocketKind kind = EIcmpSocketKind::Automatic,
                     const CStopSignal* stop = nullptr);
  ~CIcmpEcho() override;
  CIcmpEcho(const CIcmpEcho&) = delete;
  CIcmpEcho& operator=(const CIcmpEcho&) = delete;

  int Open(sa_family_t family) override;
  int Close() override;
  int SendEcho(const CIpAddress& destination, const void* data, uint16_t size, uint8_t ttl, CEchoReply& reply,
               uint32_t timeoutMs) override;
  std::string OpenFailureText() const override;

  // The kind the open socket is, Automatic when none is open.
  EIcmpSocketKind OpenKind() const;

 private:
  // Implementation state: the socket (m_hIcmp), its kind, the identifier and sequence of
  // requests, a wake descriptor for Close from another thread, the reason of the last
  // failed Open. Defined by the implementation.
  struct CState;
  std::unique_ptr<CState> m_state;
};
