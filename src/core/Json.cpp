#include "Json.h"

#include "TextHelpers.h"

#include <cstdint>


std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  while (!text.empty()) {
    const char c = text.front();
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      text.remove_prefix(1);
      continue;
    }
    if (length == 2 && c == '\xC2' && static_cast<uint8_t>(text[1]) <= 0x9F) {
      // A C1 control (U+0080 to U+009F): escaped like the C0 ones, so no reader obeys it.
      const auto code = static_cast<uint8_t>(text[1]);
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 0x0F];
    } else if (length > 1) {
      out.append(text.substr(0, length));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
      const auto code = static_cast<uint8_t>(c);
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 0x0F];
    } else {
      out += c;
    }
    text.remove_prefix(length);
  }
  return out + "\"";
}
