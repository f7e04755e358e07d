#pragma once
// The DNS message codec: the one query the client sends, and reading a received response
// (sections, records, record data). Pure functions of bytes: every read is bounded by the
// received length; a malformed message makes a reader return 0, never more. The lookup page's
// report text is made from these readers in tools/dns/DnsReport.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteReader.h"
#include "net/IpAddress.h"

inline constexpr size_t kDnsMessageCapacity = 4096;
// The UDP payload our queries offer (EDNS(0)): answers up to this size need no TCP, and it
// stays below the MTU that any path of today carries unfragmented.
inline constexpr uint16_t kEdnsUdpSize = 1232;
inline constexpr uint16_t kTypeOpt = 41;

enum EDnsSection {
  kQuestionSection = 1,
  kAnswerSection = 2,
  kAuthoritySection = 3,
  kAdditionalSection = 4
};

// What the record reader hands out.
struct CDnsRecordView {
  std::string name;  // owner, at most 255 characters; the root is the empty text
  uint32_t type = 0;
  uint32_t cls = 0;
  uint32_t ttl = 0;       // questions: 0
  uint32_t rdLength = 0;  // questions: 0
  size_t rdata = 0;       // offset of the RDATA in the message
};

// The query for `name` and `type`, class IN, with `id`, RD from `recursion`; empty when the
// name cannot be converted (empty label, label over 63 octets, name over 255 octets, bad
// escape) or does not fit in `capacity`.
std::vector<uint8_t> BuildQuery(std::string_view name, uint16_t type, uint16_t id,
                                bool recursion = true, size_t capacity = kDnsMessageCapacity);

// Appends an EDNS(0) OPT record offering kEdnsUdpSize, with the DO bit when `dnssecOk` (the
// server then sends the DNSSEC records), and counts it in ARCOUNT.
void AddEdns(std::vector<uint8_t>& query, bool dnssecOk);

// What the OPT record of a response said.
struct CDnsEdns {
  uint16_t udpSize = 0;
  uint8_t extendedRcode = 0;  // the upper 8 bits of the 12-bit response code
  uint8_t version = 0;
  bool dnssecOk = false;
};

// Whether `response` answers `query` (one question, as BuildQuery makes it): the same ID, QR
// set, and one question with the same name (letter case ignored), type and class. Anything
// else is someone else's message, or a forgery by a sender who does not see the query.
bool IsResponseTo(std::span<const uint8_t> response, std::span<const uint8_t> query);

// The labels that name an address in a reverse zone or a DNS blocklist (RFC 5782): an IPv4
// address's octets in decimal, an IPv6 address's hex digits (nibbles), last first, joined by
// dots: "7.2.0.192" for 192.0.2.7, "1.0.0.0.(...).8.b.d.0.1.0.0.2" for 2001:db8::1.
std::string ReversedAddressLabels(const CIpAddress& address);

// "7.2.0.192.IN-ADDR.ARPA." for 192.0.2.7, "1.0.0.0.(...).8.b.d.0.1.0.0.2.IP6.ARPA." for
// 2001:db8::1, as dig -x asks them.
std::string ReverseName(const CIpAddress& address);

// "A", "NS", ..., "ALL", the later types ("AAAA", "SRV", ...); "UNKNOWN" for other codes.
std::string TypeName(uint32_t type);

// A received response, once accepted. An empty message is "no response held".
class CDnsMessage {
 public:
  CDnsMessage() = default;
  // Takes the received bytes (at most kDnsMessageCapacity are kept). An OPT record that ends
  // the message as the last additional record is EDNS's, not data: it is taken out of the
  // records (ARCOUNT counts one less) and kept as Edns(), so the report of an answer reads as
  // it did before queries carried EDNS. An OPT anywhere else stays a record.
  explicit CDnsMessage(std::vector<uint8_t> bytes);

  bool IsHeld() const { return m_bytes.size() >= 12; }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  uint32_t Count(EDnsSection section) const;  // QDCOUNT, ANCOUNT, NSCOUNT, ARCOUNT
  const std::optional<CDnsEdns>& Edns() const { return m_edns; }
  // The header's RCODE, with EDNS's upper bits when there was an OPT record.
  uint32_t ResponseCode() const;
  bool AuthenticData() const { return IsHeld() && (m_bytes[3] & 0x20) != 0; }  // AD

  // Entry `index` of `section`; 1 and `view` filled, or 0. An index at or past the section's
  // count is no entry; a record is readable only when its RDATA lies inside the message.
  int ReadRecord(EDnsSection section, uint32_t index, CDnsRecordView& view) const;

  // RDATA readers over `record`'s data; 1 on success, 0 when nothing is held, the RDATA is
  // not inside the message, a field lies beyond the RDATA or a name cannot be expanded.
  // Names are dn_expand's text (the root: empty); outputs are unspecified on failure.
  int ReadName(const CDnsRecordView& record, std::string& name) const;    // NS, CNAME, PTR, ...
  int ReadAddress(const CDnsRecordView& record, in_addr& address) const;  // A
  int ReadMx(const CDnsRecordView& record, uint32_t& preference, std::string& exchange) const;
  int ReadSoa(const CDnsRecordView& record, std::string& mname, std::string& rname,
              uint32_t& serial, uint32_t& refresh, uint32_t& retry, uint32_t& expire,
              uint32_t& minimum) const;
  int ReadMinfo(const CDnsRecordView& record, std::string& rmailbx, std::string& emailbx) const;
  // Character-strings and NULL data are text up to their first zero byte.
  int ReadHinfo(const CDnsRecordView& record, std::string& cpu, std::string& os) const;
  int ReadTxt(const CDnsRecordView& record, std::string& text) const;  // the first string
  int ReadNull(const CDnsRecordView& record, std::string& text) const;
  // The bitmap as "0x%x " per octet, a line feed after octets 0, 8, 16, ...
  int ReadWks(const CDnsRecordView& record, std::string& address, uint32_t& protocol,
              std::string& bitmap) const;

  // A reader over the record's data, for readers of other types; nullopt when nothing is
  // held or the data does not lie inside the message.
  std::optional<CByteReader> RdataOf(const CDnsRecordView& record) const;

 private:
  void TakeEdns();

  std::vector<uint8_t> m_bytes;
  std::optional<CDnsEdns> m_edns;
};

// Expands the name at the reader's position (dn_expand's text; compression pointers may lead
// anywhere in the message, the wire form must lie inside the window) and moves past it;
// false, the reader unchanged, when it cannot be read.
bool ReadDnsName(CByteReader& reader, std::string& text);
