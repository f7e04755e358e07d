#include "TimeClient.h"

#include <cerrno>
#include <ctime>
#include <vector>

#include "core/ByteReader.h"
#include "core/StringTable.h"

int64_t CSystemClock::NowMicroseconds() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int CSystemClock::Set(int64_t seconds1970, uint16_t milliseconds) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(seconds1970);
  when.tv_nsec = static_cast<long>(milliseconds) * 1000000;
  return clock_settime(CLOCK_REALTIME, &when) == 0 ? 0 : errno;
}

uint32_t Seconds1970(uint32_t seconds1900) {
  // 2085978496 is 2^32 - 2208988800: unsigned arithmetic wraps as the offset requires.
  return seconds1900 + 2085978496u;
}

uint16_t FractionToMilliseconds(uint32_t fraction) {
  return static_cast<uint16_t>((uint64_t{fraction} * 1000) >> 32);
}

int64_t NtpToMicroseconds(uint32_t seconds1900, uint32_t fraction) {
  return int64_t{Seconds1970(seconds1900)} * 1000000 +
         static_cast<int64_t>((uint64_t{fraction} * 1000000) >> 32);
}

std::string SntpRequest() {
  std::string request(kSntpPacketSize, '\0');
  request[0] = 0x0B;  // leap indicator 0, version 1, mode 3 (client)
  return request;
}

std::optional<CSntpReply> ParseSntpReply(std::span<const uint8_t> bytes) {
  CByteReader reader(bytes);
  CSntpReply reply;
  uint8_t first = 0;
  if (reader.Remaining() < kSntpPacketSize || !reader.U8(first) || !reader.U8(reply.stratum) ||
      !reader.Skip(30) ||  // poll, precision, root delay and dispersion, id, reference time
      !reader.U32(reply.receive.seconds) || !reader.U32(reply.receive.fraction) ||
      !reader.U32(reply.transmit.seconds) || !reader.U32(reply.transmit.fraction)) {
    return std::nullopt;
  }
  reply.leap = static_cast<uint8_t>(first >> 6);
  reply.version = static_cast<uint8_t>((first >> 3) & 7);
  reply.mode = static_cast<uint8_t>(first & 7);
  return reply;
}

std::string SntpReplyProblem(const CSntpReply& reply) {
  const auto say = [](const char* key, unsigned value) {
    return FormatMessageText(UiText(key), std::vector<std::string>{std::to_string(value)});
  };
  if (reply.mode != 4 && reply.mode != 5) return say("sntp.mode", reply.mode);
  if (reply.version < 1 || reply.version > 4) return say("sntp.version", reply.version);
  if (reply.stratum == 0) return UiText("sntp.kiss");
  if (reply.stratum >= 16) return say("sntp.stratum", reply.stratum);
  if (reply.leap == 3) return UiText("sntp.leap");
  if (reply.transmit.seconds == 0 && reply.transmit.fraction == 0) return UiText("sntp.noTransmit");
  return {};
}

std::optional<uint32_t> ParseTimeReply(std::span<const uint8_t> bytes) {
  CByteReader reader(bytes);
  uint32_t seconds = 0;
  if (!reader.U32(seconds)) return std::nullopt;
  return seconds;
}

COffsetDelay OffsetAndDelay(const CServerTime& time) {
  const double t1 = static_cast<double>(time.t1), t2 = static_cast<double>(time.t2);
  const double t3 = static_cast<double>(time.t3), t4 = static_cast<double>(time.t4);
  return {((t2 - t1) + (t3 - t4)) / 2 / 1000, ((t4 - t1) - (t3 - t2)) / 1000};
}

std::string SntpExchangeProblem(const CServerTime& time) {
  if (time.t3 < time.t2) return UiText("sntp.order");
  // The timestamps are cut to microseconds on both sides: allow that much.
  constexpr int64_t kStampResolutionUs = 2;
  const int64_t delayUs = (time.t4 - time.t1) - (time.t3 - time.t2);
  if (delayUs < -kStampResolutionUs) {
    return FormatMessageText(UiText("sntp.delay"),
                             std::vector<std::string>{std::to_string(delayUs / 1000)});
  }
  return {};
}

CTimeSocket::CTimeSocket(const CStopSignal& stop, ETimeProtocol protocol, const ISystemClock& clock,
                         uint16_t port)
    : CToolSocket(stop), m_nProtocol(protocol), m_clock(clock), m_port(port) {}

EStatus CTimeSocket::Ended() const {
  return LastError() == ECANCELED ? EStatus::kStopped : EStatus::kFailed;
}

EStatus CTimeSocket::GetTime(const std::string& server, CServerTime& time,
                             const CDeadline& deadline) {
  const bool sntp = m_nProtocol == ETimeProtocol::kSntp;
  const bool stream = m_nProtocol == ETimeProtocol::kTimeTcp;
  const uint16_t port = m_port != 0 ? m_port : (sntp ? kSntpPort : kTimePort);
  if (!Create(stream ? SOCK_STREAM : SOCK_DGRAM) || !Connect(server, port, deadline)) {
    return Ended();
  }

  // Room for a longer datagram than the protocol's, so one that is too long is not taken for
  // one of the right size; only its first bytes are read.
  uint8_t reply[512];
  size_t length = 0;
  if (stream) {
    // The server speaks first and closes; the four bytes may come in pieces.
    while (length < kTimeReplySize) {
      const ssize_t received = Receive(reply + length, kTimeReplySize - length, deadline);
      if (received < 0) return Ended();
      if (received == 0) return EStatus::kFailed;  // closed before four bytes
      length += static_cast<size_t>(received);
    }
  } else {
    const int64_t sent = m_clock.NowMicroseconds();
    if (!Send(sntp ? SntpRequest() : std::string(), deadline)) return Ended();
    const ssize_t received = Receive(reply, sizeof reply, deadline);
    if (received < 0) return Ended();
    length = static_cast<size_t>(received);
    time.t1 = sent;
    time.t4 = m_clock.NowMicroseconds();
  }

  const std::span<const uint8_t> bytes(reply, length);
  if (sntp) {
    const std::optional<CSntpReply> parsed = ParseSntpReply(bytes);
    if (!parsed) return EStatus::kFailed;
    m_replyProblem = SntpReplyProblem(*parsed);
    if (!m_replyProblem.empty()) return EStatus::kFailed;
    time.seconds1970 = Seconds1970(parsed->transmit.seconds);
    time.milliseconds = FractionToMilliseconds(parsed->transmit.fraction);
    time.hasMilliseconds = true;
    // A server that leaves the receive timestamp empty gives no offset.
    time.hasExchange = parsed->receive.seconds != 0 || parsed->receive.fraction != 0;
    time.t2 = NtpToMicroseconds(parsed->receive.seconds, parsed->receive.fraction);
    time.t3 = NtpToMicroseconds(parsed->transmit.seconds, parsed->transmit.fraction);
    if (time.hasExchange) m_replyProblem = SntpExchangeProblem(time);
    return m_replyProblem.empty() ? EStatus::kOk : EStatus::kFailed;
  }
  const std::optional<uint32_t> seconds1900 = ParseTimeReply(bytes);
  if (!seconds1900) return EStatus::kFailed;
  time.seconds1970 = Seconds1970(*seconds1900);
  time.milliseconds = 0;
  time.hasMilliseconds = false;
  time.hasExchange = false;
  return EStatus::kOk;
}
