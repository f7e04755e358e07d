#include "EchoTerminal.h"

#include <algorithm>
#include <utility>

#include "core/HostInput.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"

namespace {

constexpr size_t kHexLineBytes = 16;
constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& text, unsigned value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    text += kHexDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string FormatHexDump(std::string_view bytes) {
  std::string dump;
  for (size_t offset = 0; offset < bytes.size(); offset += kHexLineBytes) {
    const std::string_view block = bytes.substr(offset, kHexLineBytes);
    AppendHex(dump, static_cast<unsigned>(offset), 6);
    dump += ' ';
    AppendHex(dump, static_cast<unsigned char>(block[0]), 2);
    for (size_t position = 1; position < kHexLineBytes; ++position) {
      if (position < block.size()) {
        dump += ' ';
        AppendHex(dump, static_cast<unsigned char>(block[position]), 2);
      } else {
        dump += "   ";
      }
      if (position == 7) dump += "   ";
    }
    dump += "   ";
    for (const char byte : block) {
      if (byte != '\0') dump += byte;
    }
    dump += "\r\n";
  }
  return dump;
}

std::string CEchoLineEnds::Convert(std::string_view piece) {
  std::string text;
  text.reserve(piece.size() + piece.size() / 8);
  for (const char byte : piece) {
    if (byte == '\n') {
      if (!m_afterCr) text += "\r\n";
      m_afterCr = false;
    } else if (byte == '\r') {
      text += "\r\n";
      m_afterCr = true;
    } else {
      text += byte;
      m_afterCr = false;
    }
  }
  return text;
}

CEchoTyping::CEchoTyping(bool sendOnEnter, bool enterCrLf)
    : m_sendOnEnter(sendOnEnter), m_enterCrLf(enterCrLf) {}

std::vector<std::string> CEchoTyping::Type(char ch, unsigned repeat) {
  repeat = std::min<unsigned>(repeat, kEchoBufferSize);
  const bool crLf = ch == '\r' && m_enterCrLf;
  std::vector<std::string> sends;
  if (!m_sendOnEnter) {
    std::string keys;
    for (unsigned i = 0; i < repeat; ++i) keys += crLf ? std::string("\r\n") : std::string(1, ch);
    keys.resize(std::min(keys.size(), kEchoBufferSize));
    if (!keys.empty()) sends.push_back(std::move(keys));
    return sends;
  }
  for (unsigned i = 0; i < repeat; ++i) {
    for (const char byte : crLf ? std::string_view("\r\n") : std::string_view(&ch, 1)) {
      m_line += byte;
      // A full line goes at once; the rest of the keys start the next, so nothing is lost.
      if (m_line.size() == kEchoBufferSize) sends.push_back(std::exchange(m_line, {}));
    }
  }
  if (ch == '\r' && !m_line.empty()) sends.push_back(std::exchange(m_line, {}));
  return sends;
}

uint32_t EchoTargetPort(bool useEcho, uint32_t port) { return useEcho ? kEchoPort : port; }

CResult CheckEchoInput(std::string& host, bool useEcho, uint32_t port) {
  if (TrimBlanks(host).empty()) {
    host.clear();
    return CResult::Failed(ids::kHostMissing, "HOST");
  }
  if (!NormalizeHostInput(host)) return CResult::Failed(ids::kHostInvalid, "HOST");
  if (host.empty()) return CResult::Failed(ids::kHostMissing, "HOST");
  const uint32_t target = EchoTargetPort(useEcho, port);
  if (target < 1 || target > 65535) return CResult::Failed(ids::kPortMissing, "Port");
  return CResult::Ok();
}

std::string FormatEchoReport(const std::string& host, const std::string& sent,
                             const std::string& received) {
  return LoadString(ids::kCaptionEcho) + "\r\n" + UiText("5015.1066") + " " + host + "\r\n\r\n" +
         UiText("5015.1094") + "\r\n" + sent + "\r\n\r\n" + UiText("5015.1095") + "\r\n" + received;
}
