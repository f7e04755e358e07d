#include "IcmpPacket.h"

#include <cassert>
#include <cstring>

#include "core/ByteReader.h"

namespace icmp {

namespace {

constexpr uint8_t kProtocolIcmp = 1;
constexpr uint8_t kProtocolIcmp6 = 58;
constexpr size_t kMinIpHeader = 20;
constexpr size_t kIp6Header = 40;

struct CIpHeader {
  uint8_t protocol = 0;
  in_addr source{};
};

// An IPv4 header: version 4, header length (IHL × 4) of at least 20 bytes and all present.
// Leaves the reader at the payload. The total length field is not trusted: in a quote it
// describes the original datagram, of which only the start is quoted.
std::optional<CIpHeader> ReadIpHeader(CByteReader& reader) {
  uint8_t versionIhl = 0;
  if (!reader.U8(versionIhl) || versionIhl >> 4 != 4) return std::nullopt;
  const size_t headerSize = size_t{versionIhl & 0x0Fu} * 4;
  if (headerSize < kMinIpHeader) return std::nullopt;
  const auto header = reader.Take(headerSize - 1);
  if (!header) return std::nullopt;
  CIpHeader ip;
  // After version/IHL: TOS 1, total length 2, identification 2, flags/fragment 2, TTL 1.
  ip.protocol = (*header)[8];
  std::memcpy(&ip.source, header->data() + 11, sizeof ip.source);
  return ip;
}

// An echo header of type `type`, code 0, with `id` and `sequence`.
bool IsEchoHeader(std::span<const uint8_t> bytes, uint8_t type, uint16_t id, uint16_t sequence) {
  CByteReader reader(bytes);
  uint8_t quotedType = 0, code = 0;
  uint16_t checksum = 0, quotedId = 0, quotedSequence = 0;
  return reader.U8(quotedType) && reader.U8(code) && reader.U16(checksum) &&
         reader.U16(quotedId) && reader.U16(quotedSequence) && quotedType == type && code == 0 &&
         quotedId == id && quotedSequence == sequence;
}

// Type, code, checksum 0, identifier, sequence, payload.
std::vector<uint8_t> EchoMessage(uint8_t type, uint16_t id, uint16_t sequence,
                                 std::span<const uint8_t> payload) {
  std::vector<uint8_t> packet(kHeaderSize + payload.size());
  packet[0] = type;
  packet[4] = static_cast<uint8_t>(id >> 8);
  packet[5] = static_cast<uint8_t>(id);
  packet[6] = static_cast<uint8_t>(sequence >> 8);
  packet[7] = static_cast<uint8_t>(sequence);
  if (!payload.empty()) std::memcpy(packet.data() + kHeaderSize, payload.data(), payload.size());
  return packet;
}

}  // namespace

uint16_t InternetChecksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) sum += uint32_t{bytes[i]} << 8 | bytes[i + 1];
  if (i < bytes.size()) sum += uint32_t{bytes[i]} << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

std::vector<uint8_t> BuildEchoRequest(uint16_t id, uint16_t sequence,
                                      std::span<const uint8_t> payload) {
  // Bytes 2-3, the checksum, stay 0 while it is computed.
  std::vector<uint8_t> packet = EchoMessage(kEchoRequest, id, sequence, payload);
  const uint16_t checksum = InternetChecksum(packet);
  packet[2] = static_cast<uint8_t>(checksum >> 8);
  packet[3] = static_cast<uint8_t>(checksum);
  return packet;
}

bool IsOurEchoRequest(std::span<const uint8_t> bytes, uint16_t id, uint16_t sequence) {
  return IsEchoHeader(bytes, kEchoRequest, id, sequence);
}

std::vector<uint8_t> BuildEcho6Request(uint16_t id, uint16_t sequence,
                                       std::span<const uint8_t> payload) {
  return EchoMessage(kEchoRequest6, id, sequence, payload);
}

bool IsOurEcho6Request(std::span<const uint8_t> bytes, uint16_t id, uint16_t sequence) {
  return IsEchoHeader(bytes, kEchoRequest6, id, sequence);
}

namespace {

// The answer in `message` to our echo request `id`/`sequence`: its echo reply, or an error
// (unreachable, time exceeded) whose quote of the failed packet, after 4 unused bytes (or the
// next-hop MTU), `quotesOurRequest` recognises. Every other type is not an answer: our own
// request seen on loopback among them.
template <class TQuotesOurRequest>
std::optional<CIcmpAnswer> MatchAnswer(std::span<const uint8_t> message, uint16_t id,
                                       uint16_t sequence, const uint8_t (&types)[3],
                                       TQuotesOurRequest quotesOurRequest) {
  const auto [echoReply, unreachable, timeExceeded] = types;
  CByteReader reader(message);
  CIcmpAnswer answer;
  uint16_t checksum = 0;
  if (!reader.U8(answer.type) || !reader.U8(answer.code) || !reader.U16(checksum)) {
    return std::nullopt;
  }
  if (answer.type == echoReply) {
    uint16_t replyId = 0, replySequence = 0;
    if (reader.U16(replyId) && reader.U16(replySequence) && replyId == id &&
        replySequence == sequence) {
      return answer;
    }
    return std::nullopt;
  }
  if (answer.type != unreachable && answer.type != timeExceeded) return std::nullopt;
  if (!reader.Skip(4) || !quotesOurRequest(reader)) return std::nullopt;
  return answer;
}

}  // namespace

std::optional<CIcmpAnswer> MatchIcmp6Message(std::span<const uint8_t> message, uint16_t id,
                                             uint16_t sequence) {
  static constexpr uint8_t kTypes[3] = {kEchoReply6, kUnreachable6, kTimeExceeded6};
  return MatchAnswer(message, id, sequence, kTypes, [&](CByteReader& reader) {
    // The failed packet's IPv6 header (version 6, next header at offset 6), then our
    // request's header.
    const auto header = reader.Take(kIp6Header);
    return header && (*header)[0] >> 4 == 6 && (*header)[6] == kProtocolIcmp6 &&
           IsOurEcho6Request(reader.Rest(), id, sequence);
  });
}

uint8_t AsIcmpType(uint8_t icmp6Type) {
  switch (icmp6Type) {
    case kEchoReply6:
      return kEchoReply;
    case kUnreachable6:
      return kUnreachable;
    case kTimeExceeded6:
      return kTimeExceeded;
    default:
      return icmp6Type;
  }
}

std::optional<CIcmpAnswer> MatchIcmpMessage(std::span<const uint8_t> message, uint16_t id,
                                            uint16_t sequence) {
  static constexpr uint8_t kTypes[3] = {kEchoReply, kUnreachable, kTimeExceeded};
  return MatchAnswer(message, id, sequence, kTypes, [&](CByteReader& reader) {
    // The failed datagram's IP header and at least the first 8 bytes of its payload: our
    // echo request's header.
    const auto quoted = ReadIpHeader(reader);
    return quoted && quoted->protocol == kProtocolIcmp &&
           IsOurEchoRequest(reader.Rest(), id, sequence);
  });
}

std::vector<sock_filter> RawSocketFilter(uint16_t id) {
  // Offsets from the ICMP message, whose start the index register X holds.
  constexpr uint32_t kIdAt = 4;
  constexpr uint32_t kQuoteAt = 8;               // the quoted IP header
  constexpr uint32_t kQuotedProtocolAt = 8 + 9;  // its protocol field
  constexpr uint32_t kAcceptAll = 0xFFFFFFFF;    // pass the whole packet
  // Where the branches lead: the instructions below, by index.
  constexpr size_t kIsReply = 3, kIsError = 7, kAccept = 18, kDrop = 19;

  std::vector<sock_filter> program;
  // Marks where a branch target begins (checked in debug builds).
  // A default capture: with asserts compiled out the body uses nothing.
  const auto label = [&]([[maybe_unused]] size_t at) { assert(program.size() == at); };
  const auto statement = [&program](uint16_t code, uint32_t k) {
    program.push_back({code, 0, 0, k});
  };
  // Jump offsets count from the next instruction.
  const auto branchIfEqual = [&program](uint32_t k, size_t onTrue, size_t onFalse) {
    const size_t next = program.size() + 1;
    program.push_back({BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint8_t>(onTrue - next),
                       static_cast<uint8_t>(onFalse - next), k});
  };
  // X = 4 × the outer header's IHL: the start of the ICMP message.
  statement(BPF_LDX | BPF_B | BPF_MSH, 0);
  statement(BPF_LD | BPF_B | BPF_IND, 0);  // type
  branchIfEqual(kEchoReply, kIsReply, program.size() + 3);
  label(kIsReply);
  statement(BPF_LD | BPF_H | BPF_IND, kIdAt);
  branchIfEqual(id, kAccept, kDrop);
  branchIfEqual(kUnreachable, kIsError, program.size() + 1);
  branchIfEqual(kTimeExceeded, kIsError, kDrop);
  label(kIsError);  // the quote must be of an ICMP datagram
  statement(BPF_LD | BPF_B | BPF_IND, kQuotedProtocolAt);
  branchIfEqual(kProtocolIcmp, program.size() + 1, kDrop);
  // X += 4 × the quoted header's IHL: X + kQuoteAt is then the quoted ICMP header.
  statement(BPF_LD | BPF_B | BPF_IND, kQuoteAt);
  statement(BPF_ALU | BPF_AND | BPF_K, 0x0F);
  statement(BPF_ALU | BPF_LSH | BPF_K, 2);
  statement(BPF_ALU | BPF_ADD | BPF_X, 0);
  statement(BPF_MISC | BPF_TAX, 0);
  statement(BPF_LD | BPF_B | BPF_IND, kQuoteAt);  // quoted type
  branchIfEqual(kEchoRequest, program.size() + 1, kDrop);
  statement(BPF_LD | BPF_H | BPF_IND, kQuoteAt + kIdAt);
  branchIfEqual(id, kAccept, kDrop);
  // A load past the packet's end drops it too.
  label(kAccept);
  statement(BPF_RET | BPF_K, kAcceptAll);
  label(kDrop);
  statement(BPF_RET | BPF_K, 0);
  return program;
}

std::optional<CIcmpAnswer> MatchRawPacket(std::span<const uint8_t> packet, uint16_t id,
                                          uint16_t sequence) {
  CByteReader reader(packet);
  const auto ip = ReadIpHeader(reader);
  if (!ip || ip->protocol != kProtocolIcmp) return std::nullopt;
  auto answer = MatchIcmpMessage(reader.Rest(), id, sequence);
  if (answer) answer->source = ip->source;
  return answer;
}

}  // namespace icmp
