#pragma once
// Bounded reads over received bytes, shared by every parser of outside input: binary
// protocols read big-endian fields, stored archives little-endian ones, text protocols and
// /proc files read lines. Every read checks the length first, and a failed read leaves the
// reader where it was, so a parser can try one form and fall back to another.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

// How Line treats the end of the bytes.
enum class ELineEnd {
  kLf,       // a line ends only at an LF: the bytes after the last LF stay unread
  kLfOrEnd,  // the end of the bytes also ends a line (a file's last line without its LF)
};

class CByteReader {
 public:
  // Reads all of `bytes`.
  explicit CByteReader(std::span<const uint8_t> bytes) : CByteReader(bytes, 0, bytes.size()) {}
  // Reads bytes[offset, end). A window that does not fit is clamped, never rejected: `end`
  // to the span's size, then `offset` to `end`; reads never leave the span.
  CByteReader(std::span<const uint8_t> bytes, size_t offset, size_t end)
      : m_bytes(bytes), m_end(std::min(end, bytes.size())), m_offset(std::min(offset, m_end)) {}

  // Position within Whole().
  size_t Offset() const { return m_offset; }
  size_t Remaining() const { return m_end - m_offset; }
  // The whole underlying span, window or not: DNS names point anywhere in the message.
  std::span<const uint8_t> Whole() const { return m_bytes; }

  bool U8(uint8_t& value) {
    uint32_t wide = 0;
    if (!Number(1, wide)) return false;
    value = static_cast<uint8_t>(wide);
    return true;
  }
  bool U16(uint16_t& value) {
    uint32_t wide = 0;
    if (!Number(2, wide)) return false;
    value = static_cast<uint16_t>(wide);
    return true;
  }
  bool U32(uint32_t& value) { return Number(4, value); }
  // A big-endian number of 1 to 4 octets; other widths fail.
  bool Number(size_t octets, uint32_t& value) {
    if (octets < 1 || octets > 4) return false;
    const auto bytes = Take(octets);
    if (!bytes) return false;
    value = 0;
    for (const uint8_t b : *bytes) value = value << 8 | b;
    return true;
  }

  // Little-endian fields, for formats written by little-endian machines (archives).
  bool U16Le(uint16_t& value) {
    uint32_t wide = 0;
    if (!NumberLe(2, wide)) return false;
    value = static_cast<uint16_t>(wide);
    return true;
  }
  bool U32Le(uint32_t& value) { return NumberLe(4, value); }
  // A little-endian number of 1 to 4 octets; other widths fail.
  bool NumberLe(size_t octets, uint32_t& value) {
    if (octets < 1 || octets > 4) return false;
    const auto bytes = Take(octets);
    if (!bytes) return false;
    value = 0;
    for (size_t i = octets; i-- > 0;) value = value << 8 | (*bytes)[i];
    return true;
  }

  bool Skip(size_t count) { return Take(count).has_value(); }
  // The next `count` bytes; nullopt when fewer are left.
  std::optional<std::span<const uint8_t>> Take(size_t count) {
    if (Remaining() < count) return std::nullopt;
    const auto taken = m_bytes.subspan(m_offset, count);
    m_offset += count;
    return taken;
  }
  // Everything left, taken out of the reader.
  std::span<const uint8_t> Rest() { return *Take(Remaining()); }

  // The next line without its LF and without a CR right before the LF; the LF is consumed.
  // `maxLength` bounds the returned text (the CR and LF not counted). nullopt, the reader
  // unchanged, when the line is longer, or when no LF follows and `atEnd` is kLf. With
  // kLfOrEnd the bytes left after the last LF are a line of their own (a CR at the very end
  // dropped as before an LF), and only an empty remainder is no line; a caller that stops
  // at nullopt tells a line too long from the end by Remaining().
  std::optional<std::string_view> Line(size_t maxLength, ELineEnd atEnd = ELineEnd::kLf) {
    // The LF may come after maxLength bytes of text and a CR.
    const size_t limit = maxLength > std::numeric_limits<size_t>::max() - 2
                             ? Remaining()
                             : std::min(Remaining(), maxLength + 2);
    const auto window = m_bytes.subspan(m_offset, limit);
    const auto lf = std::find(window.begin(), window.end(), uint8_t{'\n'});
    size_t consumed = 0;
    size_t length = 0;
    if (lf != window.end()) {
      length = static_cast<size_t>(lf - window.begin());
      consumed = length + 1;
    } else if (atEnd == ELineEnd::kLfOrEnd && limit == Remaining() && limit > 0) {
      length = limit;
      consumed = limit;
    } else {
      return std::nullopt;
    }
    if (length > 0 && window[length - 1] == '\r') --length;
    if (length > maxLength) return std::nullopt;
    const std::string_view line(reinterpret_cast<const char*>(window.data()), length);
    m_offset += consumed;
    return line;
  }

 private:
  std::span<const uint8_t> m_bytes;
  size_t m_end;
  size_t m_offset;
};
