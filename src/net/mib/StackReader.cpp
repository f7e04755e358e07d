#include "net/mib/StackReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "net/mib/MibAgent.h"
#include "net/mib/MibProcFiles.h"

namespace {

// A netlink socket of one protocol, closed with its owner.
class CNetlinkSocket {
 public:
  explicit CNetlinkSocket(int protocol)
      : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, protocol)) {}
  ~CNetlinkSocket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CNetlinkSocket(const CNetlinkSocket&) = delete;
  CNetlinkSocket& operator=(const CNetlinkSocket&) = delete;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

// Sends the dump request `request` (its nlmsghdr first) and hands each answer message to
// `message` until the kernel's NLMSG_DONE. False with `error` set when the socket, the send,
// a receive or the kernel fails.
template <typename TRequest>
bool Dump(int protocol, TRequest& request,
          const std::function<void(uint16_t, std::span<const uint8_t>)>& message, int& error) {
  CNetlinkSocket socket(protocol);
  if (socket.Fd() < 0) {
    error = errno;
    return false;
  }
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket.Fd(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0) {
    error = errno;
    return false;
  }
  // Big enough for the kernel's largest dump chunk, so that one receive is one chunk.
  std::vector<uint8_t> buffer(256 * 1024);
  bool done = false;
  error = 0;
  while (!done) {
    const ssize_t count = ::recv(socket.Fd(), buffer.data(), buffer.size(), 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      error = count < 0 ? errno : EPROTO;
      return false;
    }
    if (!ForEachNetlinkMessage(std::span(buffer.data(), static_cast<size_t>(count)), done, error,
                               message)) {
      error = EPROTO;
      return false;
    }
  }
  return error == 0;
}

struct CLinkRequest {
  nlmsghdr header;
  ifinfomsg link;
};

struct CRouteRequest {
  nlmsghdr header;
  rtmsg route;
};

struct CSocketRequest {
  nlmsghdr header;
  inet_diag_req_v2 diag;
};

bool Failed(CStackReadFailure& failure, const char* source, int error) {
  failure = {source, error};
  return false;
}

// The kernel's request sockets (TCP_NEW_SYN_RECV) are half-open connections: SYN_RECV.
constexpr uint8_t kTcpSynRecv = 3;
constexpr uint8_t kTcpNewSynRecv = 12;

// /proc/net/tcp and its kin, for a kernel without sock_diag (ss reads them then too).
bool ReadSocketFiles(const std::filesystem::path& procRoot, uint8_t protocol,
                     std::vector<CSocketInfo>& sockets, CStackReadFailure& failure) {
  const std::string base = protocol == IPPROTO_TCP ? "tcp" : "udp";
  for (const bool ipv6 : {false, true}) {
    const auto path = procRoot / "net" / (ipv6 ? base + "6" : base);
    std::string text;
    int error = 0;
    if (!ReadFileCapped(path, 256 * 1024 * 1024, text, error)) {
      if (ipv6 && error == ENOENT) continue;  // a kernel without IPv6
      return Failed(failure, path.c_str(), error);
    }
    for (const CSocketRow& row :
         ParseSocketTable(text, ipv6 ? kInetAddressIpv6 : kInetAddressIpv4)) {
      sockets.push_back({row.localAddress, row.localPort, row.remoteAddress, row.remotePort,
                         row.state, row.inode, false});
    }
  }
  return true;
}

template <typename T>
bool ParseDecimal(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

}  // namespace

CKernelStack::CKernelStack(std::filesystem::path procRoot) : m_procRoot(std::move(procRoot)) {}

bool CKernelStack::ReadLinks(std::vector<CLinkInfo>& links, CStackReadFailure& failure) {
  CLinkRequest request{};
  request.header.nlmsg_type = RTM_GETLINK;
  request.link.ifi_family = AF_UNSPEC;
  int error = 0;
  const bool read = Dump(NETLINK_ROUTE, request,
                         [&](uint16_t type, std::span<const uint8_t> payload) {
    if (type != RTM_NEWLINK) return;
    if (auto link = ParseLinkMessage(payload)) links.push_back(std::move(*link));
  }, error);
  return read || Failed(failure, "rtnetlink RTM_GETLINK", error);
}

bool CKernelStack::ReadRoutes(std::vector<CRouteInfo>& routes, CStackReadFailure& failure) {
  CRouteRequest request{};
  request.header.nlmsg_type = RTM_GETROUTE;
  request.route.rtm_family = AF_UNSPEC;
  int error = 0;
  const bool read = Dump(NETLINK_ROUTE, request,
                         [&](uint16_t type, std::span<const uint8_t> payload) {
    if (type == RTM_NEWROUTE) ParseRouteMessage(payload, routes);
  }, error);
  return read || Failed(failure, "rtnetlink RTM_GETROUTE", error);
}

bool CKernelStack::ReadSockets(uint8_t protocol, std::vector<CSocketInfo>& sockets,
                               CStackReadFailure& failure) {
  const size_t first = sockets.size();
  for (const uint8_t family : {uint8_t{AF_INET}, uint8_t{AF_INET6}}) {
    CSocketRequest request{};
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.diag.sdiag_family = family;
    request.diag.sdiag_protocol = protocol;
    request.diag.idiag_states = UINT32_MAX;
    int error = 0;
    const bool read = Dump(NETLINK_SOCK_DIAG, request,
                           [&](uint16_t type, std::span<const uint8_t> payload) {
      if (type != SOCK_DIAG_BY_FAMILY) return;
      if (auto socket = ParseSocketMessage(payload)) {
        if (socket->state == kTcpNewSynRecv) socket->state = kTcpSynRecv;
        sockets.push_back(*socket);
      }
    }, error);
    if (read) continue;
    // Without the inet_diag modules the files hold the same sockets.
    if (error == EPROTONOSUPPORT || error == ENOENT) {
      sockets.resize(first);
      return ReadSocketFiles(m_procRoot, protocol, sockets, failure);
    }
    // A kernel without IPv6 refuses the second family alone.
    if (family == AF_INET6 && error == EAFNOSUPPORT) continue;
    return Failed(failure, "sock_diag SOCK_DIAG_BY_FAMILY", error);
  }
  return true;
}

bool CKernelStack::ReadNetFile(const std::string& name, size_t cap, std::string& text,
                               CStackReadFailure& failure) {
  const auto path = m_procRoot / "net" / name;
  int error = 0;
  return ReadFileCapped(path, cap, text, error) || Failed(failure, path.c_str(), error);
}

CSocketOwners CKernelStack::ReadOwners() {
  CSocketOwners owners;
  DIR* processes = ::opendir(m_procRoot.c_str());
  if (processes == nullptr) return owners;
  constexpr std::string_view kSocketLink = "socket:[";
  while (const dirent* process = ::readdir(processes)) {
    uint32_t pid = 0;
    if (!ParseDecimal(std::string_view(process->d_name), pid)) continue;
    const auto folder = m_procRoot / process->d_name;
    const int fdFolder = ::open((folder / "fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0) continue;  // another user's process, or gone
    DIR* descriptors = ::fdopendir(fdFolder);
    if (descriptors == nullptr) {
      ::close(fdFolder);
      continue;
    }
    std::string program;
    while (const dirent* descriptor = ::readdir(descriptors)) {
      if (descriptor->d_name[0] == '.') continue;
      std::array<char, 64> target{};
      const ssize_t length =
          ::readlinkat(fdFolder, descriptor->d_name, target.data(), target.size() - 1);
      if (length <= 0) continue;
      const std::string_view link(target.data(), static_cast<size_t>(length));
      uint32_t inode = 0;
      if (!link.starts_with(kSocketLink) || !link.ends_with(']') ||
          !ParseDecimal(link.substr(kSocketLink.size(), link.size() - kSocketLink.size() - 1),
                        inode)) {
        continue;
      }
      if (program.empty()) {
        int error = 0;
        ReadFileCapped(folder / "comm", 64, program, error);
        while (!program.empty() && program.back() == '\n') program.pop_back();
      }
      owners.try_emplace(inode, CSocketOwner{pid, program});
    }
    ::closedir(descriptors);
  }
  ::closedir(processes);
  return owners;
}
