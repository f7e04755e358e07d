#include "DnsMessage.h"

#include <resolv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "core/StringTable.h"

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kNameTextSize = 256;  // dn_expand's text buffer: 255 characters and a zero

// String-table entries of the report and the record data.
constexpr unsigned kHeaderHeading = 2000;
constexpr unsigned kQuestionHeading = 2001;
constexpr unsigned kHeaderFields = 2005;
constexpr unsigned kNotHeld = 2006;
constexpr unsigned kQuestionLine = 2007;
constexpr unsigned kRecordLine = 2008;
constexpr unsigned kUnknownData = 2510;
constexpr unsigned kHinfoPrefix = 2601;
constexpr unsigned kAddressData = 2603;
constexpr unsigned kSoaData = 2607;
constexpr unsigned kNullData = 2610;
constexpr unsigned kWksData = 2611;
constexpr unsigned kMxData = 2613;
constexpr unsigned kEmpty = 2614;
constexpr unsigned kMinfoData = 2615;
constexpr unsigned kYes = 2616;
constexpr unsigned kNo = 2617;

struct CSectionHeading {
  EDnsSection section;
  unsigned heading;
};
constexpr CSectionHeading kRecordSections[] = {
    {kAnswerSection, 2002}, {kAuthoritySection, 2003}, {kAdditionalSection, 2004}};

// The message formatter's "%d": a 32-bit value shown signed.
std::string Decimal(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

std::array<uint8_t, 4> Octets(in_addr address) {
  std::array<uint8_t, 4> octets{};
  std::memcpy(octets.data(), &address.s_addr, octets.size());
  return octets;
}

std::string DottedQuad(std::span<const uint8_t, 4> octets) {
  return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' +
         std::to_string(octets[2]) + '.' + std::to_string(octets[3]);
}

// Bytes as text, ending at the first zero byte.
std::string TextUpToZero(std::span<const uint8_t> bytes) {
  const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), zero);
}

// Reads big-endian fields, names and character-strings from message[offset, end), where
// offset <= end <= the message's size. Every read checks the length first. Names are expanded
// against the whole message, since compression pointers may point anywhere in it, but their wire
// form must lie before `end`.
class CWireReader {
 public:
  CWireReader(std::span<const uint8_t> message, size_t offset, size_t end)
      : m_message(message), m_offset(offset), m_end(end) {}

  size_t Offset() const { return m_offset; }

  bool Number(size_t octets, uint32_t& value) {
    const auto bytes = Take(octets);
    if (!bytes) return false;
    value = 0;
    for (const uint8_t b : *bytes) value = value << 8 | b;
    return true;
  }
  bool Skip(size_t count) { return Take(count).has_value(); }
  std::optional<std::span<const uint8_t>> Take(size_t count) {
    if (m_end - m_offset < count) return std::nullopt;
    const auto taken = m_message.subspan(m_offset, count);
    m_offset += count;
    return taken;
  }
  std::span<const uint8_t> Rest() {
    const auto rest = m_message.subspan(m_offset, m_end - m_offset);
    m_offset = m_end;
    return rest;
  }

  // Walks labels to the zero label or to a compression pointer, which ends the name. The
  // pointer is never followed, so a pointer loop cannot make this loop.
  bool SkipName() {
    for (;;) {
      uint32_t length = 0;
      if (!Number(1, length)) return false;
      if ((length & 0xC0) == 0xC0) return Skip(1);
      if ((length & 0xC0) != 0) return false;  // 01 and 10: no such label types
      if (length == 0) return true;
      if (!Skip(length)) return false;
    }
  }
  // dn_expand rejects pointers outside the message, loops and reserved label types.
  bool Name(std::string& text) {
    if (m_offset >= m_end) return false;  // not even a length octet
    std::array<char, kNameTextSize> buffer{};
    const uint8_t* message = m_message.data();
    const int used = dn_expand(message, message + m_message.size(), message + m_offset,
                               buffer.data(), static_cast<int>(buffer.size()));
    if (used < 0 || static_cast<size_t>(used) > m_end - m_offset) return false;
    text = buffer.data();
    m_offset += static_cast<size_t>(used);
    return true;
  }
  // A length octet (0-255) and that many bytes.
  bool CharacterString(std::string& text) {
    uint32_t length = 0;
    if (!Number(1, length)) return false;
    const auto bytes = Take(length);
    if (!bytes) return false;
    text = TextUpToZero(*bytes);
    return true;
  }

 private:
  std::span<const uint8_t> m_message;
  size_t m_offset;
  size_t m_end;
};

// Skips `count` entries (questions: name and 4 bytes; records: name, 10 fixed bytes and the
// data). Each entry takes at least 5 bytes, so a count of 65535 ends at the message's end.
bool SkipEntries(CWireReader& reader, bool questions, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t rdLength = 0;
    const bool skipped = questions ? reader.SkipName() && reader.Skip(4)
                                   : reader.SkipName() && reader.Skip(8) &&
                                         reader.Number(2, rdLength) && reader.Skip(rdLength);
    if (!skipped) return false;
  }
  return true;
}

// A reader over the record's data; nullopt when nothing is held or the data does not lie
// inside the message (the view may come from anywhere).
std::optional<CWireReader> RdataReader(const CDnsMessage& message, const CDnsRecordView& record) {
  const auto& bytes = message.Bytes();
  if (!message.IsHeld() || record.rdata > bytes.size() ||
      record.rdLength > bytes.size() - record.rdata) {
    return std::nullopt;
  }
  return CWireReader(bytes, record.rdata, record.rdata + record.rdLength);
}

// String-table entry of the types whose data is one domain name.
unsigned OneNameText(uint32_t type) {
  switch (type) {
    case 2:
      return 2604;  // NS
    case 3:
      return 2605;  // MD
    case 4:
      return 2606;  // MF
    case 5:
      return 2600;  // CNAME
    case 7:
      return 2602;  // MB
    case 8:
      return 2608;  // MG
    case 9:
      return 2609;  // MR
    case 12:
      return 2612;  // PTR
    default:
      return 0;
  }
}

}  // namespace

std::vector<uint8_t> BuildQuery(std::string_view name, uint16_t type, bool recursion,
                                size_t capacity) {
  // dn_comp stops at a zero byte, which would turn "a\0b" into "a".
  if (capacity <= 16 || name.find('\0') != std::string_view::npos) return {};
  const std::string text(name);
  std::array<uint8_t, NS_MAXCDNAME> wire{};
  // No compression pointers (dnptrs null): the question is the message's first name.
  const int length =
      dn_comp(text.c_str(), wire.data(), static_cast<int>(std::min(wire.size(), capacity - 16)),
              nullptr, nullptr);
  if (length < 0) return {};
  std::vector<uint8_t> query(kHeaderSize);
  query[1] = 1;                        // ID 1
  query[2] = recursion ? 0x01 : 0x00;  // QR 0, OPCODE 0, AA 0, TC 0, RD
  query[5] = 1;                        // QDCOUNT 1
  query.insert(query.end(), wire.begin(), wire.begin() + length);
  query.insert(query.end(), {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0x00,
                             0x01});  // QTYPE, QCLASS IN
  return query;
}

std::string ReverseName(in_addr address) {
  auto octets = Octets(address);
  std::reverse(octets.begin(), octets.end());
  return DottedQuad(octets) + ".IN-ADDR.ARPA.";
}

std::string TypeName(uint32_t type) {
  static constexpr const char* kNames[] = {"A",     "NS",    "MD", "MF",   "CNAME", "SOA",
                                           "MB",    "MG",    "MR", "NULL", "WKS",   "PTR",
                                           "HINFO", "MINFO", "MX", "TXT"};
  if (type >= 1 && type <= 16) return kNames[type - 1];
  switch (type) {
    case 252:
      return "AXFR";
    case 253:
      return "MAILB";
    case 254:
      return "MAILA";
    case 255:
      return "ALL";
    default:
      return "UNKNOWN";
  }
}

CDnsMessage::CDnsMessage(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {
  if (m_bytes.size() > kDnsMessageCapacity) m_bytes.resize(kDnsMessageCapacity);
}

uint32_t CDnsMessage::Count(EDnsSection section) const {
  if (!IsHeld() || section < kQuestionSection || section > kAdditionalSection) return 0;
  const size_t at = 4 + 2 * static_cast<size_t>(section - kQuestionSection);
  return uint32_t{m_bytes[at]} << 8 | m_bytes[at + 1];
}

int CDnsMessage::ReadRecord(EDnsSection section, uint32_t index, CDnsRecordView& view) const {
  // Count is 0 when nothing is held or there is no such section. Past the count the walk
  // would reach the next section's entries.
  if (index >= Count(section)) return 0;
  CWireReader reader(m_bytes, kHeaderSize, m_bytes.size());
  for (int s = kQuestionSection; s < section; ++s) {
    if (!SkipEntries(reader, s == kQuestionSection, Count(static_cast<EDnsSection>(s)))) {
      return 0;
    }
  }
  const bool question = section == kQuestionSection;
  if (!SkipEntries(reader, question, index)) return 0;

  CDnsRecordView read;
  if (!reader.Name(read.name)) return 0;
  if (read.name.starts_with('.')) read.name.clear();  // the root, "." from some dn_expand
  if (!reader.Number(2, read.type) || !reader.Number(2, read.cls)) return 0;
  if (!question && (!reader.Number(4, read.ttl) || !reader.Number(2, read.rdLength))) return 0;
  read.rdata = reader.Offset();
  if (!reader.Skip(read.rdLength)) return 0;  // a record's data must lie inside the message
  view = std::move(read);
  return 1;
}

int CDnsMessage::ReadName(const CDnsRecordView& record, std::string& name) const {
  auto reader = RdataReader(*this, record);
  return reader && reader->Name(name) ? 1 : 0;
}

int CDnsMessage::ReadAddress(const CDnsRecordView& record, in_addr& address) const {
  auto reader = RdataReader(*this, record);
  const auto octets = reader ? reader->Take(4) : std::nullopt;
  if (!octets) return 0;
  std::memcpy(&address.s_addr, octets->data(), octets->size());
  return 1;
}

int CDnsMessage::ReadMx(const CDnsRecordView& record, uint32_t& preference,
                        std::string& exchange) const {
  auto reader = RdataReader(*this, record);
  return reader && reader->Number(2, preference) && reader->Name(exchange) ? 1 : 0;
}

int CDnsMessage::ReadSoa(const CDnsRecordView& record, std::string& mname, std::string& rname,
                         uint32_t& serial, uint32_t& refresh, uint32_t& retry, uint32_t& expire,
                         uint32_t& minimum) const {
  auto reader = RdataReader(*this, record);
  return reader && reader->Name(mname) && reader->Name(rname) && reader->Number(4, serial) &&
                 reader->Number(4, refresh) && reader->Number(4, retry) &&
                 reader->Number(4, expire) && reader->Number(4, minimum)
             ? 1
             : 0;
}

int CDnsMessage::ReadMinfo(const CDnsRecordView& record, std::string& rmailbx,
                           std::string& emailbx) const {
  auto reader = RdataReader(*this, record);
  return reader && reader->Name(rmailbx) && reader->Name(emailbx) ? 1 : 0;
}

int CDnsMessage::ReadHinfo(const CDnsRecordView& record, std::string& cpu, std::string& os) const {
  auto reader = RdataReader(*this, record);
  return reader && reader->CharacterString(cpu) && reader->CharacterString(os) ? 1 : 0;
}

int CDnsMessage::ReadTxt(const CDnsRecordView& record, std::string& text) const {
  auto reader = RdataReader(*this, record);
  return reader && reader->CharacterString(text) ? 1 : 0;
}

int CDnsMessage::ReadNull(const CDnsRecordView& record, std::string& text) const {
  auto reader = RdataReader(*this, record);
  if (!reader) return 0;
  text = TextUpToZero(reader->Rest());
  return 1;
}

int CDnsMessage::ReadWks(const CDnsRecordView& record, std::string& address, uint32_t& protocol,
                         std::string& bitmap) const {
  auto reader = RdataReader(*this, record);
  const auto octets = reader ? reader->Take(4) : std::nullopt;
  if (!octets || !reader->Number(1, protocol)) return 0;
  address = DottedQuad(octets->first<4>());
  const auto map = reader->Rest();
  bitmap.clear();
  for (size_t i = 0; i < map.size(); ++i) {
    std::array<char, 2> hex{};
    const auto end = std::to_chars(hex.data(), hex.data() + hex.size(), map[i], 16).ptr;
    bitmap += "0x" + std::string(hex.data(), end) + ' ';
    if (i % 8 == 0) bitmap += '\n';
  }
  return 1;
}

std::string CDnsMessage::FormatRecordData(const CDnsRecordView& view) const {
  // A reader that fails leaves every insertion empty.
  if (const unsigned id = OneNameText(view.type)) {
    std::string name;
    ReadName(view, name);
    return FormatString(id, {name});
  }
  switch (view.type) {
    case 1: {
      in_addr address{};
      if (!ReadAddress(view, address)) return FormatString(kAddressData, {});
      return FormatString(kAddressData, {DottedQuad(Octets(address))});
    }
    case 6: {
      std::string mname, rname;
      uint32_t serial = 0, refresh = 0, retry = 0, expire = 0, minimum = 0;
      if (!ReadSoa(view, mname, rname, serial, refresh, retry, expire, minimum)) {
        return FormatString(kSoaData, {});
      }
      return FormatString(kSoaData, {mname, rname, Decimal(serial), Decimal(refresh),
                                     Decimal(retry), Decimal(expire), Decimal(minimum)});
    }
    case 10: {
      std::string text;
      ReadNull(view, text);
      return FormatString(kNullData, {text});
    }
    case 11: {
      std::string address, bitmap;
      uint32_t protocol = 0;
      if (!ReadWks(view, address, protocol, bitmap)) return FormatString(kWksData, {});
      return FormatString(kWksData, {address, Decimal(protocol), bitmap});
    }
    case 13: {
      std::string cpu, os;
      if (!ReadHinfo(view, cpu, os)) {
        cpu.clear();
        os.clear();
      }
      return LoadString(kHinfoPrefix) + cpu + ", OS=" + os;
    }
    case 14: {
      std::string rmailbx, emailbx;
      if (!ReadMinfo(view, rmailbx, emailbx)) return FormatString(kMinfoData, {});
      return FormatString(kMinfoData, {rmailbx, emailbx});
    }
    case 15: {
      uint32_t preference = 0;
      std::string exchange;
      if (!ReadMx(view, preference, exchange)) return FormatString(kMxData, {});
      return FormatString(kMxData, {Decimal(preference), exchange});
    }
    case 16: {
      std::string text;
      ReadTxt(view, text);
      return text;
    }
    default:
      return LoadString(kUnknownData);
  }
}

std::string CDnsMessage::FormatReport(bool verbose) const {
  if (!IsHeld()) return LoadString(kNotHeld);
  std::string report;
  if (verbose) {
    // Third byte: QR, OPCODE (4 bits), AA, TC, RD; fourth: RA, Z (3 bits), RCODE (4 bits).
    const uint32_t flags = uint32_t{m_bytes[2]} << 8 | m_bytes[3];
    const auto bit = [flags](int n) { return LoadString((flags >> n & 1) ? kYes : kNo); };
    report += LoadString(kHeaderHeading);
    report += FormatString(
        kHeaderFields, {Decimal(uint32_t{m_bytes[0]} << 8 | m_bytes[1]), Decimal(flags >> 15),
                        Decimal(flags >> 11 & 0x0F), Decimal(flags & 0x0F), bit(10), bit(9), bit(8),
                        bit(7), Decimal(Count(kQuestionSection)), Decimal(Count(kAnswerSection)),
                        Decimal(Count(kAuthoritySection)), Decimal(Count(kAdditionalSection))});
    report += LoadString(kQuestionHeading);
    CDnsRecordView question;
    for (uint32_t i = 0; i < Count(kQuestionSection); ++i) {
      if (!ReadRecord(kQuestionSection, i, question)) break;
      report += FormatString(kQuestionLine,
                             {question.name, TypeName(question.type), Decimal(question.cls)});
    }
  }
  for (const auto& [section, heading] : kRecordSections) {
    report += LoadString(heading);
    const uint32_t count = Count(section);
    if (count == 0) report += LoadString(kEmpty);
    CDnsRecordView record;
    for (uint32_t i = 0; i < count; ++i) {
      if (!ReadRecord(section, i, record)) break;
      report += FormatString(kRecordLine, {record.name, TypeName(record.type), Decimal(record.cls),
                                           Decimal(record.ttl), Decimal(record.rdLength)});
      if (verbose) report += FormatRecordData(record) + "\r\n";
    }
  }
  return report;
}
