#pragma once
// MIB-II objects as the network status pages see them: object identifiers, typed values and
// variable bindings, and the two request kinds of the in-process agent.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An object identifier; std::vector's ordering is the MIB's lexicographic order, so get-next
// is "the first name greater than this one".
using COid = std::vector<uint32_t>;

// ASN.1 tags of the values the agent hands back.
inline constexpr uint8_t kAsnInteger = 0x02;
inline constexpr uint8_t kAsnOctetString = 0x04;
inline constexpr uint8_t kAsnNull = 0x05;
inline constexpr uint8_t kAsnSequence = 0x30;
inline constexpr uint8_t kAsnIpAddress = 0x40;
inline constexpr uint8_t kAsnCounter32 = 0x41;
inline constexpr uint8_t kAsnGauge32 = 0x42;
inline constexpr uint8_t kAsnTimeTicks = 0x43;
inline constexpr uint8_t kAsnOpaque = 0x44;
inline constexpr uint8_t kAsnCounter64 = 0x46;

// Request kinds.
inline constexpr uint8_t kPduGet = 0xA0;
inline constexpr uint8_t kPduGetNext = 0xA1;

// SNMPv1 error statuses the agent reports.
inline constexpr int32_t kSnmpNoError = 0;
inline constexpr int32_t kSnmpNoSuchName = 2;
inline constexpr int32_t kSnmpGenErr = 5;

// A typed value. INTEGER is signed 32-bit; Counter32, Gauge32 and TimeTicks are unsigned
// 32-bit and kept unsigned so that a counter past 2^31 is never shown negative.
struct CAsnAny {
  uint8_t asnType = kAsnNull;
  int32_t integer = 0;          // kAsnInteger
  uint32_t number = 0;          // kAsnCounter32, kAsnGauge32, kAsnTimeTicks
  uint64_t counter64 = 0;       // kAsnCounter64
  std::vector<uint8_t> octets;  // kAsnOctetString, kAsnIpAddress (4 octets, network order)

  static CAsnAny Integer(int32_t value);
  static CAsnAny Unsigned(uint8_t type, uint32_t value);
  static CAsnAny Counter64(uint64_t value);
  static CAsnAny Octets(std::span<const uint8_t> bytes);
  static CAsnAny Text(std::string_view text);
  // `address` in network order, as in_addr.s_addr holds it.
  static CAsnAny IpAddress(uint32_t address);

  // The IpAddress as in_addr.s_addr would hold it; 0 for any other value.
  uint32_t AsIpAddress() const;
  std::string AsText() const;
  bool operator==(const CAsnAny&) const = default;
};

struct CVarBind {
  COid name;
  CAsnAny value;  // kAsnNull in a request
};

using CVarBindList = std::vector<CVarBind>;

// Sets `oid` to the `count` components.
void MakeOid(COid& oid, size_t count, const uint32_t* components);
void CopyOid(COid& destination, const COid& source);
void FreeOid(COid& oid);
// Empties the binding: its name and any octets of its value.
void FreeVarBind(CVarBind& binding);

// A request binding: `name` with a NULL value.
CVarBind MakeRequestBinding(COid name);

// InetAddressType values of the tables that hold both IP versions.
inline constexpr uint32_t kInetAddressIpv4 = 1;
inline constexpr uint32_t kInetAddressIpv6 = 2;

// An address of those tables: IPv4 (4 octets) or IPv6 (16), in network order.
struct CInetAddress {
  uint32_t type = kInetAddressIpv4;
  std::array<uint8_t, 16> octets{};  // an IPv4 address in the first four

  // `address` in network order, as in_addr.s_addr holds it.
  static CInetAddress FromIpv4(uint32_t address);
  // The 4 or 16 octets of the address.
  std::span<const uint8_t> Bytes() const;
  // The IPv4 address as in_addr.s_addr would hold it; 0 for an IPv6 one.
  uint32_t Ipv4() const;
  // 0.0.0.0 or ::.
  bool IsUnspecified() const;
  bool operator==(const CInetAddress&) const = default;
};

// Appends `address` as a table index: its type, its octet count, then the octets.
void AppendInetAddress(COid& oid, const CInetAddress& address);

// "1.3.6.1.2.1.2.1.0".
std::string OidToText(const COid& oid);
// The inverse of OidToText; nullopt for anything but dot-separated 32-bit numbers.
std::optional<COid> ParseOid(std::string_view text);
// True when `oid` begins with every component of `prefix`.
bool OidStartsWith(const COid& oid, const COid& prefix);
