// libFuzzer target over the ICMP and ICMPv6 parsers: every input is read as what a raw socket
// receives (IPv4 header, then ICMP), as what a datagram socket receives (ICMP alone), as what
// an ICMPv6 socket receives and as the quotes an error queue returns. Seeds use identifier
// 0x1234, sequence 7.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/IcmpPacket.h"

namespace {

constexpr uint16_t kId = 0x1234;
constexpr uint16_t kSequence = 7;

bool IsAnswerType(uint8_t type) {
  return type == icmp::kEchoReply || type == icmp::kUnreachable || type == icmp::kTimeExceeded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);

  const auto raw = icmp::MatchRawPacket(bytes, kId, kSequence);
  if (raw && !IsAnswerType(raw->type)) std::abort();
  const auto message = icmp::MatchIcmpMessage(bytes, kId, kSequence);
  if (message && (!IsAnswerType(message->type) || message->source.s_addr != 0)) std::abort();
  if (icmp::IsOurEchoRequest(bytes, kId, kSequence) && (size < icmp::kHeaderSize || data[0] != 8)) {
    std::abort();
  }

  const auto message6 = icmp::MatchIcmp6Message(bytes, kId, kSequence);
  if (message6 && message6->type != icmp::kEchoReply6 && message6->type != icmp::kUnreachable6 &&
      message6->type != icmp::kTimeExceeded6) {
    std::abort();
  }
  if (icmp::IsOurEcho6Request(bytes, kId, kSequence) && data[0] != icmp::kEchoRequest6) {
    std::abort();
  }
  if (!icmp::IsOurEcho6Request(icmp::BuildEcho6Request(kId, kSequence, bytes), kId, kSequence)) {
    std::abort();
  }

  // Any payload: the request's checksum verifies.
  const auto request = icmp::BuildEchoRequest(kId, kSequence, bytes);
  if (icmp::InternetChecksum(request) != 0 || !icmp::IsOurEchoRequest(request, kId, kSequence)) {
    std::abort();
  }
  return 0;
}
