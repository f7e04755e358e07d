#include "TextHelpers.h"

void ConvertLfToCrLf(std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  char previous = '\0';
  for (const char c : text) {
    if (c == '\n' && previous != '\r') out += '\r';
    out += c;
    previous = c;
  }
  text.swap(out);
}

std::string CrLfToLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string ListToText(const std::vector<std::string>& headers,
                       const std::deque<std::vector<std::string>>& rows) {
  std::string out;
  auto appendLine = [&out](const std::vector<std::string>& cells) {
    for (const auto& cell : cells) {
      out += cell;
      out += '\t';
    }
    out += "\r\n";
  };
  appendLine(headers);
  for (const auto& row : rows) appendLine(row);
  return out;
}

std::string CCrLfStream::Convert(std::string_view piece) {
  std::string out;
  out.reserve(piece.size() + piece.size() / 32);
  for (const char c : piece) {
    if (c == '\n' && !m_lastWasCr) out += '\r';
    out += c;
    m_lastWasCr = c == '\r';
  }
  return out;
}

std::string ShowControlCharacters(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto escape = [](std::string& out, const char* prefix, unsigned char code) {
    out += prefix;
    out += kHex[code >> 4];
    out += kHex[code & 0x0F];
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A CR that ends no line would return the cursor and let what follows overwrite the line.
    const bool lineEnd = byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (byte == '\t' || byte == '\n' || lineEnd) {
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7F) {
      escape(out, "\\x", byte);
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else if (const size_t length = Utf8SequenceLength(text.substr(i));
               length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      escape(out, "\\u00", static_cast<unsigned char>(text[++i]));  // a C1 control in UTF-8
    } else if (length > 0) {
      out.append(text.substr(i, length));
      i += length - 1;
    } else if (byte <= 0x9F) {
      escape(out, "\\x", byte);  // a C1 control as one byte, which 8-bit terminals obey
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t minimum = 0;
  uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    minimum = 0x80;
    code = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    minimum = 0x800;
    code = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    minimum = 0x10000;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3Fu);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}
