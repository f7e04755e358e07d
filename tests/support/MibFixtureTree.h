#pragma once
// A network stack for the MIB agent and the tools over it: /proc/net files in a fresh
// temporary folder (the counters, and the socket tables read as a kernel without sock_diag
// gives them), links and routes as the kernel's netlink answers hold them, and socket owners.

#include <arpa/inet.h>
#include <linux/if.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/mib/MibAgent.h"
#include "net/mib/MibProcFiles.h"
#include "net/mib/StackReader.h"

struct CSysInterface {
  std::string name;
  int ifindex;
  int type;  // ARPHRD_*: 1 Ethernet, 772 loopback, 65534 none (tun)
  const char* flags;
  const char* operstate;
  const char* address;
  std::map<std::string, std::string> statistics;
};

// A unicast route of `table` (254 main), its addresses as text ("" for none).
inline CRouteInfo FixtureRoute(const char* destination, uint8_t prefixLength, const char* gateway,
                               int32_t interfaceIndex, uint32_t metric, uint32_t table = 254) {
  CRouteInfo route;
  const bool ipv6 = std::string_view(destination).find(':') != std::string_view::npos;
  const int family = ipv6 ? AF_INET6 : AF_INET;
  route.destination.type = route.gateway.type = ipv6 ? kInetAddressIpv6 : kInetAddressIpv4;
  inet_pton(family, destination, route.destination.octets.data());
  if (*gateway != '\0') inet_pton(family, gateway, route.gateway.octets.data());
  route.table = table;
  route.type = 1;
  route.prefixLength = prefixLength;
  route.interfaceIndex = interfaceIndex;
  route.priority = metric;
  return route;
}

class CMibFixtureTree {
 public:
  CMibFixtureTree() {
    m_root = std::filesystem::temp_directory_path() /
             ("morvane-mib-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++));
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root / "proc/net");
    m_stack->root = m_root;
  }
  ~CMibFixtureTree() {
    std::error_code error;
    std::filesystem::remove_all(m_root, error);
  }
  CMibFixtureTree(const CMibFixtureTree&) = delete;
  CMibFixtureTree& operator=(const CMibFixtureTree&) = delete;

  const std::filesystem::path& Root() const { return m_root; }

  void Write(const std::filesystem::path& relative, const std::string& text) const {
    std::filesystem::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative, std::ios::binary) << text;
  }

  // The link as RTM_NEWLINK gives it, from the values sysfs shows.
  void AddInterface(const CSysInterface& face) {
    CLinkInfo link;
    link.index = face.ifindex;
    link.type = static_cast<uint16_t>(face.type);
    std::string_view flags(face.flags);
    if (flags.starts_with("0x")) flags.remove_prefix(2);
    std::from_chars(flags.data(), flags.data() + flags.size(), link.flags, 16);
    link.name = face.name;
    link.mtu = face.type == 772 ? 65536 : 1500;
    const std::string_view state(face.operstate);
    link.operState = state == "up" ? IF_OPER_UP : state == "down" ? IF_OPER_DOWN : IF_OPER_UNKNOWN;
    bool anySet = false;
    for (std::string_view text(face.address); text.size() >= 2;) {
      uint8_t octet = 0;
      std::from_chars(text.data(), text.data() + 2, octet, 16);
      link.address.push_back(octet);
      anySet = anySet || octet != 0;
      text.remove_prefix(std::min<size_t>(text.size(), 3));
    }
    if (!anySet) link.address.clear();
    const auto count = [&](const char* name) {
      const auto found = face.statistics.find(name);
      return found == face.statistics.end() ? uint64_t{0} : std::stoull(found->second);
    };
    link.counters = {count("rx_packets"), count("tx_packets"), count("rx_bytes"),
                     count("tx_bytes"),   count("rx_errors"),  count("tx_errors"),
                     count("rx_dropped"), count("tx_dropped"), count("multicast")};
    m_stack->links.push_back(std::move(link));
  }

  void AddRoute(const CRouteInfo& route) { m_stack->routes.push_back(route); }
  void SetOwner(uint32_t inode, uint32_t pid, std::string program) {
    m_stack->owners[inode] = {pid, std::move(program)};
  }
  // Marks the IPv6 socket with `inode` IPV6_V6ONLY.
  void SetV6Only(uint32_t inode) { m_stack->v6OnlyInodes.push_back(inode); }

  // An agent over this stack; it sees later changes too.
  std::unique_ptr<CMibAgent> Agent() const { return std::make_unique<CMibAgent>(std::make_unique<CReader>(m_stack)); }

 private:
  struct CStack {
    std::filesystem::path root;
    std::vector<CLinkInfo> links;
    std::vector<CRouteInfo> routes;
    CSocketOwners owners;
    std::vector<uint32_t> v6OnlyInodes;
  };

  class CReader final : public IStackReader {
   public:
    explicit CReader(std::shared_ptr<CStack> stack) : m_stack(std::move(stack)) {}
    bool ReadLinks(std::vector<CLinkInfo>& links, CStackReadFailure&) override {
      links = m_stack->links;
      return true;
    }
    bool ReadRoutes(std::vector<CRouteInfo>& routes, CStackReadFailure&) override {
      routes = m_stack->routes;
      return true;
    }
    bool ReadSockets(uint8_t protocol, std::vector<CSocketInfo>& sockets,
                     CStackReadFailure&) override {
      const std::string base = protocol == 6 ? "tcp" : "udp";
      for (const bool ipv6 : {false, true}) {
        std::string text;
        int error = 0;
        ReadFileCapped(m_stack->root / "proc/net" / (ipv6 ? base + "6" : base), 1 << 24, text,
                       error);
        for (const CSocketRow& row :
             ParseSocketTable(text, ipv6 ? kInetAddressIpv6 : kInetAddressIpv4)) {
          const bool v6Only = std::find(m_stack->v6OnlyInodes.begin(), m_stack->v6OnlyInodes.end(),
                                        row.inode) != m_stack->v6OnlyInodes.end();
          sockets.push_back({row.localAddress, row.localPort, row.remoteAddress, row.remotePort,
                             row.state, row.inode, v6Only});
        }
      }
      return true;
    }
    bool ReadNetFile(const std::string& name, size_t cap, std::string& text,
                     CStackReadFailure& failure) override {
      const auto path = m_stack->root / "proc/net" / name;
      int error = 0;
      if (ReadFileCapped(path, cap, text, error)) return true;
      failure = {path.string(), error};
      return false;
    }
    CSocketOwners ReadOwners() override { return m_stack->owners; }

   private:
    std::shared_ptr<CStack> m_stack;
  };

  std::filesystem::path m_root;
  std::shared_ptr<CStack> m_stack = std::make_shared<CStack>();
  static inline int s_count = 0;
};
