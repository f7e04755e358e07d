#include "IcmpEcho.h"

#include <linux/errqueue.h>
#include <linux/icmp.h>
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
// to 60) and the quoted ICMP header. Longer datagrams are cut, which is harmless: the payload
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

int OpenDatagramSocket(uint16_t& id) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  // The kernel replaces the identifier with the socket's port: bind now to learn it.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  socklen_t length = sizeof local;
  const int on = 1;
  if (setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  id = ntohs(local.sin_port);
  return fd;
}

int OpenRawSocket(uint16_t& id) {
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

// One message from a datagram socket's error queue: a router's answer, with the start of
// our request quoted as the data and the router in SO_EE_OFFENDER.
ERead ReadQueuedError(int fd, uint16_t id, uint16_t sequence, CEchoReply& reply) {
  std::array<uint8_t, kReceiveSize> data;
  alignas(cmsghdr) std::array<char, 512> control;
  iovec io{data.data(), data.size()};
  sockaddr_in target{};
  msghdr message{};
  message.msg_name = &target;
  message.msg_namelen = sizeof target;
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  const ssize_t length = recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
  if (length < 0) return ERead::Empty;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
    const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
    // Local errors (a message too long for the path) are queued here too.
    if (error->ee_origin != SO_EE_ORIGIN_ICMP) continue;
    if (!icmp::IsOurEchoRequest(std::span(data.data(), static_cast<size_t>(length)), id,
                                sequence)) {
      continue;
    }
    const auto* offender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(error));
    reply.address = offender->sin_addr;
    reply.icmpType = error->ee_type;
    reply.icmpCode = error->ee_code;
    return ERead::Ours;
  }
  return ERead::Other;
}

// One datagram from the receive queue: an echo reply (datagram socket), or any ICMP message
// with its IP header (raw socket).
ERead ReadPacket(int fd, EIcmpSocketKind kind, uint16_t id, uint16_t sequence, CEchoReply& reply) {
  std::array<uint8_t, kReceiveSize> data;
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  const ssize_t length = recvfrom(fd, data.data(), data.size(), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (length < 0) {
    // A pending socket error is reported here once, then the queue reads normally.
    return errno == EAGAIN || errno == EWOULDBLOCK ? ERead::Empty : ERead::Other;
  }
  const std::span bytes(data.data(), static_cast<size_t>(length));
  const auto answer = kind == EIcmpSocketKind::Raw ? icmp::MatchRawPacket(bytes, id, sequence)
                                                   : icmp::MatchIcmpMessage(bytes, id, sequence);
  if (!answer) return ERead::Other;
  reply.address = kind == EIcmpSocketKind::Raw ? answer->source : from.sin_addr;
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
  bool busy = false;    // a SendEcho is using the socket: Close must not close it
  bool closed = false;  // Close came during SendEcho; SendEcho closes the socket as it leaves

  // Used by the one SendEcho at a time, outside the lock.
  uint16_t id = 0;
  uint16_t sequence = 0;
  int ttl = -1;  // the socket's IP_TTL, -1 before the first send

  std::string failure;

  // With `lock` held.
  void CloseSocket() {
    if (m_hIcmp >= 0) close(m_hIcmp);
    m_hIcmp = -1;
    kind = EIcmpSocketKind::Automatic;
    closed = false;
  }

  int Exchange(int fd, EIcmpSocketKind socketKind, in_addr destination, const void* data,
               uint16_t size, uint8_t timeToLive, CEchoReply& reply, uint32_t timeoutMs);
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

int CIcmpEcho::Open() {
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
    if (s.wanted != EIcmpSocketKind::Raw) {
      s.m_hIcmp = OpenDatagramSocket(s.id);
      s.kind = EIcmpSocketKind::Datagram;
      if (s.m_hIcmp < 0) error = errno;
    }
    if (s.m_hIcmp < 0 && s.wanted != EIcmpSocketKind::Datagram) {
      s.m_hIcmp = OpenRawSocket(s.id);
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

int CIcmpEcho::SendEcho(in_addr destination, const void* data, uint16_t size, uint8_t ttl,
                        CEchoReply& reply, uint32_t timeoutMs) {
  CState& s = *m_state;
  int fd = -1;
  EIcmpSocketKind kind = EIcmpSocketKind::Automatic;
  {
    const std::lock_guard guard(s.lock);
    if (s.m_hIcmp < 0 || s.closed || s.busy) return 0;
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

int CIcmpEcho::CState::Exchange(int fd, EIcmpSocketKind socketKind, in_addr destination,
                                const void* data, uint16_t size, uint8_t timeToLive,
                                CEchoReply& reply, uint32_t timeoutMs) {
  if (size > icmp::kMaxPayload || (stop != nullptr && stop->IsStopped())) return 0;
  if (timeToLive != ttl) {
    const int value = timeToLive;
    if (setsockopt(fd, IPPROTO_IP, IP_TTL, &value, sizeof value) != 0) return 0;
    ttl = timeToLive;
  }
  const uint16_t seq = ++sequence;
  const auto packet =
      icmp::BuildEchoRequest(id, seq, std::span(static_cast<const uint8_t*>(data), size));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = destination;

  DrainQueues(fd, socketKind);
  const Clock::time_point sent = Clock::now();
  ssize_t written = -1;
  do {
    written = sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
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
        read = ReadQueuedError(fd, id, seq, reply);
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
        const ERead read = ReadPacket(fd, socketKind, id, seq, reply);
        if (read == ERead::Ours) return answered();
        if (read == ERead::Empty) break;
      }
    }
    if (deadline.HasPassed()) return 0;
  }
}
