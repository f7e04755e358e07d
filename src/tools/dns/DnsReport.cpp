#include "DnsReport.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/StringTable.h"

namespace {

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

std::string DottedQuad(in_addr address) {
  std::array<uint8_t, 4> octets{};
  std::memcpy(octets.data(), &address.s_addr, octets.size());
  return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' +
         std::to_string(octets[2]) + '.' + std::to_string(octets[3]);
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

std::string FormatDnsRecordData(const CDnsMessage& message, const CDnsRecordView& record) {
  // A reader that fails leaves every insertion empty.
  if (const unsigned id = OneNameText(record.type)) {
    std::string name;
    message.ReadName(record, name);
    return FormatString(id, {name});
  }
  switch (record.type) {
    case 1: {
      in_addr address{};
      if (!message.ReadAddress(record, address)) return FormatString(kAddressData, {});
      return FormatString(kAddressData, {DottedQuad(address)});
    }
    case 6: {
      std::string mname, rname;
      uint32_t serial = 0, refresh = 0, retry = 0, expire = 0, minimum = 0;
      if (!message.ReadSoa(record, mname, rname, serial, refresh, retry, expire, minimum)) {
        return FormatString(kSoaData, {});
      }
      return FormatString(kSoaData, {mname, rname, Decimal(serial), Decimal(refresh),
                                     Decimal(retry), Decimal(expire), Decimal(minimum)});
    }
    case 10: {
      std::string text;
      message.ReadNull(record, text);
      return FormatString(kNullData, {text});
    }
    case 11: {
      std::string address, bitmap;
      uint32_t protocol = 0;
      if (!message.ReadWks(record, address, protocol, bitmap)) return FormatString(kWksData, {});
      return FormatString(kWksData, {address, Decimal(protocol), bitmap});
    }
    case 13: {
      std::string cpu, os;
      if (!message.ReadHinfo(record, cpu, os)) {
        cpu.clear();
        os.clear();
      }
      return LoadString(kHinfoPrefix) + cpu + ", OS=" + os;
    }
    case 14: {
      std::string rmailbx, emailbx;
      if (!message.ReadMinfo(record, rmailbx, emailbx)) return FormatString(kMinfoData, {});
      return FormatString(kMinfoData, {rmailbx, emailbx});
    }
    case 15: {
      uint32_t preference = 0;
      std::string exchange;
      if (!message.ReadMx(record, preference, exchange)) return FormatString(kMxData, {});
      return FormatString(kMxData, {Decimal(preference), exchange});
    }
    case 16: {
      std::string text;
      message.ReadTxt(record, text);
      return text;
    }
    default:
      return LoadString(kUnknownData);
  }
}

std::string FormatDnsReport(const CDnsMessage& message, bool verbose) {
  if (!message.IsHeld()) return LoadString(kNotHeld);
  std::string report;
  if (verbose) {
    // Third byte: QR, OPCODE (4 bits), AA, TC, RD; fourth: RA, Z (3 bits), RCODE (4 bits).
    const auto& bytes = message.Bytes();
    const uint32_t flags = uint32_t{bytes[2]} << 8 | bytes[3];
    const auto bit = [flags](int n) { return LoadString((flags >> n & 1) ? kYes : kNo); };
    report += LoadString(kHeaderHeading);
    report += FormatString(
        kHeaderFields,
        {Decimal(uint32_t{bytes[0]} << 8 | bytes[1]), Decimal(flags >> 15),
         Decimal(flags >> 11 & 0x0F), Decimal(flags & 0x0F), bit(10), bit(9), bit(8), bit(7),
         Decimal(message.Count(kQuestionSection)), Decimal(message.Count(kAnswerSection)),
         Decimal(message.Count(kAuthoritySection)), Decimal(message.Count(kAdditionalSection))});
    report += LoadString(kQuestionHeading);
    CDnsRecordView question;
    for (uint32_t i = 0; i < message.Count(kQuestionSection); ++i) {
      if (!message.ReadRecord(kQuestionSection, i, question)) break;
      report += FormatString(kQuestionLine,
                             {question.name, TypeName(question.type), Decimal(question.cls)});
    }
  }
  for (const auto& [section, heading] : kRecordSections) {
    report += LoadString(heading);
    const uint32_t count = message.Count(section);
    if (count == 0) report += LoadString(kEmpty);
    CDnsRecordView record;
    for (uint32_t i = 0; i < count; ++i) {
      if (!message.ReadRecord(section, i, record)) break;
      report += FormatString(kRecordLine, {record.name, TypeName(record.type), Decimal(record.cls),
                                           Decimal(record.ttl), Decimal(record.rdLength)});
      if (verbose) report += FormatDnsRecordData(message, record) + "\r\n";
    }
  }
  return report;
}
