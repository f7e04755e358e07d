#include "DnsReport.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "net/dns/DnsPresentation.h"

namespace {

struct CSectionHeading {
  EDnsSection section;
  unsigned heading;
};
constexpr CSectionHeading kRecordSections[] = {{kAnswerSection, ids::kDnsAnswerHeading},
                                               {kAuthoritySection, ids::kDnsAuthorityHeading},
                                               {kAdditionalSection, ids::kDnsAdditionalHeading}};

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
      return ids::kDnsNsData;
    case 3:
      return ids::kDnsMdData;
    case 4:
      return ids::kDnsMfData;
    case 5:
      return ids::kDnsCnameData;
    case 7:
      return ids::kDnsMbData;
    case 8:
      return ids::kDnsMgData;
    case 9:
      return ids::kDnsMrData;
    case 12:
      return ids::kDnsPtrData;
    default:
      return 0;
  }
}

// The types added after the first twenty-one rows: their data is shown as dig shows it.
bool IsPresentedAsDigDoes(uint32_t type) {
  switch (type) {
    case 28:
    case 33:
    case 35:
    case kTypeOpt:
    case 43:
    case 44:
    case 46:
    case 47:
    case 48:
    case 50:
    case 51:
    case 52:
    case 64:
    case 65:
    case 257:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string FormatDnsRecordData(const CDnsMessage& message, const CDnsRecordView& record) {
  if (IsPresentedAsDigDoes(record.type)) {
    if (std::optional<std::string> text = PresentRecordData(message, record)) return *text;
    return FormatMessageText(UiText("5009.badrdata"),
                             std::vector<std::string>{GenericRecordData(message, record)});
  }
  // A reader that fails leaves every insertion empty.
  if (const unsigned id = OneNameText(record.type)) {
    std::string name;
    message.ReadName(record, name);
    return FormatString(id, {name});
  }
  switch (record.type) {
    case 1: {
      in_addr address{};
      if (!message.ReadAddress(record, address)) return FormatString(ids::kDnsAddressData, {});
      return FormatString(ids::kDnsAddressData, {DottedQuad(address)});
    }
    case 6: {
      std::string mname, rname;
      uint32_t serial = 0, refresh = 0, retry = 0, expire = 0, minimum = 0;
      if (!message.ReadSoa(record, mname, rname, serial, refresh, retry, expire, minimum)) {
        return FormatString(ids::kDnsSoaData, {});
      }
      return FormatString(ids::kDnsSoaData, {mname, rname, Decimal(serial), Decimal(refresh),
                                             Decimal(retry), Decimal(expire), Decimal(minimum)});
    }
    case 10: {
      std::string text;
      message.ReadNull(record, text);
      return FormatString(ids::kDnsNullData, {text});
    }
    case 11: {
      std::string address, bitmap;
      uint32_t protocol = 0;
      if (!message.ReadWks(record, address, protocol, bitmap))
        return FormatString(ids::kDnsWksData, {});
      return FormatString(ids::kDnsWksData, {address, Decimal(protocol), bitmap});
    }
    case 13: {
      std::string cpu, os;
      if (!message.ReadHinfo(record, cpu, os)) {
        cpu.clear();
        os.clear();
      }
      return LoadString(ids::kDnsHinfoPrefix) + cpu + ", OS=" + os;
    }
    case 14: {
      std::string rmailbx, emailbx;
      if (!message.ReadMinfo(record, rmailbx, emailbx)) return FormatString(ids::kDnsMinfoData, {});
      return FormatString(ids::kDnsMinfoData, {rmailbx, emailbx});
    }
    case 15: {
      uint32_t preference = 0;
      std::string exchange;
      if (!message.ReadMx(record, preference, exchange)) return FormatString(ids::kDnsMxData, {});
      return FormatString(ids::kDnsMxData, {Decimal(preference), exchange});
    }
    case 16: {
      std::string text;
      message.ReadTxt(record, text);
      return text;
    }
    default:
      return LoadString(ids::kDnsUnknownData);
  }
}

std::string FormatDnsReport(const CDnsMessage& message, bool verbose) {
  if (!message.IsHeld()) return LoadString(ids::kDnsNotHeld);
  std::string report;
  if (verbose) {
    // Third byte: QR, OPCODE (4 bits), AA, TC, RD; fourth: RA, Z (3 bits), RCODE (4 bits).
    const auto& bytes = message.Bytes();
    const uint32_t flags = uint32_t{bytes[2]} << 8 | bytes[3];
    const auto bit = [flags](int n) {
      return LoadString((flags >> n & 1) ? ids::kDnsYes : ids::kDnsNo);
    };
    report += LoadString(ids::kDnsHeaderHeading);
    report += FormatString(
        ids::kDnsHeaderFields,
        {Decimal(uint32_t{bytes[0]} << 8 | bytes[1]), Decimal(flags >> 15),
         Decimal(flags >> 11 & 0x0F), Decimal(flags & 0x0F), bit(10), bit(9), bit(8), bit(7),
         Decimal(message.Count(kQuestionSection)), Decimal(message.Count(kAnswerSection)),
         Decimal(message.Count(kAuthoritySection)), Decimal(message.Count(kAdditionalSection))});
    // Only an answer to a DNSSEC query carries these (a server sets AD only when asked with
    // DO), so every other report reads as before.
    const bool dnssecOk = message.Edns() && message.Edns()->dnssecOk;
    if (dnssecOk || message.AuthenticData()) {
      report += FormatMessageText(
          UiText("5009.dnssecflags"),
          std::vector<std::string>{bit(5), LoadString(dnssecOk ? ids::kDnsYes : ids::kDnsNo)});
    }
    report += LoadString(ids::kDnsQuestionHeading);
    CDnsRecordView question;
    for (uint32_t i = 0; i < message.Count(kQuestionSection); ++i) {
      if (!message.ReadRecord(kQuestionSection, i, question)) break;
      report += FormatString(ids::kDnsQuestionLine,
                             {question.name, TypeName(question.type), Decimal(question.cls)});
    }
  }
  for (const auto& [section, heading] : kRecordSections) {
    report += LoadString(heading);
    const uint32_t count = message.Count(section);
    if (count == 0) report += LoadString(ids::kDnsEmpty);
    CDnsRecordView record;
    for (uint32_t i = 0; i < count; ++i) {
      if (!message.ReadRecord(section, i, record)) break;
      report += FormatString(ids::kDnsRecordLine,
                             {record.name, TypeName(record.type), Decimal(record.cls),
                              Decimal(record.ttl), Decimal(record.rdLength)});
      if (record.type == kTypeOpt && section != kAdditionalSection) {
        report += UiText("5009.optmisplaced");
      }
      if (verbose) report += FormatDnsRecordData(message, record) + "\r\n";
    }
  }
  return report;
}

std::string FormatDnsShortAnswer(const CDnsMessage& message) {
  std::string lines;
  CDnsRecordView record;
  for (uint32_t i = 0; message.ReadRecord(kAnswerSection, i, record); ++i) {
    lines += PresentRecordData(message, record).value_or(GenericRecordData(message, record)) + "\n";
  }
  return lines;
}
