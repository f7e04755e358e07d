#pragma once
// The time client: asks one time server for the present time over SNTP (UDP 123) or the Time
// protocol (RFC 868, UDP or TCP 37), and the local clock it is compared with and may set.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ToolSocket.h"
#include "core/Result.h"

// The stored "Protocol" values.
enum class ETimeProtocol : uint32_t { kTimeUdp = 0, kTimeTcp = 1, kSntp = 2 };

inline constexpr uint16_t kSntpPort = 123;
inline constexpr uint16_t kTimePort = 37;
inline constexpr size_t kSntpPacketSize = 48;
inline constexpr size_t kTimeReplySize = 4;

// The local wall clock (CLOCK_REALTIME). Tests replace it: they must never set the real one.
class ISystemClock {
 public:
  virtual ~ISystemClock() = default;
  // Microseconds since 1970-01-01 00:00 UTC.
  virtual int64_t NowMicroseconds() const = 0;
  // Sets the clock to `seconds1970` and `milliseconds`: 0, or the system's errno when it
  // refuses (EPERM without CAP_SYS_TIME).
  virtual int Set(int64_t seconds1970, uint16_t milliseconds) = 0;
};

class CSystemClock final : public ISystemClock {
 public:
  int64_t NowMicroseconds() const override;
  int Set(int64_t seconds1970, uint16_t milliseconds) override;
};

// Seconds since 1900 (NTP and RFC 868) to seconds since 1970, modulo 2^32: the subtraction
// of 2208988800 wraps, so era 1 of NTP (from February 2036) counts on up to 2106.
uint32_t Seconds1970(uint32_t seconds1900);
// An NTP fraction of a second (units of 2^-32 s) in whole milliseconds, truncated: 0..999.
uint16_t FractionToMilliseconds(uint32_t fraction);
// An NTP timestamp as microseconds since 1970 (the era as Seconds1970 takes it).
int64_t NtpToMicroseconds(uint32_t seconds1900, uint32_t fraction);

// The 48-byte SNTP request: leap indicator 0, version 1, mode 3 (client), the rest zero.
std::string SntpRequest();

struct CNtpTimestamp {
  uint32_t seconds = 0;   // since 1900
  uint32_t fraction = 0;  // of a second, in units of 2^-32 s
};

// The fields of an SNTP reply the client reads.
struct CSntpReply {
  uint8_t leap = 0;  // 3: the server's clock is not synchronised
  uint8_t version = 0;
  uint8_t mode = 0;        // 4: server, 5: broadcast
  uint8_t stratum = 0;     // 0: a kiss-o'-death packet, no time in it
  CNtpTimestamp receive;   // when the request arrived (offset 32)
  CNtpTimestamp transmit;  // when the reply left (offset 40)
};

// The reply's fields; nullopt when fewer than 48 bytes came.
std::optional<CSntpReply> ParseSntpReply(std::span<const uint8_t> bytes);
// Why a reply carries no time an NTP client would trust (RFC 5905), for the user; empty when it
// does. Refused: not from a server (mode 4 or 5), a version outside 1..4, a kiss-o'-death
// (stratum 0), an unsynchronised server (stratum 16 and above, or leap indicator 3), and no
// transmit timestamp at all, which would read as February 2036.
std::string SntpReplyProblem(const CSntpReply& reply);
// The seconds since 1900 of a Time protocol reply; nullopt when fewer than 4 bytes came.
std::optional<uint32_t> ParseTimeReply(std::span<const uint8_t> bytes);

// What a server said.
struct CServerTime {
  uint32_t seconds1970 = 0;      // Seconds1970 of the reply's seconds
  uint16_t milliseconds = 0;     // SNTP: of the transmit timestamp; Time protocol: 0
  bool hasMilliseconds = false;  // SNTP: the server's time is known to the millisecond
  // SNTP only: the exchange's four timestamps in microseconds since 1970, for the offset and
  // delay of NTP clients (T1 request sent and T4 reply received by the local clock, T2
  // request received and T3 reply sent by the server's).
  bool hasExchange = false;
  int64_t t1 = 0, t2 = 0, t3 = 0, t4 = 0;
};

// The clock offset (the server's clock minus the local one) and the round-trip delay of an
// NTP exchange, in milliseconds: ((T2 - T1) + (T3 - T4)) / 2 and (T4 - T1) - (T3 - T2).
struct COffsetDelay {
  double offsetMs = 0;
  double delayMs = 0;
};
COffsetDelay OffsetAndDelay(const CServerTime& time);
// Why an exchange's four timestamps cannot all be true, for the user; empty when they can: the
// server sent its reply before the request arrived, or the round trip took less than nothing.
std::string SntpExchangeProblem(const CServerTime& time);

// One run's socket to a time server.
class CTimeSocket : public CToolSocket {
 public:
  // `port` 0 is the protocol's own port (123 or 37); tests give a fixture's.
  CTimeSocket(const CStopSignal& stop, ETimeProtocol protocol, const ISystemClock& clock,
              uint16_t port = 0);
  // The socket keeps the clock: a temporary one would be gone before GetTime reads it.
  CTimeSocket(const CStopSignal& stop, ETimeProtocol protocol, const ISystemClock&& clock,
              uint16_t port = 0) = delete;

  // Asks `server` (a host name or dotted quad) for the time: Ok with `time` filled; Stopped
  // when a stop ended it; Failed on any other way out (no socket, no address, no connection,
  // a send or receive error, a reply too short or, for SNTP, not usable; LastError() is
  // ETIMEDOUT when `deadline` passed first). Nothing is sent again.
  EStatus GetTime(const std::string& server, CServerTime& time,
                  const CDeadline& deadline = CDeadline::Never());
  // After a failed GetTime: why the server's reply was not used; empty when none came or it
  // was too short.
  const std::string& ReplyProblem() const { return m_replyProblem; }

 private:
  EStatus Ended() const;

  ETimeProtocol m_nProtocol;
  const ISystemClock& m_clock;
  uint16_t m_port;
  std::string m_replyProblem;
};
