#include "PortProbes.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "core/StopSignal.h"
#include "core/TextHelpers.h"
#include "net/ToolSocket.h"

namespace {

constexpr int kUdpTries = 300;
constexpr std::chrono::milliseconds kUdpTryInterval(10);

sockaddr_in Endpoint(in_addr address, uint16_t port) {
  sockaddr_in endpoint{};
  endpoint.sin_family = AF_INET;
  endpoint.sin_addr = address;
  endpoint.sin_port = htons(port);
  return endpoint;
}

// A connect to a free port of the own host from that very port as its source (the kernel
// may pick it) meets itself: nothing listens there, so it does not count.
bool IsConnectedToItself(const CToolSocket& socket) {
  sockaddr_in local{};
  sockaddr_in peer{};
  socklen_t localLength = sizeof local;
  socklen_t peerLength = sizeof peer;
  if (getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
      getpeername(socket.Handle(), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
    return false;
  }
  return local.sin_port == peer.sin_port && local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

}  // namespace

CPortAnswer ProbeTcpPort(in_addr address, uint16_t port, uint32_t timeoutSeconds,
                         bool captureResponse, const CStopSignal& stop) {
  // The budget covers the connect and the response together.
  const CDeadline deadline = timeoutSeconds == 0
                                 ? CDeadline::Never()
                                 : CDeadline::In(std::chrono::seconds(timeoutSeconds));
  CToolSocket socket(stop);
  CPortAnswer answer;
  if (!socket.Create(SOCK_STREAM)) {
    answer.socketError = socket.LastError();
    return answer;
  }
  if (!socket.Connect(Endpoint(address, port), deadline)) {
    // A reset after the handshake (a port that accepts and aborts at once) may be the first
    // thing the connect's check sees; a refused connect reads ECONNREFUSED instead.
    const bool resetAfterConnecting =
        socket.LastError() == ECONNRESET || socket.LastError() == EPIPE;
    answer.open = resetAfterConnecting && !stop.IsStopped();
    return answer;
  }
  if (IsConnectedToItself(socket)) return answer;
  if (!captureResponse) {
    answer.open = !stop.IsStopped();
    return answer;
  }
  char buffer[kMostResponseBytes];
  const ssize_t received = socket.Receive(buffer, sizeof buffer, deadline);
  if (stop.IsStopped()) return answer;
  // The connect was answered: the port is open whether it then says something, nothing in
  // time, or resets (an empty response).
  answer.open = true;
  if (received > 0) answer.response.assign(buffer, static_cast<size_t>(received));
  return answer;
}

CPortAnswer ProbeUdpPort(in_addr address, uint16_t port, const CStopSignal& stop) {
  CToolSocket socket(stop);
  CPortAnswer answer;
  if (!socket.Create(SOCK_DGRAM)) {
    answer.socketError = socket.LastError();
    return answer;
  }
  // Connected, so that only the probed port's datagrams count.
  if (!socket.Connect(Endpoint(address, port)) || !socket.Send(" ")) return answer;
  const CDeadline deadline = CDeadline::In(kUdpTries * kUdpTryInterval);
  char buffer[kMostResponseBytes];
  while (!deadline.HasPassed()) {
    const ssize_t received = socket.Receive(buffer, sizeof buffer, deadline);
    if (received >= 0) {
      answer.open = true;
      answer.response.assign(buffer, static_cast<size_t>(received));
      return answer;
    }
    // ICMP port unreachable, reported on the connected socket: nothing listens there, and
    // nothing will answer.
    if (socket.LastError() == ECONNREFUSED || socket.LastError() == ETIMEDOUT ||
        socket.LastError() == ECANCELED) {
      break;
    }
    // Another error: nothing yet; try again shortly.
    if (stop.WaitFor(kUdpTryInterval)) break;
  }
  return answer;
}

std::string ResponseCell(std::string_view response) {
  response = response.substr(0, response.find('\0'));
  while (!response.empty() && (response.back() == '\n' || response.back() == '\r')) {
    response.remove_suffix(1);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  while (!response.empty()) {
    const char c = response.front();
    const size_t length = Utf8SequenceLength(response);
    // A list cell is one line: TAB, CR and LF within it are escaped like the other controls,
    // and bytes that are not text (a binary answer) as their hex values.
    if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (length == 0) {
      const auto byte = static_cast<unsigned char>(c);
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    } else {
      shown.append(response.substr(0, length));
      response.remove_prefix(length);
      continue;
    }
    response.remove_prefix(1);
  }
  return ShowControlCharacters(shown);
}
