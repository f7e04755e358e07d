#include "net/IcmpPacket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kId = 0x1234;
constexpr uint16_t kSequence = 7;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// An IPv4 header without options from `source` to `destination`. Built whole rather than
// appended to: GCC 12 at -O3 reports a false array-bounds error on a vector insert here.
Bytes IpHeader(uint8_t protocol, std::array<uint8_t, 4> source,
               std::array<uint8_t, 4> destination) {
  const auto [s0, s1, s2, s3] = source;
  const auto [d0, d1, d2, d3] = destination;
  return {
      0x45,                    // version 4, IHL 5 (20 bytes)
      0x00,                    // type of service
      0x00,     0x54,          // total length: never trusted
      0x00,     0x00,          // identification
      0x40,     0x00,          // flags (don't fragment), fragment offset
      0x40,                    // time to live
      protocol,                // 1 ICMP, 17 UDP
      0x00,     0x00,          // header checksum: not checked
      s0,       s1,   s2, s3,  // source address
      d0,       d1,   d2, d3,  // destination address
  };
}

// Router at 192.0.2.254, us at 192.0.2.1, the destination at 198.51.100.1.
const Bytes kFromServer = IpHeader(1, {198, 51, 100, 1}, {192, 0, 2, 1});
const Bytes kFromRouter = IpHeader(1, {192, 0, 2, 254}, {192, 0, 2, 1});
// Our request as a router quotes it: the IP header we sent...
const Bytes kQuotedIp = IpHeader(1, {192, 0, 2, 1}, {198, 51, 100, 1});
// ...and the first 8 bytes of the ICMP message.
const Bytes kQuotedRequest = {
    0x08, 0x00,  // type 8 echo request, code 0
    0xAB, 0xCD,  // checksum (any)
    0x12, 0x34,  // identifier kId
    0x00, 0x07,  // sequence kSequence
};

const Bytes kEchoReply = {
    0x00, 0x00,  // type 0 echo reply, code 0
    0xE5, 0xC3,  // checksum (not checked)
    0x12, 0x34,  // identifier kId
    0x00, 0x07,  // sequence kSequence
    0xFF, 0xFF,  // payload: what we sent, echoed
};
const Bytes kTimeExceededHeader = {
    0x0B, 0x00,              // type 11 time exceeded, code 0 (TTL exceeded in transit)
    0x00, 0x00,              // checksum
    0x00, 0x00, 0x00, 0x00,  // unused
};
const Bytes kUnreachableHeader = {
    0x03, 0x01,              // type 3 destination unreachable, code 1 (host)
    0x00, 0x00,              // checksum
    0x00, 0x00, 0x00, 0x00,  // unused (next-hop MTU for code 4)
};

const Bytes kTimeExceeded = Join({kFromRouter, kTimeExceededHeader, kQuotedIp, kQuotedRequest});

in_addr Address(const char* text) {
  in_addr address{};
  inet_pton(AF_INET, text, &address);
  return address;
}

struct CMatchCase {
  const char* name;
  Bytes packet;                                // as a raw socket receives it
  std::optional<uint8_t> type = std::nullopt;  // nullopt: not an answer to us
  uint8_t code = 0;
  const char* source = "";
};

void PrintTo(const CMatchCase& c, std::ostream* os) { *os << c.name; }

class RawPacketTest : public testing::TestWithParam<CMatchCase> {};

TEST_P(RawPacketTest, MatchesOnlyAnswersToOurRequest) {
  const CMatchCase& c = GetParam();
  const auto answer = icmp::MatchRawPacket(c.packet, kId, kSequence);
  ASSERT_EQ(answer.has_value(), c.type.has_value());
  if (!answer) return;
  EXPECT_EQ(answer->type, *c.type);
  EXPECT_EQ(answer->code, c.code);
  EXPECT_EQ(answer->source.s_addr, Address(c.source).s_addr);
}

Bytes WithByte(Bytes bytes, size_t offset, uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

// Offsets into kTimeExceeded.
constexpr size_t kQuotedIpAt = 28;
constexpr size_t kQuotedRequestAt = 48;

INSTANTIATE_TEST_SUITE_P(
    Cases, RawPacketTest,
    testing::Values(
        CMatchCase{"EchoReply", Join({kFromServer, kEchoReply}), 0, 0, "198.51.100.1"},
        CMatchCase{"EchoReplyWithoutPayload",
                   Join({kFromServer, Bytes(kEchoReply.begin(), kEchoReply.begin() + 8)}), 0, 0,
                   "198.51.100.1"},
        CMatchCase{"EchoReplyOtherId", Join({kFromServer, WithByte(kEchoReply, 5, 0x35)})},
        CMatchCase{"EchoReplyOtherSequence", Join({kFromServer, WithByte(kEchoReply, 7, 0x08)})},
        // Sequence bytes swapped: 0x0700 is not 0x0007.
        CMatchCase{"EchoReplySequenceByteOrder",
                   Join({kFromServer, WithByte(WithByte(kEchoReply, 6, 0x07), 7, 0x00)})},
        // Our own request, which a raw socket also sees when pinging this host.
        CMatchCase{"OurRequestLoopedBack", Join({kFromServer, kQuotedRequest})},
        CMatchCase{"TimeExceeded", kTimeExceeded, 11, 0, "192.0.2.254"},
        CMatchCase{"Unreachable",
                   Join({kFromRouter, kUnreachableHeader, kQuotedIp, kQuotedRequest}), 3, 1,
                   "192.0.2.254"},
        // Routers may quote more than 8 bytes of the original datagram.
        CMatchCase{"TimeExceededLongQuote", Join({kTimeExceeded, Bytes(64, 0xFF)}), 11, 0,
                   "192.0.2.254"},
        // A redirect quotes a header too, but it is not an answer.
        CMatchCase{"RedirectQuotingOurRequest", WithByte(kTimeExceeded, 20, 5)},
        CMatchCase{"TimeExceededQuotingUdp",
                   Join({kFromRouter, kTimeExceededHeader,
                         IpHeader(17, {192, 0, 2, 1}, {198, 51, 100, 1}), kQuotedRequest})},
        CMatchCase{"TimeExceededQuotingOtherId",
                   WithByte(kTimeExceeded, kQuotedRequestAt + 4, 0x99)},
        CMatchCase{"TimeExceededQuotingOtherSequence",
                   WithByte(kTimeExceeded, kQuotedRequestAt + 7, 0x99)},
        // The quote must be a request: an echo reply quoted back is someone else's.
        CMatchCase{"TimeExceededQuotingReply", WithByte(kTimeExceeded, kQuotedRequestAt, 0)},
        CMatchCase{"TimeExceededQuotingNonZeroCode",
                   WithByte(kTimeExceeded, kQuotedRequestAt + 1, 1)},
        // Quoted IP header with a 4-byte option (IHL 6): the request starts 24 bytes in.
        CMatchCase{"QuotedHeaderWithOptions",
                   Join({kFromRouter,
                         kTimeExceededHeader,
                         WithByte(kQuotedIp, 0, 0x46),
                         {0x01, 0x01, 0x01, 0x00},  // NOP, NOP, NOP, end of options
                         kQuotedRequest}),
                   11, 0, "192.0.2.254"},
        CMatchCase{"QuotedIhlBelowFive", WithByte(kTimeExceeded, kQuotedIpAt, 0x44)},
        CMatchCase{"QuotedIhlPastTheEnd", WithByte(kTimeExceeded, kQuotedIpAt, 0x4F)},
        CMatchCase{"QuotedVersion6", WithByte(kTimeExceeded, kQuotedIpAt, 0x65)},
        // Outer header with an option: the ICMP message starts 24 bytes in.
        CMatchCase{"OuterHeaderWithOptions",
                   Join({WithByte(kFromServer, 0, 0x46), {0x01, 0x01, 0x01, 0x00}, kEchoReply}), 0,
                   0, "198.51.100.1"},
        CMatchCase{"OuterIhlBelowFive", WithByte(Join({kFromServer, kEchoReply}), 0, 0x44)},
        CMatchCase{"OuterIhlZero", WithByte(Join({kFromServer, kEchoReply}), 0, 0x40)},
        CMatchCase{"OuterIhlPastTheEnd", WithByte(Join({kFromServer, kEchoReply}), 0, 0x4F)},
        CMatchCase{"OuterVersion6", WithByte(Join({kFromServer, kEchoReply}), 0, 0x65)},
        CMatchCase{"OuterProtocolUdp", WithByte(Join({kFromServer, kEchoReply}), 9, 17)},
        CMatchCase{"Empty", {}}),
    [](const testing::TestParamInfo<CMatchCase>& p) { return std::string(p.param.name); });

// Every cut of an answer, down to nothing, is not an answer; only the whole is. This crosses
// every field boundary of the outer header, the ICMP header, the quoted header and the
// quoted request.
TEST(RawPacketTruncationTest, EveryPrefixOfAnAnswerIsRejected) {
  for (const Bytes& whole :
       {Join({kFromServer, Bytes(kEchoReply.begin(), kEchoReply.begin() + 8)}), kTimeExceeded}) {
    ASSERT_TRUE(icmp::MatchRawPacket(whole, kId, kSequence));
    for (size_t length = 0; length < whole.size(); ++length) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
      EXPECT_FALSE(icmp::MatchRawPacket(cut, kId, kSequence)) << length << " bytes";
    }
  }
}

// The kernel runs the raw socket's filter program here: attached to the receiving end of a
// Unix datagram pair, it sees each datagram from its first byte, as a raw ICMP socket's
// filter sees the IPv4 header.
class CFilteredPair {
 public:
  explicit CFilteredPair(std::vector<sock_filter> program) {
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, m_fds) != 0) return;
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    m_attached = setsockopt(m_fds[1], SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) == 0;
  }
  ~CFilteredPair() {
    for (const int fd : m_fds) {
      if (fd >= 0) close(fd);
    }
  }
  CFilteredPair(const CFilteredPair&) = delete;
  CFilteredPair& operator=(const CFilteredPair&) = delete;

  bool Attached() const { return m_attached; }
  // Whether `packet` comes through whole.
  bool Passes(const Bytes& packet) {
    EXPECT_EQ(send(m_fds[0], packet.data(), packet.size(), 0), static_cast<ssize_t>(packet.size()));
    Bytes received(packet.size() + 1);
    const ssize_t length = recv(m_fds[1], received.data(), received.size(), MSG_DONTWAIT);
    if (length < 0) return false;
    received.resize(static_cast<size_t>(length));
    EXPECT_EQ(received, packet);
    return true;
  }

 private:
  int m_fds[2] = {-1, -1};
  bool m_attached = false;
};

TEST(RawSocketFilterTest, PassesOnlyAnswersCarryingOurIdentifierWhateverTheHeaderLengths) {
  const Bytes nops = {0x01, 0x01, 0x01, 0x00};  // NOP, NOP, NOP, end of options
  const Bytes eightNops = Join({nops, nops});
  const Bytes quotedWithOptions = Join({WithByte(kQuotedIp, 0, 0x46), nops});
  const Bytes fromRouterWithOptions = Join({WithByte(kFromRouter, 0, 0x46), nops});
  const Bytes otherIdRequest = WithByte(kQuotedRequest, 5, 0x35);
  const Bytes otherIdReply = WithByte(kEchoReply, 5, 0x35);
  struct CCase {
    const char* name;
    Bytes packet;
    bool passes;
  };
  const CCase cases[] = {
      {"echo reply", Join({kFromServer, kEchoReply}), true},
      // The sequence is left to MatchRawPacket.
      {"echo reply, other sequence", Join({kFromServer, WithByte(kEchoReply, 7, 0x08)}), true},
      {"echo reply behind options", Join({WithByte(kFromServer, 0, 0x46), nops, kEchoReply}), true},
      {"echo reply behind 40 bytes of options",
       Join({WithByte(kFromServer, 0, 0x4F), Bytes(40, 0x01), kEchoReply}), true},
      {"time exceeded", kTimeExceeded, true},
      {"time exceeded, long quote", Join({kTimeExceeded, Bytes(64, 0xFF)}), true},
      {"unreachable", Join({kFromRouter, kUnreachableHeader, kQuotedIp, kQuotedRequest}), true},
      {"quoted header with options",
       Join({kFromRouter, kTimeExceededHeader, quotedWithOptions, kQuotedRequest}), true},
      {"both headers with options",
       Join({fromRouterWithOptions, kUnreachableHeader, quotedWithOptions, kQuotedRequest}), true},
      {"echo reply, other identifier", Join({kFromServer, otherIdReply}), false},
      {"our request looped back", Join({kFromServer, kQuotedRequest}), false},
      {"redirect quoting our request", WithByte(kTimeExceeded, 20, 5), false},
      {"time exceeded quoting another identifier",
       Join({kFromRouter, kTimeExceededHeader, kQuotedIp, otherIdRequest}), false},
      {"time exceeded quoting a reply", WithByte(kTimeExceeded, kQuotedRequestAt, 0), false},
      {"time exceeded quoting UDP",
       Join({kFromRouter, kTimeExceededHeader, IpHeader(17, {192, 0, 2, 1}, {198, 51, 100, 1}),
             kQuotedRequest}),
       false},
      // Options that look like our answer, where a fixed 20-byte header would read it.
      {"other reply behind options that look like ours",
       Join({WithByte(kFromServer, 0, 0x47), Bytes(kEchoReply.begin(), kEchoReply.begin() + 8),
             otherIdReply}),
       false},
      {"quote of another request behind options that look like ours",
       Join({kFromRouter, kTimeExceededHeader, WithByte(kQuotedIp, 0, 0x47), kQuotedRequest,
             otherIdRequest}),
       false},
      {"quote of our request read past 8 bytes of options",
       Join({kFromRouter, kTimeExceededHeader, WithByte(kQuotedIp, 0, 0x47), eightNops,
             kQuotedRequest}),
       true},
      {"time exceeded cut inside the quoted identifier",
       Bytes(kTimeExceeded.begin(), kTimeExceeded.begin() + kQuotedRequestAt + 5), false},
      {"echo reply cut inside the identifier", Bytes(kEchoReply.begin(), kEchoReply.begin() + 5),
       false},
      {"empty", {}, false},
  };
  CFilteredPair pair(icmp::RawSocketFilter(kId));
  ASSERT_TRUE(pair.Attached()) << std::strerror(errno);
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool passes = pair.Passes(c.packet);
    EXPECT_EQ(passes, c.passes);
    // The filter never drops what MatchRawPacket takes.
    if (icmp::MatchRawPacket(c.packet, kId, kSequence)) {
      EXPECT_TRUE(passes);
    }
  }
  // Another identifier's filter passes none of our answers.
  CFilteredPair other(icmp::RawSocketFilter(static_cast<uint16_t>(kId + 1)));
  ASSERT_TRUE(other.Attached());
  EXPECT_FALSE(other.Passes(Join({kFromServer, kEchoReply})));
  EXPECT_FALSE(other.Passes(kTimeExceeded));
}

struct CMessageCase {
  const char* name;
  Bytes message;  // as a datagram ICMP socket receives it: no IP header
  bool ours;
};

void PrintTo(const CMessageCase& c, std::ostream* os) { *os << c.name; }

class IcmpMessageTest : public testing::TestWithParam<CMessageCase> {};

TEST_P(IcmpMessageTest, MatchesOnlyOurEchoReply) {
  const CMessageCase& c = GetParam();
  const auto answer = icmp::MatchIcmpMessage(c.message, kId, kSequence);
  ASSERT_EQ(answer.has_value(), c.ours);
  if (answer) {
    EXPECT_EQ(answer->type, icmp::kEchoReply);
    EXPECT_EQ(answer->source.s_addr, 0u);  // the caller knows the sender
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IcmpMessageTest,
    testing::Values(
        CMessageCase{"EchoReply", kEchoReply, true},
        CMessageCase{"OtherId", WithByte(kEchoReply, 4, 0x13), false},
        CMessageCase{"OtherSequence", WithByte(kEchoReply, 6, 0x01), false},
        CMessageCase{"Request", kQuotedRequest, false},
        CMessageCase{"SevenBytes", Bytes(kEchoReply.begin(), kEchoReply.begin() + 7), false},
        CMessageCase{"FourBytes", Bytes(kEchoReply.begin(), kEchoReply.begin() + 4), false},
        CMessageCase{"OneByte", {0x00}, false}, CMessageCase{"Empty", {}, false},
        // A raw packet handed to the datagram parser reads as ICMP type 0x45.
        CMessageCase{"WithIpHeader", Join({kFromServer, kEchoReply}), false}),
    [](const testing::TestParamInfo<CMessageCase>& p) { return std::string(p.param.name); });

// What a datagram socket's error queue returns with a router's answer: our request's start.
TEST(IcmpPacketTest, RecognisesOurQuotedRequest) {
  EXPECT_TRUE(icmp::IsOurEchoRequest(kQuotedRequest, kId, kSequence));
  EXPECT_TRUE(icmp::IsOurEchoRequest(Join({kQuotedRequest, Bytes(32, 0xFF)}), kId, kSequence));
  EXPECT_FALSE(icmp::IsOurEchoRequest(kQuotedRequest, kId, kSequence + 1));
  EXPECT_FALSE(icmp::IsOurEchoRequest(kQuotedRequest, kId + 1, kSequence));
  EXPECT_FALSE(icmp::IsOurEchoRequest(kEchoReply, kId, kSequence));
  EXPECT_FALSE(icmp::IsOurEchoRequest(Bytes(kQuotedRequest.begin(), kQuotedRequest.end() - 1), kId,
                                      kSequence));
}

TEST(IcmpPacketTest, ChecksumOfKnownBytes) {
  // RFC 1071's example: the words sum to 0x2DDF0, which folds to 0xDDF2 and inverts to 0x220D.
  EXPECT_EQ(icmp::InternetChecksum(Bytes{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}), 0x220D);
  // An odd last byte is the high half of a word: 0x0100 + 0xFF00 = 0x10000 → 0x0001 → 0xFFFE.
  EXPECT_EQ(icmp::InternetChecksum(Bytes{0x01, 0x00, 0xFF}), 0xFFFE);
  EXPECT_EQ(icmp::InternetChecksum(Bytes{}), 0xFFFF);
}

TEST(IcmpPacketTest, BuildsEchoRequest) {
  struct CBuildCase {
    Bytes payload;
    Bytes expected;
  };
  const CBuildCase cases[] = {
      {{'a', 'b', 'c', 'd'},
       {
           0x08,
           0x00,  // type 8 echo request, code 0
           0x20,
           0xFE,  // ~(0x0800 + 0x1234 + 0x0007 + 0x6162 + 0x6364) = ~0xDF01
           0x12,
           0x34,  // identifier
           0x00,
           0x07,  // sequence
           'a',
           'b',
           'c',
           'd',
       }},
      {{},
       {
           0x08, 0x00,  // type 8 echo request, code 0
           0xE5, 0xC4,  // ~(0x0800 + 0x1234 + 0x0007) = ~0x1A3B
           0x12, 0x34,  // identifier
           0x00, 0x07,  // sequence; no payload
       }},
  };
  for (const CBuildCase& c : cases) {
    const Bytes built = icmp::BuildEchoRequest(kId, kSequence, c.payload);
    EXPECT_EQ(built, c.expected);
    // Summing a packet with its checksum in place gives 0.
    EXPECT_EQ(icmp::InternetChecksum(built), 0);
  }
  // An odd-length payload: the checksum still verifies.
  EXPECT_EQ(icmp::InternetChecksum(icmp::BuildEchoRequest(kId, kSequence, Bytes(33, 0xFF))), 0);
}

// --- ICMPv6 ---------------------------------------------------------------------------

// The IPv6 header of our request as a router quotes it: version 6, next header `next`.
Bytes Ip6Header(uint8_t next) {
  Bytes header(40, 0);
  header[0] = 0x60;
  header[5] = 16;    // payload length: never trusted
  header[6] = next;  // 58 ICMPv6, 17 UDP
  header[7] = 1;     // hop limit
  header[23] = 1;    // source 2001:db8:1::1, abbreviated: not read
  return header;
}
Bytes Echo6Header(uint8_t type, uint16_t id, uint16_t sequence) {
  return {type, 0, 0xAB, 0xCD, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
          static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)};
}
// An error of `type` and `code` quoting `quote`, as an ICMPv6 socket reads it.
Bytes Error6(uint8_t type, uint8_t code, const Bytes& quote) {
  return Join({{type, code, 0x12, 0x34, 0, 0, 0, 0}, quote});
}
const Bytes kQuoted6 = Join({Ip6Header(58), Echo6Header(128, kId, kSequence), Bytes(16, 0xFF)});

TEST(Icmp6MessageTest, MatchesOnlyAnswersToOurRequest) {
  const struct {
    const char* name;
    Bytes message;
    std::optional<uint8_t> type;  // the answer's ICMPv6 type, nullopt when not ours
  } cases[] = {
      {"echo reply", Join({Echo6Header(129, kId, kSequence), Bytes(4, 0xFF)}), 129},
      {"echo reply without data", Echo6Header(129, kId, kSequence), 129},
      {"echo reply, other identifier", Echo6Header(129, kId + 1, kSequence), std::nullopt},
      {"echo reply, other sequence", Echo6Header(129, kId, kSequence - 1), std::nullopt},
      {"our own request looped back", Echo6Header(128, kId, kSequence), std::nullopt},
      {"ICMP's echo reply type is not ICMPv6's", Echo6Header(0, kId, kSequence), std::nullopt},
      {"time exceeded", Error6(3, 0, kQuoted6), 3},
      {"unreachable, no route", Error6(1, 0, kQuoted6), 1},
      {"quote cut after our header", Error6(1, 4, Join({Ip6Header(58),
                                                       Echo6Header(128, kId, kSequence)})), 1},
      {"packet too big is no answer", Error6(2, 0, kQuoted6), std::nullopt},
      {"quote of a UDP packet", Error6(3, 0, Join({Ip6Header(17),
                                                  Echo6Header(128, kId, kSequence)})),
       std::nullopt},
      {"quote of an IPv4 header", Error6(3, 0, Join({Bytes{0x45}, Bytes(39, 0),
                                                    Echo6Header(128, kId, kSequence)})),
       std::nullopt},
      {"quote of another identifier", Error6(3, 0, Join({Ip6Header(58),
                                                        Echo6Header(128, kId + 1, kSequence)})),
       std::nullopt},
      {"quote of an echo reply", Error6(3, 0, Join({Ip6Header(58),
                                                   Echo6Header(129, kId, kSequence)})),
       std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = icmp::MatchIcmp6Message(c.message, kId, kSequence);
    ASSERT_EQ(answer.has_value(), c.type.has_value());
    if (answer) {
      EXPECT_EQ(answer->type, *c.type);
    }
  }
}

TEST(Icmp6MessageTest, EveryPrefixOfAnErrorIsRejected) {
  // The whole error down to the end of our quoted header must be there.
  const Bytes error = Error6(3, 0, Join({Ip6Header(58), Echo6Header(128, kId, kSequence)}));
  for (size_t size = 0; size < error.size(); ++size) {
    SCOPED_TRACE(size);
    const Bytes prefix(error.begin(), error.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(icmp::MatchIcmp6Message(prefix, kId, kSequence));
  }
  EXPECT_TRUE(icmp::MatchIcmp6Message(error, kId, kSequence));
}

TEST(Icmp6MessageTest, BuildsEchoRequestWithTheChecksumLeftToTheKernel) {
  const Bytes payload = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(icmp::BuildEcho6Request(0xBEEF, 0x0102, payload),
            (Bytes{128, 0, 0, 0, 0xBE, 0xEF, 0x01, 0x02, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(icmp::IsOurEcho6Request(icmp::BuildEcho6Request(kId, kSequence, {}), kId, kSequence));
  EXPECT_FALSE(icmp::IsOurEchoRequest(icmp::BuildEcho6Request(kId, kSequence, {}), kId, kSequence));
}

TEST(Icmp6MessageTest, AnswerTypesReadAsTheirIcmpCounterparts) {
  const std::pair<uint8_t, uint8_t> cases[] = {{129, 0}, {1, 3}, {3, 11}, {2, 2}};
  for (const auto& [icmp6, icmp4] : cases) {
    EXPECT_EQ(icmp::AsIcmpType(icmp6), icmp4) << +icmp6;
  }
}

}  // namespace
