#pragma once
// ICMP and ICMPv6 echo messages as bytes: the requests we send and the answers we recognise.
// Pure functions over byte spans; every read is bounded, so any input is safe.

#include <linux/filter.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace icmp {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kUnreachable = 3;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
// ICMPv6 (RFC 4443).
constexpr uint8_t kUnreachable6 = 1;
constexpr uint8_t kTimeExceeded6 = 3;
constexpr uint8_t kEchoRequest6 = 128;
constexpr uint8_t kEchoReply6 = 129;
// Type, code, checksum, identifier, sequence.
constexpr size_t kHeaderSize = 8;
// The largest echo payload an IPv4 datagram holds: 65535 - 20 (IP) - 8 (ICMP).
constexpr size_t kMaxPayload = 65507;
// The largest echo payload an IPv6 packet without a jumbogram holds: the payload length
// (65535) counts the ICMPv6 header but not the IPv6 header.
constexpr size_t kMaxPayload6 = 65535 - kHeaderSize;

// The Internet checksum (RFC 1071) of `bytes`, read as big-endian 16-bit words; it goes on
// the wire high byte first. An odd last byte counts as the high byte of a word.
uint16_t InternetChecksum(std::span<const uint8_t> bytes);

// An echo request (type 8, code 0) carrying `payload`, checksum filled in.
std::vector<uint8_t> BuildEchoRequest(uint16_t id, uint16_t sequence,
                                      std::span<const uint8_t> payload);

// An answer to our request: the echo reply itself or a router's error about it.
struct CIcmpAnswer {
  uint8_t type = 0;
  uint8_t code = 0;
  in_addr source{};  // sender of the answer; raw packets only (the IPv4 header's source)
};

// What a raw ICMP socket receives: an IPv4 header, then the ICMP message. The answer when it
// is an echo reply with `id` and `sequence`, or a time-exceeded or unreachable message that
// quotes our echo request with them; nullopt for anything else.
std::optional<CIcmpAnswer> MatchRawPacket(std::span<const uint8_t> packet, uint16_t id,
                                          uint16_t sequence);

// What a datagram ICMP socket receives: the ICMP message alone, matched as above.
std::optional<CIcmpAnswer> MatchIcmpMessage(std::span<const uint8_t> message, uint16_t id,
                                            uint16_t sequence);

// Whether `bytes` begin with our echo request header (type 8, code 0, `id`, `sequence`): the
// quote a datagram socket's error queue hands back with a router's answer.
bool IsOurEchoRequest(std::span<const uint8_t> bytes, uint16_t id, uint16_t sequence);

// An ICMPv6 echo request (type 128, code 0) carrying `payload`. Its checksum covers an IPv6
// pseudo-header whose source the kernel picks, so it is left 0: Linux fills it in on
// datagram and raw ICMPv6 sockets alike (RFC 3542 makes it the kernel's on raw ones).
std::vector<uint8_t> BuildEcho6Request(uint16_t id, uint16_t sequence,
                                       std::span<const uint8_t> payload);

// What an ICMPv6 socket, datagram or raw, receives: the ICMPv6 message alone (the sender
// comes with recvfrom). The answer when it is an echo reply with `id` and `sequence`, or a
// time-exceeded or unreachable message quoting an IPv6 header and our echo request; types
// are ICMPv6's. Quotes with extension headers before the ICMPv6 header are not ours: we
// send none.
std::optional<CIcmpAnswer> MatchIcmp6Message(std::span<const uint8_t> message, uint16_t id,
                                             uint16_t sequence);

// Whether `bytes` begin with our ICMPv6 echo request header: the quote of the error queue.
bool IsOurEcho6Request(std::span<const uint8_t> bytes, uint16_t id, uint16_t sequence);

// An ICMPv6 answer type as the ICMP type of the same meaning (echo reply 0, unreachable 3,
// time exceeded 11), so that the tools read one set of types; other types as they are.
uint8_t AsIcmpType(uint8_t icmp6Type);

// A classic BPF program for a raw ICMP socket, which sees each packet from its IPv4 header:
// it passes echo replies carrying `id`, and unreachable and time-exceeded messages quoting
// an ICMP echo request with `id`, reading both IP headers' lengths from their IHL; it drops
// everything else in the kernel, before it takes room in the socket's queue. Looser than
// MatchRawPacket (no sequence), which still decides.
std::vector<sock_filter> RawSocketFilter(uint16_t id);

}  // namespace icmp
