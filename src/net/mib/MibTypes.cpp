#include "net/mib/MibTypes.h"

#include <algorithm>
#include <charconv>
#include <cstring>

CAsnAny CAsnAny::Integer(int32_t value) {
  CAsnAny any;
  any.asnType = kAsnInteger;
  any.integer = value;
  return any;
}

CAsnAny CAsnAny::Unsigned(uint8_t type, uint32_t value) {
  CAsnAny any;
  any.asnType = type;
  any.number = value;
  return any;
}

CAsnAny CAsnAny::Counter64(uint64_t value) {
  CAsnAny any;
  any.asnType = kAsnCounter64;
  any.counter64 = value;
  return any;
}

CAsnAny CAsnAny::Octets(std::span<const uint8_t> bytes) {
  CAsnAny any;
  any.asnType = kAsnOctetString;
  any.octets.assign(bytes.begin(), bytes.end());
  return any;
}

CAsnAny CAsnAny::Text(std::string_view text) {
  CAsnAny any;
  any.asnType = kAsnOctetString;
  any.octets.assign(text.begin(), text.end());
  return any;
}

CAsnAny CAsnAny::IpAddress(uint32_t address) {
  CAsnAny any;
  any.asnType = kAsnIpAddress;
  any.octets.resize(4);
  std::memcpy(any.octets.data(), &address, 4);
  return any;
}

uint32_t CAsnAny::AsIpAddress() const {
  uint32_t address = 0;
  if (asnType == kAsnIpAddress && octets.size() == 4) std::memcpy(&address, octets.data(), 4);
  return address;
}

std::string CAsnAny::AsText() const { return std::string(octets.begin(), octets.end()); }

CInetAddress CInetAddress::FromIpv4(uint32_t address) {
  CInetAddress inet;
  std::memcpy(inet.octets.data(), &address, 4);
  return inet;
}

std::span<const uint8_t> CInetAddress::Bytes() const {
  return std::span<const uint8_t>(octets).first(type == kInetAddressIpv6 ? 16 : 4);
}

uint32_t CInetAddress::Ipv4() const {
  uint32_t address = 0;
  if (type == kInetAddressIpv4) std::memcpy(&address, octets.data(), 4);
  return address;
}

bool CInetAddress::IsUnspecified() const {
  const auto bytes = Bytes();
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t octet) { return octet == 0; });
}

void AppendInetAddress(COid& oid, const CInetAddress& address) {
  const auto bytes = address.Bytes();
  oid.push_back(address.type);
  oid.push_back(static_cast<uint32_t>(bytes.size()));
  oid.insert(oid.end(), bytes.begin(), bytes.end());
}

void MakeOid(COid& oid, size_t count, const uint32_t* components) {
  oid.assign(components, components + count);
}

void CopyOid(COid& destination, const COid& source) {
  MakeOid(destination, source.size(), source.data());
}

void FreeOid(COid& oid) {
  oid.clear();
  oid.shrink_to_fit();
}

void FreeVarBind(CVarBind& binding) {
  FreeOid(binding.name);
  binding.value = CAsnAny{};
}

CVarBind MakeRequestBinding(COid name) { return CVarBind{std::move(name), CAsnAny{}}; }

std::string OidToText(const COid& oid) {
  std::string text;
  for (size_t i = 0; i < oid.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(oid[i]);
  }
  return text;
}

std::optional<COid> ParseOid(std::string_view text) {
  COid oid;
  while (!text.empty()) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc{} || end != part.data() + part.size()) {
      return std::nullopt;
    }
    oid.push_back(value);
    if (dot == std::string_view::npos) return oid;
    text.remove_prefix(dot + 1);
    if (text.empty()) return std::nullopt;  // a trailing dot
  }
  return std::nullopt;
}

bool OidStartsWith(const COid& oid, const COid& prefix) {
  return oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}
