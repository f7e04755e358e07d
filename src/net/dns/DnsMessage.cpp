#include "DnsMessage.h"

#include <resolv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "core/ByteReader.h"

namespace {

constexpr size_t kHeaderSize = 12;
constexpr uint8_t kQrBit = 0x80;       // third header byte
constexpr size_t kNameTextSize = 256;  // dn_expand's text buffer: 255 characters and a zero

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

// Names and character-strings, read over a window of the message. Names are expanded against
// the whole message, since compression pointers may point anywhere in it, but their wire form
// must lie inside the window. A failed read leaves the reader where it was.

// Walks labels to the zero label or to a compression pointer, which ends the name. The
// pointer is never followed, so a pointer loop cannot make this loop.
bool SkipName(CByteReader& reader) {
  CByteReader attempt = reader;
  for (;;) {
    uint8_t length = 0;
    if (!attempt.U8(length)) return false;
    if ((length & 0xC0) == 0xC0) {
      if (!attempt.Skip(1)) return false;
      break;
    }
    if ((length & 0xC0) != 0) return false;  // 01 and 10: no such label types
    if (length == 0) break;
    if (!attempt.Skip(length)) return false;
  }
  reader = attempt;
  return true;
}

}  // namespace

// dn_expand rejects pointers outside the message, loops and reserved label types.
bool ReadDnsName(CByteReader& reader, std::string& text) {
  if (reader.Remaining() == 0) return false;  // not even a length octet
  std::array<char, kNameTextSize> buffer{};
  const uint8_t* message = reader.Whole().data();
  const int used = dn_expand(message, message + reader.Whole().size(), message + reader.Offset(),
                             buffer.data(), static_cast<int>(buffer.size()));
  if (used < 0 || !reader.Skip(static_cast<size_t>(used))) return false;
  text = buffer.data();
  return true;
}

namespace {

// A length octet (0-255) and that many bytes.
bool ReadCharacterString(CByteReader& reader, std::string& text) {
  CByteReader attempt = reader;
  uint8_t length = 0;
  const auto bytes = attempt.U8(length) ? attempt.Take(length) : std::nullopt;
  if (!bytes) return false;
  text = TextUpToZero(*bytes);
  reader = attempt;
  return true;
}

// Skips `count` entries (questions: name and 4 bytes; records: name, 10 fixed bytes and the
// data). Each entry takes at least 5 bytes, so a count of 65535 ends at the message's end.
bool SkipEntries(CByteReader& reader, bool questions, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t rdLength = 0;
    const bool skipped = questions ? SkipName(reader) && reader.Skip(4)
                                   : SkipName(reader) && reader.Skip(8) &&
                                         reader.Number(2, rdLength) && reader.Skip(rdLength);
    if (!skipped) return false;
  }
  return true;
}

// Names as dn_expand writes them: octets outside printable ASCII are escaped as \DDD, so
// only ASCII letters have a case, and locale has no say.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&lower](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::vector<uint8_t> BuildQuery(std::string_view name, uint16_t type, uint16_t id, bool recursion,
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
  query[0] = static_cast<uint8_t>(id >> 8);
  query[1] = static_cast<uint8_t>(id);
  query[2] = recursion ? 0x01 : 0x00;  // QR 0, OPCODE 0, AA 0, TC 0, RD
  query[5] = 1;                        // QDCOUNT 1
  query.insert(query.end(), wire.begin(), wire.begin() + length);
  query.insert(query.end(), {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0x00,
                             0x01});  // QTYPE, QCLASS IN
  return query;
}

void AddEdns(std::vector<uint8_t>& query, bool dnssecOk) {
  if (query.size() < kHeaderSize) return;
  // Root owner, TYPE OPT, CLASS = payload size, TTL = extended RCODE 0, version 0, DO and
  // zero flags; no options.
  query.insert(query.end(),
               {0x00, 0x00, static_cast<uint8_t>(kTypeOpt), static_cast<uint8_t>(kEdnsUdpSize >> 8),
                static_cast<uint8_t>(kEdnsUdpSize & 0xFF), 0x00, 0x00,
                static_cast<uint8_t>(dnssecOk ? 0x80 : 0x00), 0x00, 0x00, 0x00});
  const uint16_t additional = static_cast<uint16_t>((query[10] << 8 | query[11]) + 1);
  query[10] = static_cast<uint8_t>(additional >> 8);
  query[11] = static_cast<uint8_t>(additional);
}

bool IsResponseTo(std::span<const uint8_t> response, std::span<const uint8_t> query) {
  if (response.size() < kHeaderSize || query.size() < kHeaderSize) return false;
  if (response[0] != query[0] || response[1] != query[1] || (response[2] & kQrBit) == 0) {
    return false;
  }
  const CDnsMessage ours(std::vector<uint8_t>(query.begin(), query.end()));
  const CDnsMessage theirs(std::vector<uint8_t>(response.begin(), response.end()));
  CDnsRecordView asked, answered;
  return ours.Count(kQuestionSection) == 1 && theirs.Count(kQuestionSection) == 1 &&
         ours.ReadRecord(kQuestionSection, 0, asked) &&
         theirs.ReadRecord(kQuestionSection, 0, answered) && asked.type == answered.type &&
         asked.cls == answered.cls && EqualIgnoringAsciiCase(asked.name, answered.name);
}

std::string ReversedAddressLabels(const CIpAddress& address) {
  if (!address.IsV6()) {
    auto octets = Octets(address.v4);
    std::reverse(octets.begin(), octets.end());
    return DottedQuad(octets);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string labels;
  for (int i = 15; i >= 0; --i) {
    if (!labels.empty()) labels += '.';
    labels += kDigits[address.v6.s6_addr[i] & 0x0F];
    labels += '.';
    labels += kDigits[address.v6.s6_addr[i] >> 4];
  }
  return labels;
}

std::string ReverseName(const CIpAddress& address) {
  return ReversedAddressLabels(address) + (address.IsV6() ? ".IP6.ARPA." : ".IN-ADDR.ARPA.");
}

std::string TypeName(uint32_t type) {
  static constexpr const char* kNames[] = {"A",     "NS",    "MD", "MF",   "CNAME", "SOA",
                                           "MB",    "MG",    "MR", "NULL", "WKS",   "PTR",
                                           "HINFO", "MINFO", "MX", "TXT"};
  if (type >= 1 && type <= 16) return kNames[type - 1];
  switch (type) {
    case 28:
      return "AAAA";
    case 33:
      return "SRV";
    case 35:
      return "NAPTR";
    case 41:
      return "OPT";
    case 43:
      return "DS";
    case 44:
      return "SSHFP";
    case 46:
      return "RRSIG";
    case 47:
      return "NSEC";
    case 48:
      return "DNSKEY";
    case 50:
      return "NSEC3";
    case 51:
      return "NSEC3PARAM";
    case 52:
      return "TLSA";
    case 64:
      return "SVCB";
    case 65:
      return "HTTPS";
    case 257:
      return "CAA";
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
  TakeEdns();
}

void CDnsMessage::TakeEdns() {
  const uint32_t additional = Count(kAdditionalSection);
  if (additional == 0) return;
  CByteReader reader(m_bytes, kHeaderSize, m_bytes.size());
  for (int s = kQuestionSection; s < kAdditionalSection; ++s) {
    if (!SkipEntries(reader, s == kQuestionSection, Count(static_cast<EDnsSection>(s)))) return;
  }
  if (!SkipEntries(reader, false, additional - 1)) return;
  const size_t start = reader.Offset();
  uint8_t root = 0xFF;
  uint32_t type = 0, udpSize = 0, rdLength = 0;
  uint8_t extendedRcode = 0, version = 0, flags = 0;
  // The root owner is a single zero octet: a pointer to a root name is no OPT's form.
  if (!reader.U8(root) || root != 0 || !reader.Number(2, type) || type != kTypeOpt ||
      !reader.Number(2, udpSize) || !reader.U8(extendedRcode) || !reader.U8(version) ||
      !reader.U8(flags) || !reader.Skip(1) || !reader.Number(2, rdLength) ||
      !reader.Skip(rdLength) || reader.Remaining() != 0) {
    return;
  }
  m_edns = CDnsEdns{static_cast<uint16_t>(udpSize), extendedRcode, version, (flags & 0x80) != 0};
  m_bytes.resize(start);
  m_bytes[10] = static_cast<uint8_t>((additional - 1) >> 8);
  m_bytes[11] = static_cast<uint8_t>(additional - 1);
}

uint32_t CDnsMessage::ResponseCode() const {
  if (!IsHeld()) return 0;
  return (m_edns ? uint32_t{m_edns->extendedRcode} << 4 : 0) | (m_bytes[3] & 0x0Fu);
}

std::optional<CByteReader> CDnsMessage::RdataOf(const CDnsRecordView& record) const {
  if (!IsHeld() || record.rdata > m_bytes.size() ||
      record.rdLength > m_bytes.size() - record.rdata) {
    return std::nullopt;
  }
  return CByteReader(m_bytes, record.rdata, record.rdata + record.rdLength);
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
  CByteReader reader(m_bytes, kHeaderSize, m_bytes.size());
  for (int s = kQuestionSection; s < section; ++s) {
    if (!SkipEntries(reader, s == kQuestionSection, Count(static_cast<EDnsSection>(s)))) {
      return 0;
    }
  }
  const bool question = section == kQuestionSection;
  if (!SkipEntries(reader, question, index)) return 0;

  CDnsRecordView read;
  if (!ReadDnsName(reader, read.name)) return 0;
  if (read.name.starts_with('.')) read.name.clear();  // the root, "." from some dn_expand
  if (!reader.Number(2, read.type) || !reader.Number(2, read.cls)) return 0;
  if (!question && (!reader.Number(4, read.ttl) || !reader.Number(2, read.rdLength))) return 0;
  read.rdata = reader.Offset();
  if (!reader.Skip(read.rdLength)) return 0;  // a record's data must lie inside the message
  view = std::move(read);
  return 1;
}

int CDnsMessage::ReadName(const CDnsRecordView& record, std::string& name) const {
  auto reader = RdataOf(record);
  return reader && ReadDnsName(*reader, name) ? 1 : 0;
}

int CDnsMessage::ReadAddress(const CDnsRecordView& record, in_addr& address) const {
  auto reader = RdataOf(record);
  const auto octets = reader ? reader->Take(4) : std::nullopt;
  if (!octets) return 0;
  std::memcpy(&address.s_addr, octets->data(), octets->size());
  return 1;
}

int CDnsMessage::ReadMx(const CDnsRecordView& record, uint32_t& preference,
                        std::string& exchange) const {
  auto reader = RdataOf(record);
  return reader && reader->Number(2, preference) && ReadDnsName(*reader, exchange) ? 1 : 0;
}

int CDnsMessage::ReadSoa(const CDnsRecordView& record, std::string& mname, std::string& rname,
                         uint32_t& serial, uint32_t& refresh, uint32_t& retry, uint32_t& expire,
                         uint32_t& minimum) const {
  auto reader = RdataOf(record);
  return reader && ReadDnsName(*reader, mname) && ReadDnsName(*reader, rname) &&
                 reader->Number(4, serial) && reader->Number(4, refresh) &&
                 reader->Number(4, retry) && reader->Number(4, expire) && reader->Number(4, minimum)
             ? 1
             : 0;
}

int CDnsMessage::ReadMinfo(const CDnsRecordView& record, std::string& rmailbx,
                           std::string& emailbx) const {
  auto reader = RdataOf(record);
  return reader && ReadDnsName(*reader, rmailbx) && ReadDnsName(*reader, emailbx) ? 1 : 0;
}

int CDnsMessage::ReadHinfo(const CDnsRecordView& record, std::string& cpu, std::string& os) const {
  auto reader = RdataOf(record);
  return reader && ReadCharacterString(*reader, cpu) && ReadCharacterString(*reader, os) ? 1 : 0;
}

int CDnsMessage::ReadTxt(const CDnsRecordView& record, std::string& text) const {
  auto reader = RdataOf(record);
  return reader && ReadCharacterString(*reader, text) ? 1 : 0;
}

int CDnsMessage::ReadNull(const CDnsRecordView& record, std::string& text) const {
  auto reader = RdataOf(record);
  if (!reader) return 0;
  text = TextUpToZero(reader->Rest());
  return 1;
}

int CDnsMessage::ReadWks(const CDnsRecordView& record, std::string& address, uint32_t& protocol,
                         std::string& bitmap) const {
  auto reader = RdataOf(record);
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
