#include "IcmpEcho.h"

#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <span>
#include <vector>

#include "IcmpPacket.h"
#include "core/StopSignal.h"
#include "core/StringTable.h"
#include "core/Wait.h"

namespace {

using Clock = std::chrono::steady_clock;

// Enough for what is matched: outer IP header (up to 60), ICMP header, quoted IP header (up
// to 60, or IPv6's 40) and the quoted ICMP header. Longer datagrams are cut, which is harmless: the payload
// is never compared.
constexpr size_t kReceiveSize = 576;
// Packets read per wake before the deadline is checked again, so a flood of foreign packets
// cannot hold the wait open.
constexpr int kBatch = 64;
// At most this many stale datagrams are read off before a request: more than a default
// receive buffer holds.
constexpr int kDrainLimit = 4096;

enum class ERead { Ours, Other, Empty };

std::string ExecutablePath() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string("morvane");
}

// Identifiers of raw sockets: a random start per process, then one per socket, so sockets
// open at once in this process differ and those of other processes rarely clash.
uint16_t NextRawIdentifier() {
  static std::atomic<uint16_t> next{static_cast<uint16_t>(std::random_device{}())};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void Drain(int eventFd) {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(eventFd, &count, sizeof count);
}

bool IsV6(sa_family_t family) { return family == AF_INET6; }

// The ICMP protocol of a family's sockets.
int IcmpProtocol(sa_family_t family) {
  return IsV6(family) ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};
}

int OpenDatagramSocket(sa_family_t family, uint16_t& id) {
  const int fd = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IcmpProtocol(family));
  if (fd < 0) return -1;
  // The kernel replaces the identifier with the socket's port: bind now to learn it.
  sockaddr_storage local{};
  local.ss_family = family;
  socklen_t length = IsV6(family) ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  const int on = 1;
  const bool ready =
      (IsV6(family) ? setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on)
                    : setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on)) == 0 &&
      bind(fd, reinterpret_cast<const sockaddr*>(&local), length) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
  if (!ready) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  // sin_port and sin6_port lie at the same offset.
  id = ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
  return fd;
}

// A raw ICMPv6 socket sees each ICMPv6 message without its IPv6 header; the kernel's type
// filter keeps out all but the answers (our own looped-back requests too). The identifier is
// matched when read.
int OpenRaw6Socket(uint16_t& id) {
  const int fd = socket(AF_INET6, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMPV6);
  if (fd < 0) return -1;
  id = NextRawIdentifier();
  icmp6_filter types{};
  ICMP6_FILTER_SETBLOCKALL(&types);
  ICMP6_FILTER_SETPASS(icmp::kEchoReply6, &types);
  ICMP6_FILTER_SETPASS(icmp::kUnreachable6, &types);
  ICMP6_FILTER_SETPASS(icmp::kTimeExceeded6, &types);
  setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &types, sizeof types);
  return fd;
}

int OpenRawSocket(sa_family_t family, uint16_t& id) {
  if (IsV6(family)) return OpenRaw6Socket(id);
  const int fd = socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  id = NextRawIdentifier();
  // A raw socket sees every ICMP message of the host, and what it does not read between
  // requests fills its receive buffer until our replies are dropped. Filter in the kernel:
  // by type (this also keeps out our own requests looped back), then by identifier. Both are
  // only optimisations: every packet is matched again when read, and the queue is drained
  // before each request.
  icmp_filter types{};
  types.data =
      ~((1U << icmp::kEchoReply) | (1U << icmp::kUnreachable) | (1U << icmp::kTimeExceeded));
  setsockopt(fd, SOL_RAW, ICMP_FILTER, &types, sizeof types);
  std::vector<sock_filter> program = icmp::RawSocketFilter(id);
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter);
  return fd;
}

// Reads off whatever queued since the last request: late answers to earlier requests and,
// on a raw socket, foreign packets that came before the filter was attached. A full queue
// would drop the answer to come. A datagram socket's receive queue only ever holds its own
// echo replies, and its error queue its own requests' errors (the kernel matches them by
// the identifier); both are cleared as well, and a pending socket error with them.
void DrainQueues(int fd, EIcmpSocketKind kind) {
  std::array<uint8_t, 1> byte;
  for (int i = 0; i < kDrainLimit; ++i) {
    // A pending socket error fails one read, then the queue reads on.
    if (recv(fd, byte.data(), byte.size(), MSG_DONTWAIT | MSG_TRUNC) < 0 &&
        (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    }
  }
  if (kind != EIcmpSocketKind::Datagram) return;
  for (int i = 0; i < kDrainLimit; ++i) {
    iovec io{byte.data(), byte.size()};
    alignas(cmsghdr) std::array<char, 512> control;
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    if (recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) break;
  }
  int error = 0;
  socklen_t length = sizeof error;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
}

// The address in `socketAddress`, IPv4 or IPv6 with its scope.
CIpAddress AddressOf(const sockaddr_storage& socketAddress) {
  if (socketAddress.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(socketAddress);
    return CIpAddress(in6.sin6_addr, in6.sin6_scope_id);
  }
  return CIpAddress(reinterpret_cast<const sockaddr_in&>(socketAddress).sin_addr);
}

// One message from a datagram socket's error queue: a router's answer, with the start of
// our request quoted as the data and the router in SO_EE_OFFENDER.
ERead ReadQueuedError(int fd, sa_family_t family, uint16_t id, uint16_t sequence,
                      CEchoReply& reply) {
  std::array<uint8_t, kReceiveSize> data;
  alignas(cmsghdr) std::array<char, 512> control;
  iovec io{data.data(), data.size()};
  sockaddr_storage target{};
  msghdr message{};
  message.msg_name = &target;
  message.msg_namelen = sizeof target;
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  const ssize_t length = recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
  if (length < 0) return ERead::Empty;
  const std::span quote(data.data(), static_cast<size_t>(length));
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    const bool v6 = c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR;
    if (!v6 && (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)) continue;
    const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
    // Local errors (a message too long for the path) are queued here too.
    if (error->ee_origin != (v6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP)) continue;
    const bool ours = IsV6(family) ? icmp::IsOurEcho6Request(quote, id, sequence)
                                   : icmp::IsOurEchoRequest(quote, id, sequence);
    if (!ours) continue;
    sockaddr_storage offender{};
    std::memcpy(&offender, SO_EE_OFFENDER(error),
                v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
    reply.address = AddressOf(offender);
    reply.icmpType = v6 ? icmp::AsIcmpType(error->ee_type) : error->ee_type;
    reply.icmpCode = error->ee_code;
    return ERead::Ours;
  }
  return ERead::Other;
}

// One datagram from the receive queue: an echo reply (datagram socket), or any ICMP message
// with its IP header (raw IPv4 socket), or any ICMPv6 message (raw IPv6 socket).
ERead ReadPacket(int fd, sa_family_t family, EIcmpSocketKind kind, uint16_t id,
                 uint16_t sequence, CEchoReply& reply) {
  std::array<uint8_t, kReceiveSize> data;
  sockaddr_storage from{};
  socklen_t fromLength = sizeof from;
  const ssize_t length = recvfrom(fd, data.data(), data.size(), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (length < 0) {
    // A pending socket error is reported here once, then the queue reads normally.
    return errno == EAGAIN || errno == EWOULDBLOCK ? ERead::Empty : ERead::Other;
  }
  const std::span bytes(data.data(), static_cast<size_t>(length));
  if (IsV6(family)) {
    const auto answer = icmp::MatchIcmp6Message(bytes, id, sequence);
    if (!answer) return ERead::Other;
    reply.address = AddressOf(from);
    reply.icmpType = icmp::AsIcmpType(answer->type);
    reply.icmpCode = answer->code;
    return ERead::Ours;
  }
  const auto answer = kind == EIcmpSocketKind::Raw ? icmp::MatchRawPacket(bytes, id, sequence)
                                                   : icmp::MatchIcmpMessage(bytes, id, sequence);
  if (!answer) return ERead::Other;
  reply.address = kind == EIcmpSocketKind::Raw ? CIpAddress(answer->source) : AddressOf(from);
  reply.icmpType = answer->type;
  reply.icmpCode = answer->code;
  return ERead::Ours;
}

}  // namespace

struct CIcmpEcho::CState {
  EIcmpSocketKind wanted;
  const CStopSignal* stop;
  int wakeFd = -1;  // eventfd: Close writes it to end a wait in SendEcho

  std::mutex lock;  // guards m_hIcmp, kind, busy and closed
  int m_hIcmp = -1;
  EIcmpSocketKind kind = EIcmpSocketKind::Automatic;
  sa_family_t family = AF_INET;
  bool busy = false;    // a SendEcho is using the socket: Close must not close it
  bool closed = false;  // Close came during SendEcho; SendEcho closes the socket as it leaves

  // Used by the one SendEcho at a time, outside the lock.
  uint16_t id = 0;
  uint16_t sequence = 0;
  int ttl = -1;  // the socket's IP_TTL or IPV6_UNICAST_HOPS, -1 before the first send

  std::string failure;

  // With `lock` held.
  void CloseSocket() {
    if (m_hIcmp >= 0) close(m_hIcmp);
    m_hIcmp = -1;
    kind = EIcmpSocketKind::Automatic;
    closed = false;
  }

  int Exchange(int fd, EIcmpSocketKind socketKind, const CIpAddress& destination,
               const void* data, uint16_t size, uint8_t timeToLive, CEchoReply& reply,
               uint32_t timeoutMs);
};

CIcmpEcho::CIcmpEcho(EIcmpSocketKind kind, const CStopSignal* stop)
    : m_state(std::make_unique<CState>()) {
  m_state->wanted = kind;
  m_state->stop = stop;
}

CIcmpEcho::~CIcmpEcho() {
  m_state->CloseSocket();
  if (m_state->wakeFd >= 0) close(m_state->wakeFd);
}

int CIcmpEcho::Open(sa_family_t family) {
  CState& s = *m_state;
  const std::lock_guard guard(s.lock);
  if (s.busy) return 0;  // a SendEcho of another thread still uses the socket
  s.CloseSocket();
  int error = 0;  // of the last attempt that failed
  if (s.wakeFd < 0) s.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s.wakeFd < 0) {
    error = errno;
  } else {
    Drain(s.wakeFd);  // a wake for a socket closed earlier
    s.family = family;
    if (s.wanted != EIcmpSocketKind::Raw) {
      s.m_hIcmp = OpenDatagramSocket(family, s.id);
      s.kind = EIcmpSocketKind::Datagram;
      if (s.m_hIcmp < 0) error = errno;
    }
    if (s.m_hIcmp < 0 && s.wanted != EIcmpSocketKind::Datagram) {
      s.m_hIcmp = OpenRawSocket(family, s.id);
      s.kind = EIcmpSocketKind::Raw;
      if (s.m_hIcmp < 0) error = errno;
    }
  }
  if (s.m_hIcmp < 0) {
    s.kind = EIcmpSocketKind::Automatic;
    const std::string args[] = {std::strerror(error), ExecutablePath()};
    s.failure = FormatMessageText(UiText("icmp.unavailable"), args);
    return 0;
  }
  s.sequence = 0;
  s.ttl = -1;
  return 1;
}

int CIcmpEcho::Close() {
  CState& s = *m_state;
  const std::lock_guard guard(s.lock);
  if (s.m_hIcmp < 0 || s.closed) return 0;
  if (!s.busy) {
    s.CloseSocket();
    return 1;
  }
  s.closed = true;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(s.wakeFd, &one, sizeof one);
  return 1;
}

EIcmpSocketKind CIcmpEcho::OpenKind() const {
  const std::lock_guard guard(m_state->lock);
  return m_state->closed ? EIcmpSocketKind::Automatic : m_state->kind;
}

std::string CIcmpEcho::OpenFailureText() const { return m_state->failure; }

int CIcmpEcho::SendEcho(const CIpAddress& destination, const void* data, uint16_t size, uint8_t ttl,
                        CEchoReply& reply, uint32_t timeoutMs) {
  CState& s = *m_state;
  int fd = -1;
  EIcmpSocketKind kind = EIcmpSocketKind::Automatic;
  {
    const std::lock_guard guard(s.lock);
    if (s.m_hIcmp < 0 || s.closed || s.busy || destination.family != s.family) return 0;
    s.busy = true;
    fd = s.m_hIcmp;
    kind = s.kind;
  }
  const int result = s.Exchange(fd, kind, destination, data, size, ttl, reply, timeoutMs);
  const std::lock_guard guard(s.lock);
  s.busy = false;
  if (s.closed) {
    s.CloseSocket();
    Drain(s.wakeFd);
  }
  return result;
}

int CIcmpEcho::CState::Exchange(int fd, EIcmpSocketKind socketKind, const CIpAddress& destination,
                                const void* data, uint16_t size, uint8_t timeToLive,
                                CEchoReply& reply, uint32_t timeoutMs) {
  const bool v6 = destination.IsV6();
  if (size > (v6 ? icmp::kMaxPayload6 : icmp::kMaxPayload) ||
      (stop != nullptr && stop->IsStopped())) {
    return 0;
  }
  if (timeToLive != ttl) {
    const int value = timeToLive;
    if ((v6 ? setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &value, sizeof value)
            : setsockopt(fd, IPPROTO_IP, IP_TTL, &value, sizeof value)) != 0) {
      return 0;
    }
    ttl = timeToLive;
  }
  const uint16_t seq = ++sequence;
  const std::span payload(static_cast<const uint8_t*>(data), size);
  const auto packet = v6 ? icmp::BuildEcho6Request(id, seq, payload)
                         : icmp::BuildEchoRequest(id, seq, payload);
  sockaddr_storage to{};
  socklen_t toLength = sizeof(sockaddr_in);
  if (v6) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(to);
    in6.sin6_family = AF_INET6;
    in6.sin6_addr = destination.v6;
    in6.sin6_scope_id = destination.scopeId;
    toLength = sizeof in6;
  } else {
    auto& in = reinterpret_cast<sockaddr_in&>(to);
    in.sin_family = AF_INET;
    in.sin_addr = destination.v4;
  }

  DrainQueues(fd, socketKind);
  const Clock::time_point sent = Clock::now();
  ssize_t written = -1;
  do {
    written = sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     toLength);
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(packet.size())) return 0;

  const CDeadline deadline = CDeadline::At(sent + std::chrono::milliseconds(timeoutMs));
  auto answered = [&] {
    reply.roundTripMs = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
    return 1;
  };
  for (;;) {
    const CWaitOutcome wait = WaitForEvents(fd, POLLIN, deadline, stop, wakeFd);
    if (wait.result != EWaitResult::kReady || (wait.revents & POLLNVAL) != 0) return 0;
    if (wait.revents & POLLERR) {
      ERead read = ERead::Other;
      for (int i = 0; i < kBatch && read != ERead::Empty; ++i) {
        read = ReadQueuedError(fd, family, id, seq, reply);
        if (read == ERead::Ours) return answered();
      }
      if (read == ERead::Empty) {
        // A pending error with nothing queued would keep poll reporting POLLERR.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      }
    }
    if (wait.revents & POLLIN) {
      for (int i = 0; i < kBatch; ++i) {
        const ERead read = ReadPacket(fd, family, socketKind, id, seq, reply);
        if (read == ERead::Ours) return answered();
        if (read == ERead::Empty) break;
      }
    }
    if (deadline.HasPassed()) return 0;
  }
}
