#include "net/mib/NetlinkMessages.h"

#include <arpa/inet.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

// A fixed-layout header at the start of `bytes`, or nullopt when they are too short.
template <typename T>
std::optional<T> Header(std::span<const uint8_t> bytes) {
  if (bytes.size() < sizeof(T)) return std::nullopt;
  T header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

size_t Aligned(size_t length) { return (length + 3) & ~size_t{3}; }

// Calls `attribute` with each rtattr's type (without the nested and byte-order flags) and
// data; an attribute whose length leaves the bytes ends the walk.
template <typename TVisit>
void ForEachAttribute(std::span<const uint8_t> bytes, TVisit attribute) {
  while (bytes.size() >= sizeof(rtattr)) {
    const auto header = Header<rtattr>(bytes);
    const size_t length = header->rta_len;
    if (length < sizeof(rtattr) || length > bytes.size()) return;
    attribute(static_cast<uint16_t>(header->rta_type & NLA_TYPE_MASK),
              bytes.subspan(sizeof(rtattr), length - sizeof(rtattr)));
    bytes = bytes.subspan(std::min(bytes.size(), Aligned(length)));
  }
}

template <typename T>
bool ReadValue(std::span<const uint8_t> data, T& value) {
  if (data.size() < sizeof(T)) return false;
  std::memcpy(&value, data.data(), sizeof(T));
  return true;
}

// An address attribute of `family`'s width; nullopt for any other length.
std::optional<CInetAddress> ReadAddress(uint8_t family, std::span<const uint8_t> data) {
  CInetAddress address;
  address.type = family == AF_INET6 ? kInetAddressIpv6 : kInetAddressIpv4;
  if (data.size() != address.Bytes().size()) return std::nullopt;
  std::memcpy(address.octets.data(), data.data(), data.size());
  return address;
}

CInetAddress Unspecified(uint8_t family) {
  CInetAddress address;
  address.type = family == AF_INET6 ? kInetAddressIpv6 : kInetAddressIpv4;
  return address;
}

}  // namespace

bool ForEachNetlinkMessage(std::span<const uint8_t> bytes, bool& done, int& error,
                           const std::function<void(uint16_t, std::span<const uint8_t>)>& message) {
  while (!bytes.empty() && !done) {
    const auto header = Header<nlmsghdr>(bytes);
    if (!header || header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > bytes.size()) {
      return false;
    }
    const auto payload = bytes.subspan(sizeof(nlmsghdr), header->nlmsg_len - sizeof(nlmsghdr));
    if (header->nlmsg_type == NLMSG_DONE) {
      done = true;
    } else if (header->nlmsg_type == NLMSG_ERROR) {
      const auto answer = Header<nlmsgerr>(payload);
      if (!answer) return false;
      // An acknowledgement carries 0; a refused request the negative errno.
      if (answer->error != 0) {
        error = answer->error < 0 ? -answer->error : answer->error;
        done = true;
      }
    } else if (header->nlmsg_type >= NLMSG_MIN_TYPE) {
      message(header->nlmsg_type, payload);
    }
    bytes = bytes.subspan(std::min(bytes.size(), Aligned(header->nlmsg_len)));
  }
  return true;
}

std::optional<CLinkInfo> ParseLinkMessage(std::span<const uint8_t> payload) {
  const auto header = Header<ifinfomsg>(payload);
  if (!header) return std::nullopt;
  CLinkInfo link;
  link.index = header->ifi_index;
  link.type = header->ifi_type;
  link.flags = header->ifi_flags;
  ForEachAttribute(payload.subspan(NLMSG_ALIGN(sizeof(ifinfomsg))),
                   [&](uint16_t type, std::span<const uint8_t> data) {
    switch (type) {
      case IFLA_IFNAME: {
        const auto end = std::find(data.begin(), data.end(), uint8_t{0});
        link.name.assign(data.begin(), end);
        break;
      }
      case IFLA_MTU:
        ReadValue(data, link.mtu);
        break;
      case IFLA_OPERSTATE:
        ReadValue(data, link.operState);
        break;
      case IFLA_ADDRESS:
        if (std::any_of(data.begin(), data.end(), [](uint8_t octet) { return octet != 0; })) {
          link.address.assign(data.begin(), data.end());
        }
        break;
      case IFLA_STATS64: {
        rtnl_link_stats64 stats{};
        std::memcpy(&stats, data.data(), std::min(data.size(), sizeof stats));
        link.counters = {stats.rx_packets, stats.tx_packets, stats.rx_bytes,
                         stats.tx_bytes,   stats.rx_errors,  stats.tx_errors,
                         stats.rx_dropped, stats.tx_dropped, stats.multicast};
        break;
      }
      default:
        break;
    }
  });
  if (link.name.empty() || link.index <= 0) return std::nullopt;
  return link;
}

void ParseRouteMessage(std::span<const uint8_t> payload, std::vector<CRouteInfo>& routes) {
  const auto header = Header<rtmsg>(payload);
  if (!header || (header->rtm_family != AF_INET && header->rtm_family != AF_INET6)) return;
  const uint8_t family = header->rtm_family;
  if (header->rtm_dst_len > (family == AF_INET ? 32 : 128)) return;
  CRouteInfo route;
  route.table = header->rtm_table;
  route.type = header->rtm_type;
  route.prefixLength = header->rtm_dst_len;
  route.destination = Unspecified(family);
  route.gateway = Unspecified(family);
  std::span<const uint8_t> multipath;
  bool malformed = false;
  ForEachAttribute(payload.subspan(NLMSG_ALIGN(sizeof(rtmsg))),
                   [&](uint16_t type, std::span<const uint8_t> data) {
    switch (type) {
      case RTA_DST:
        if (const auto address = ReadAddress(family, data)) {
          route.destination = *address;
        } else {
          malformed = true;
        }
        break;
      case RTA_GATEWAY:
        if (const auto address = ReadAddress(family, data)) route.gateway = *address;
        break;
      case RTA_OIF:
        ReadValue(data, route.interfaceIndex);
        break;
      case RTA_PRIORITY:
        ReadValue(data, route.priority);
        break;
      case RTA_TABLE:
        ReadValue(data, route.table);
        break;
      case RTA_MULTIPATH:
        multipath = data;
        break;
      default:
        break;
    }
  });
  if (malformed) return;
  if (multipath.empty()) {
    routes.push_back(route);
    return;
  }
  // Each rtnexthop: its length, flags, hops, interface, then its own attributes.
  while (multipath.size() >= sizeof(rtnexthop)) {
    const auto hop = Header<rtnexthop>(multipath);
    const size_t length = hop->rtnh_len;
    if (length < sizeof(rtnexthop) || length > multipath.size()) return;
    CRouteInfo next = route;
    next.interfaceIndex = hop->rtnh_ifindex;
    next.gateway = Unspecified(family);
    ForEachAttribute(multipath.subspan(sizeof(rtnexthop), length - sizeof(rtnexthop)),
                     [&](uint16_t type, std::span<const uint8_t> data) {
      if (type != RTA_GATEWAY) return;
      if (const auto address = ReadAddress(family, data)) next.gateway = *address;
    });
    routes.push_back(next);
    multipath = multipath.subspan(std::min(multipath.size(), Aligned(length)));
  }
}

std::optional<CSocketInfo> ParseSocketMessage(std::span<const uint8_t> payload) {
  const auto header = Header<inet_diag_msg>(payload);
  if (!header || (header->idiag_family != AF_INET && header->idiag_family != AF_INET6)) {
    return std::nullopt;
  }
  const uint8_t family = header->idiag_family;
  CSocketInfo socket;
  socket.state = header->idiag_state;
  socket.inode = header->idiag_inode;
  socket.localPort = ntohs(header->id.idiag_sport);
  socket.remotePort = ntohs(header->id.idiag_dport);
  socket.local = Unspecified(family);
  socket.remote = Unspecified(family);
  const size_t width = socket.local.Bytes().size();
  std::memcpy(socket.local.octets.data(), header->id.idiag_src, width);
  std::memcpy(socket.remote.octets.data(), header->id.idiag_dst, width);
  ForEachAttribute(payload.subspan(NLMSG_ALIGN(sizeof(inet_diag_msg))),
                   [&](uint16_t type, std::span<const uint8_t> data) {
    uint8_t v6Only = 0;
    if (type == INET_DIAG_SKV6ONLY && ReadValue(data, v6Only)) socket.v6Only = v6Only != 0;
  });
  return socket;
}
