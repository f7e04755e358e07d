#pragma once
// The echo terminal's pieces that need no window: what a typed key sends, how received bytes
// are shown (text or hex dump), the input check and the report. The page and the command
// line share them, so both send and show the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

// The echo service's port, used while "Echo" is chosen.
inline constexpr uint16_t kEchoPort = 7;
// The most a send gathers (a line in "send on Enter"), and the most one read takes.
inline constexpr size_t kEchoBufferSize = 512;

// One read as a hex dump: a line per 16 bytes, "%06x" offset within the read, the bytes as
// " %02x" (three blanks for a missing one, three more after the eighth), three blanks, the
// bytes themselves (a NUL adds nothing), CR LF.
std::string FormatHexDump(std::string_view bytes);

// Received text with every line end (CR LF, a lone CR, a lone LF) as CR LF, over text that
// arrives in pieces: the Enter key sends a lone CR, and its echo must end a line wherever it
// is shown. Other bytes, NULs too, pass unchanged.
class CEchoLineEnds {
 public:
  std::string Convert(std::string_view piece);

 private:
  bool m_afterCr = false;  // the last piece ended in a CR: an LF that follows is its pair
};

// How typed characters become sends.
//   send on Enter: characters gather in a 512-byte line, sent in one piece at Enter or when
//   full; every character: each key is sent at once.
//   Enter is the key's own code, 13; with CR LF it is 13 10.
class CEchoTyping {
 public:
  CEchoTyping(bool sendOnEnter, bool enterCrLf);

  // Byte `ch` typed `repeat` times (at most 512 are taken); the sends it makes, in order.
  std::vector<std::string> Type(char ch, unsigned repeat = 1);
  // What a line gathered so far, not yet sent.
  const std::string& Pending() const { return m_line; }

 private:
  bool m_sendOnEnter;
  bool m_enterCrLf;
  std::string m_line;
};

// The port a session connects to: 7 with "Echo", else the port field.
uint32_t EchoTargetPort(bool useEcho, uint32_t port);

// Normalises the host; 103 "원격 호스트 주소를 입력해야 합니다." (nothing typed), 106 (not a
// host), both naming "HOST"; 109 "포트 번호를 지정해야 합니다." naming "Port" for a port
// below 1 (or above 65535) when the port field counts.
CResult CheckEchoInput(std::string& host, bool useEcho, uint32_t port);

// The report: the caption, the host line, "전송:" with what was sent (typed), "수신됨:" with
// what came. `sent` and `received` are taken as they are (CR LF line ends).
std::string FormatEchoReport(const std::string& host, const std::string& sent,
                             const std::string& received);
