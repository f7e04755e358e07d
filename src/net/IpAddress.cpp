#include "IpAddress.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <cstring>
#include <vector>

#include "core/StringTable.h"

namespace {

std::string Problem(const char* key, const std::string& detail) {
  const std::string args[] = {detail};
  return FormatMessageText(UiText(key), args);
}

// fe80::/10, the addresses that mean something only on one link.
bool IsLinkLocal(const in6_addr& address) {
  return address.s6_addr[0] == 0xFE && (address.s6_addr[1] & 0xC0) == 0x80;
}

// The interface a zone names, by name or by number as `ip link` lists it; 0 for none.
unsigned ZoneIndex(const std::string& zone) {
  if (zone.empty()) return 0;
  if (zone.find_first_not_of("0123456789") == std::string::npos && zone.size() < 10) {
    const auto index = static_cast<unsigned>(std::stoul(zone));
    char name[IF_NAMESIZE] = {};
    return if_indextoname(index, name) != nullptr ? index : 0;
  }
  return if_nametoindex(zone.c_str());
}

}  // namespace

bool CIpAddress::SameHost(const CIpAddress& other) const {
  if (family != other.family) return false;
  return IsV6() ? std::memcmp(&v6, &other.v6, sizeof v6) == 0 : v4.s_addr == other.v4.s_addr;
}

std::string AddressToText(const CIpAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.IsV6()) {
    inet_ntop(AF_INET6, &address.v6, text, sizeof text);
  } else {
    inet_ntop(AF_INET, &address.v4, text, sizeof text);
  }
  return text;
}

bool LooksLikeIpv6(const std::string& text) { return text.find(':') != std::string::npos; }

std::optional<CIpAddress> ParseIpv6Host(const std::string& text, std::string& problem) {
  problem.clear();
  if (!LooksLikeIpv6(text)) return std::nullopt;
  if (text.front() == '[') {
    problem = Problem("icmp6.bracketed", text);
    return std::nullopt;
  }
  const size_t percent = text.find('%');
  const std::string bare = text.substr(0, percent);
  in6_addr address{};
  if (inet_pton(AF_INET6, bare.c_str(), &address) != 1) return std::nullopt;
  if (IN6_IS_ADDR_V4MAPPED(&address)) {
    in_addr v4{};
    std::memcpy(&v4, &address.s6_addr[12], sizeof v4);
    problem = Problem("icmp6.mapped", AddressToText(CIpAddress(v4)));
    return std::nullopt;
  }
  if (percent == std::string::npos) {
    if (IsLinkLocal(address)) problem = Problem("icmp6.zoneMissing", text);
    return problem.empty() ? std::optional(CIpAddress(address)) : std::nullopt;
  }
  if (!IsLinkLocal(address)) {
    problem = Problem("icmp6.zoneNotLinkLocal", text);
    return std::nullopt;
  }
  const std::string zone = text.substr(percent + 1);
  const unsigned index = ZoneIndex(zone);
  if (index == 0) {
    problem = Problem("icmp6.noInterface", zone);
    return std::nullopt;
  }
  return CIpAddress(address, index);
}
