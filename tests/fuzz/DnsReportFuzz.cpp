// libFuzzer target over the DNS response reader: every input is a received response; it is
// reported verbose, plain and short, and every readable entry of every section goes through every
// RDATA reader, whatever its type, so each reader meets data of every shape.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/dns/DnsMessage.h"
#include "net/dns/DnsPresentation.h"
#include "tools/dns/DnsReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CDnsMessage message(std::vector<uint8_t>(data, data + size));
  if (FormatDnsReport(message, true).empty() || FormatDnsReport(message, false).empty()) {
    std::abort();
  }
  FormatDnsShortAnswer(message);

  for (const EDnsSection section :
       {kQuestionSection, kAnswerSection, kAuthoritySection, kAdditionalSection}) {
    CDnsRecordView record;
    // As the report does: a section ends at its first unreadable entry.
    for (uint32_t i = 0; i < message.Count(section); ++i) {
      if (!message.ReadRecord(section, i, record)) break;
      if (record.name.size() > 255 || record.rdata > message.Bytes().size() ||
          record.rdLength > message.Bytes().size() - record.rdata) {
        std::abort();
      }
      std::string a, b;
      uint32_t n1 = 0, n2 = 0, n3 = 0, n4 = 0, n5 = 0;
      in_addr address{};
      message.ReadName(record, a);
      message.ReadAddress(record, address);
      message.ReadMx(record, n1, a);
      message.ReadSoa(record, a, b, n1, n2, n3, n4, n5);
      message.ReadMinfo(record, a, b);
      message.ReadHinfo(record, a, b);
      message.ReadTxt(record, a);
      message.ReadNull(record, a);
      message.ReadWks(record, a, n1, b);
      FormatDnsRecordData(message, record);
      // Today's types' readers, over data of every type too.
      for (const uint32_t type : {28u, 33u, 35u, 41u, 43u, 44u, 46u, 47u, 48u, 50u, 51u, 52u,
                                  64u, 65u, 257u, record.type}) {
        CDnsRecordView as = record;
        as.type = type;
        PresentRecordData(message, as);
      }
      GenericRecordData(message, record);
    }
  }
  return 0;
}
