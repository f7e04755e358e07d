#include "DnsPresentation.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <span>
#include <string_view>

namespace {

using CBytes = std::span<const uint8_t>;

// dig breaks long base64 and hex fields into chunks of this many characters.
constexpr size_t kChunkWidth = 56;

std::string Chunked(const std::string& text) {
  std::string chunked;
  for (size_t at = 0; at < text.size(); at += kChunkWidth) {
    if (at > 0) chunked += ' ';
    chunked += text.substr(at, kChunkWidth);
  }
  return chunked;
}

std::string Hex(CBytes bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t octet : bytes) {
    text += kDigits[octet >> 4];
    text += kDigits[octet & 0x0F];
  }
  return text;
}

// Bits taken `width` at a time, most significant first, each a character of `alphabet`;
// the last group is padded with zero bits.
std::string BitGroups(CBytes bytes, unsigned width, std::string_view alphabet) {
  std::string text;
  uint32_t bits = 0;
  unsigned count = 0;
  for (const uint8_t octet : bytes) {
    bits = (bits << 8) | octet;
    count += 8;
    while (count >= width) {
      count -= width;
      text += alphabet[(bits >> count) & ((1u << width) - 1)];
    }
  }
  if (count > 0) text += alphabet[(bits << (width - count)) & ((1u << width) - 1)];
  return text;
}

std::string Base64(CBytes bytes) {
  std::string text =
      BitGroups(bytes, 6, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  while (text.size() % 4 != 0) text += '=';
  return text;
}

// NSEC3's hashed names: base32 with the extended hex alphabet, unpadded.
std::string Base32Hex(CBytes bytes) {
  return BitGroups(bytes, 5, "0123456789ABCDEFGHIJKLMNOPQRSTUV");
}

// A byte of a quoted field: '"' and '\' escaped, anything unprintable as \DDD.
void AppendEscaped(std::string& text, uint8_t octet, std::string_view alsoEscaped = {}) {
  if (octet < 0x20 || octet >= 0x7F) {
    std::array<char, 5> digits{};
    std::snprintf(digits.data(), digits.size(), "\\%03u", octet);
    text += digits.data();
    return;
  }
  const char c = static_cast<char>(octet);
  if (c == '"' || c == '\\' || alsoEscaped.find(c) != std::string_view::npos) text += '\\';
  text += c;
}

std::string Quoted(CBytes bytes) {
  std::string text = "\"";
  for (const uint8_t octet : bytes) AppendEscaped(text, octet);
  return text + '"';
}

// dn_expand's text as an absolute name.
std::string Absolute(const std::string& name) {
  return name.empty() || name == "." ? std::string(".") : name + '.';
}

std::string Ipv6Text(CBytes sixteen) {
  in6_addr address{};
  std::copy(sixteen.begin(), sixteen.end(), address.s6_addr);
  std::array<char, INET6_ADDRSTRLEN> text{};
  inet_ntop(AF_INET6, &address, text.data(), text.size());
  return text.data();
}

std::string Ipv4Text(CBytes four) {
  return std::to_string(four[0]) + '.' + std::to_string(four[1]) + '.' + std::to_string(four[2]) +
         '.' + std::to_string(four[3]);
}

// RRSIG's times, YYYYMMDDHHMMSS in UTC.
std::string SignatureTime(uint32_t seconds) {
  const time_t value = seconds;
  tm utc{};
  gmtime_r(&value, &utc);
  std::array<char, 16> text{};
  std::strftime(text.data(), text.size(), "%Y%m%d%H%M%S", &utc);
  return text.data();
}

std::string SvcParamKey(uint32_t key) {
  static constexpr const char* kKeys[] = {"mandatory", "alpn", "no-default-alpn", "port",
                                          "ipv4hint",  "ech",  "ipv6hint",        "dohpath"};
  return key < std::size(kKeys) ? kKeys[key] : "key" + std::to_string(key);
}

// Reads the fields of one record's data in order, each appended to the text after a space.
// The first field that cannot be read fails the whole text.
class CFieldReader {
 public:
  explicit CFieldReader(CByteReader reader) : m_reader(reader) {}

  CFieldReader& Number(size_t octets) {
    uint32_t value = 0;
    return Then(m_reader.Number(octets, value), [&] { return std::to_string(value); });
  }
  CFieldReader& Type() {
    uint32_t type = 0;
    return Then(m_reader.Number(2, type), [&] { return TypeMnemonic(type); });
  }
  CFieldReader& Time() {
    uint32_t seconds = 0;
    return Then(m_reader.Number(4, seconds), [&] { return SignatureTime(seconds); });
  }
  CFieldReader& Name() {
    std::string name;
    return Then(m_ok && ReadDnsName(m_reader, name), [&] { return Absolute(name); });
  }
  CFieldReader& Ipv4() {
    const auto bytes = m_ok ? m_reader.Take(4) : std::nullopt;
    return Then(bytes.has_value(), [&] { return Ipv4Text(*bytes); });
  }
  CFieldReader& Ipv6() {
    const auto bytes = m_ok ? m_reader.Take(16) : std::nullopt;
    return Then(bytes.has_value(), [&] { return Ipv6Text(*bytes); });
  }
  // A character-string, quoted.
  CFieldReader& String() {
    const auto bytes = LengthPrefixed();
    return Then(bytes.has_value(), [&] { return Quoted(*bytes); });
  }
  // Character-strings to the end of the data (TXT: at least one).
  CFieldReader& Strings() {
    do {
      String();
    } while (m_ok && m_reader.Remaining() > 0);
    return *this;
  }
  CFieldReader& HexRest() {
    return Then(m_ok, [&] { return Chunked(Hex(m_reader.Rest())); });
  }
  CFieldReader& Base64Rest() {
    return Then(m_ok, [&] { return Chunked(Base64(m_reader.Rest())); });
  }
  // A length octet and that many bytes in hex; "-" for none (NSEC3's salt).
  CFieldReader& HexOrDash() {
    const auto bytes = LengthPrefixed();
    return Then(bytes.has_value(), [&] { return bytes->empty() ? "-" : Hex(*bytes); });
  }
  CFieldReader& Base32HexHash() {
    const auto bytes = LengthPrefixed();
    return Then(bytes.has_value() && !bytes->empty(), [&] { return Base32Hex(*bytes); });
  }
  // NSEC's and NSEC3's windows of type bits: the types present, in order.
  CFieldReader& TypeBitmaps() {
    while (m_ok && m_reader.Remaining() > 0) {
      uint8_t window = 0;
      const auto bits = LengthPrefixed(&window);
      if (!bits || bits->empty() || bits->size() > 32) return Fail();
      for (size_t i = 0; i < bits->size(); ++i) {
        for (unsigned bit = 0; bit < 8; ++bit) {
          if ((*bits)[i] & (0x80u >> bit))
            Add(TypeMnemonic(static_cast<uint32_t>(window * 256u + i * 8 + bit)));
        }
      }
    }
    return *this;
  }
  // CAA: the tag as it is, the value quoted.
  CFieldReader& CaaTagAndValue() {
    const auto tag = LengthPrefixed();
    if (!tag || tag->empty()) return Fail();
    Add(std::string(tag->begin(), tag->end()));
    return Then(m_ok, [&] { return Quoted(m_reader.Rest()); });
  }
  // SVCB and HTTPS: key=value pairs to the end.
  CFieldReader& SvcParams() {
    while (m_ok && m_reader.Remaining() > 0) {
      uint32_t key = 0, length = 0;
      const auto value = m_reader.Number(2, key) && m_reader.Number(2, length)
                             ? m_reader.Take(length)
                             : std::nullopt;
      if (!value) return Fail();
      const std::optional<std::string> text = SvcParamValue(key, *value);
      if (!text) return Fail();
      Add(SvcParamKey(key) + (text->empty() ? std::string() : "=" + *text));
    }
    return *this;
  }

  std::optional<std::string> Text() const {
    if (!m_ok || m_reader.Remaining() != 0) return std::nullopt;
    return m_text;
  }
  // Appends a field of its own making.
  void Add(const std::string& field) {
    if (!m_text.empty()) m_text += ' ';
    m_text += field;
  }

 private:
  template <class TMake>
  CFieldReader& Then(bool read, TMake make) {
    if (!m_ok || !read) return Fail();
    Add(make());
    return *this;
  }
  CFieldReader& Fail() {
    m_ok = false;
    return *this;
  }
  std::optional<CBytes> LengthPrefixed(uint8_t* before = nullptr) {
    uint8_t prefix = 0, length = 0;
    if (!m_ok) return std::nullopt;
    CByteReader attempt = m_reader;
    if (before != nullptr && !attempt.U8(prefix)) return std::nullopt;
    const auto bytes = attempt.U8(length) ? attempt.Take(length) : std::nullopt;
    if (!bytes) return std::nullopt;
    if (before != nullptr) *before = prefix;
    m_reader = attempt;
    return bytes;
  }

  static std::optional<std::string> SvcParamValue(uint32_t key, CBytes value) {
    CByteReader reader(value);
    std::string text;
    const auto list = [&](size_t size, auto format) -> std::optional<std::string> {
      if (value.empty() || value.size() % size != 0) return std::nullopt;
      for (size_t at = 0; at < value.size(); at += size) {
        text += (at > 0 ? "," : "") + format(value.subspan(at, size));
      }
      return text;
    };
    switch (key) {
      case 0:  // mandatory: keys
        return list(2, [](CBytes k) { return SvcParamKey(uint32_t{k[0]} << 8 | k[1]); });
      case 1: {  // alpn: character-strings, a comma inside one escaped
        text = "\"";
        while (reader.Remaining() > 0) {
          uint8_t length = 0;
          const auto id = reader.U8(length) ? reader.Take(length) : std::nullopt;
          if (!id || id->empty()) return std::nullopt;
          if (text.size() > 1) text += ',';
          for (const uint8_t octet : *id) AppendEscaped(text, octet, ",");
        }
        return text + '"';
      }
      case 2:  // no-default-alpn: no value
        return value.empty() ? std::optional<std::string>("") : std::nullopt;
      case 3:  // port
        return value.size() == 2 ? std::optional(std::to_string(uint32_t{value[0]} << 8 | value[1]))
                                 : std::nullopt;
      case 4:
        return list(4, Ipv4Text);
      case 5:  // ech: base64
        return Base64(value);
      case 6:
        return list(16, Ipv6Text);
      default:
        return value.empty() ? std::string() : Quoted(value);
    }
  }

  CByteReader m_reader;
  std::string m_text;
  bool m_ok = true;
};

}  // namespace

std::string TypeMnemonic(uint32_t type) {
  const std::string name = TypeName(type);
  return name == "UNKNOWN" ? "TYPE" + std::to_string(type) : name;
}

std::string GenericRecordData(const CDnsMessage& message, const CDnsRecordView& record) {
  std::optional<CByteReader> reader = message.RdataOf(record);
  if (!reader) return "\\# 0";
  const CBytes data = reader->Rest();
  return "\\# " + std::to_string(data.size()) + (data.empty() ? "" : " " + Chunked(Hex(data)));
}

std::optional<std::string> PresentRecordData(const CDnsMessage& message,
                                             const CDnsRecordView& record) {
  const std::optional<CByteReader> reader = message.RdataOf(record);
  if (!reader) return std::nullopt;
  CFieldReader fields(*reader);
  switch (record.type) {
    case 1:
      fields.Ipv4();
      break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 12:
      fields.Name();
      break;
    case 6:
      fields.Name().Name().Number(4).Number(4).Number(4).Number(4).Number(4);
      break;
    case 11: {  // WKS: address, protocol, then the port of every bit set
      CByteReader data = *reader;
      const auto head = data.Take(5);
      if (!head) return std::nullopt;
      std::string text = Ipv4Text(head->first(4)) + ' ' + std::to_string((*head)[4]);
      const CBytes map = data.Rest();
      for (size_t i = 0; i < map.size(); ++i) {
        for (unsigned bit = 0; bit < 8; ++bit) {
          if (map[i] & (0x80u >> bit)) text += ' ' + std::to_string(i * 8 + bit);
        }
      }
      return text;
    }
    case 13:
      fields.String().String();
      break;
    case 14:
      fields.Name().Name();
      break;
    case 15:
      fields.Number(2).Name();
      break;
    case 16:
      fields.Strings();
      break;
    case 28:
      fields.Ipv6();
      break;
    case 33:
      fields.Number(2).Number(2).Number(2).Name();
      break;
    case 35:
      fields.Number(2).Number(2).String().String().String().Name();
      break;
    case kTypeOpt: {
      // A pseudo-record, shown as dig's EDNS line: its class is the payload size, its TTL
      // the extended RCODE, the version and the flags. Its options must be well formed.
      CByteReader options = *reader;
      while (options.Remaining() > 0) {
        uint32_t code = 0, length = 0;
        if (!options.Number(2, code) || !options.Number(2, length) || !options.Skip(length)) {
          return std::nullopt;
        }
      }
      return "version: " + std::to_string(record.ttl >> 16 & 0xFF) +
             ", flags:" + ((record.ttl & 0x8000) ? " do" : "") +
             "; udp: " + std::to_string(record.cls);
    }
    case 43:
    case 52:  // DS: key tag, algorithm, digest type; TLSA: usage, selector, matching type
      (record.type == 43 ? fields.Number(2) : fields.Number(1)).Number(1).Number(1).HexRest();
      break;
    case 44:
      fields.Number(1).Number(1).HexRest();
      break;
    case 46:
      fields.Type().Number(1).Number(1).Number(4).Time().Time().Number(2).Name().Base64Rest();
      break;
    case 47:
      fields.Name().TypeBitmaps();
      break;
    case 48:
      fields.Number(2).Number(1).Number(1).Base64Rest();
      break;
    case 50:
      fields.Number(1).Number(1).Number(2).HexOrDash().Base32HexHash().TypeBitmaps();
      break;
    case 51:
      fields.Number(1).Number(1).Number(2).HexOrDash();
      break;
    case 64:
    case 65:
      fields.Number(2).Name().SvcParams();
      break;
    case 257:
      fields.Number(1).CaaTagAndValue();
      break;
    default:
      return GenericRecordData(message, record);
  }
  return fields.Text();
}
