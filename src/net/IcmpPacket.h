#pragma once
// ICMP echo messages as bytes: the request we send and the answers we recognise. Pure
// functions over byte spans; every read is bounded, so any input is safe.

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
// Type, code, checksum, identifier, sequence.
constexpr size_t kHeaderSize = 8;
// The largest echo payload an IPv4 datagram holds: 65535 - 20 (IP) - 8 (ICMP).
constexpr size_t kMaxPayload = 65507;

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

// A classic BPF program for a raw ICMP socket, which sees each packet from its IPv4 header:
// it passes echo replies carrying `id`, and unreachable and time-exceeded messages quoting
// an ICMP echo request with `id`, reading both IP headers' lengths from their IHL; it drops
// everything else in the kernel, before it takes room in the socket's queue. Looser than
// MatchRawPacket (no sequence), which still decides.
std::vector<sock_filter> RawSocketFilter(uint16_t id);

}  // namespace icmp
