#include "EchoTool.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include "EchoTerminal.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/Wait.h"
#include "net/ToolSocket.h"
#include "tools/ServerTimeout.h"
#include "tools/textservice/TextServiceClient.h"

namespace {

using namespace std::chrono_literals;

// After the input ends: how long a silent peer is waited for before the run ends.
constexpr auto kLastAnswerWait = 2s;

// What became ready in one wait.
struct CReady {
  bool readable = false;
  bool writable = false;
  bool source = false;
  bool stopped = false;
};

// Waits for the socket (to read, and to write when `wantWrite`), the line source `source`
// (when not negative) or the stop, until `deadline`.
CReady WaitForEither(int socket, bool wantWrite, int source, const CStopSignal& stop,
                     const CDeadline& deadline) {
  CReady ready;
  if (stop.IsStopped()) {
    ready.stopped = true;
    return ready;
  }
  const short socketEvents = static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0));
  pollfd fds[3] = {{stop.Descriptor(), POLLIN, 0}, {socket, socketEvents, 0}, {source, POLLIN, 0}};
  const nfds_t count = source >= 0 ? 3 : 2;
  int result = 0;
  do {
    result = poll(fds, count, deadline.PollTimeout());
  } while (result < 0 && errno == EINTR);
  ready.stopped = stop.IsStopped();
  ready.readable = (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
  ready.writable = (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
  ready.source = count == 3 && fds[2].revents != 0;
  return ready;
}

// Sends waiting to go out. Sent without waiting, so the run goes on reading while a peer that
// echoes slowly holds them back: a blocking send could wait for a peer that itself waits for
// us to read.
class CSendQueue {
 public:
  explicit CSendQueue(bool datagrams) : m_datagrams(datagrams) {}
  void Add(std::string piece) {
    m_bytes += piece.size();
    m_pieces.push_back(std::move(piece));
  }
  size_t Bytes() const { return m_bytes; }
  bool Empty() const { return m_pieces.empty(); }
  // Sends what the socket takes now; false on a socket error (errno set).
  bool Flush(int fd) {
    while (!m_pieces.empty()) {
      const std::string& piece = m_pieces.front();
      const ssize_t count =
          send(fd, piece.data() + m_offset, piece.size() - m_offset, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (count < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
      }
      m_offset += static_cast<size_t>(count);
      if (m_datagrams || m_offset == piece.size()) {
        m_bytes -= piece.size();
        m_pieces.pop_front();
        m_offset = 0;
      }
    }
    return true;
  }

 private:
  bool m_datagrams;
  std::deque<std::string> m_pieces;
  size_t m_offset = 0;  // of the front piece, already sent
  size_t m_bytes = 0;
};

// No more input is read while this much waits to be sent.
constexpr size_t kMaxQueued = 64 * 1024;

// Keeps the first `limit` bytes of what was sent, for the report.
void KeepSent(std::string& sent, std::string_view text) {
  if (sent.size() < kMaxTextAnswer) sent.append(text.substr(0, kMaxTextAnswer - sent.size()));
}

}  // namespace

int CStdinLineSource::Descriptor() const { return m_ended ? -1 : STDIN_FILENO; }

bool CStdinLineSource::Read(std::vector<CEchoInputPiece>& pieces) {
  if (m_ended) return false;
  char buffer[4096];
  ssize_t count = 0;
  do {
    count = read(STDIN_FILENO, buffer, sizeof buffer);
  } while (count < 0 && errno == EINTR);
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  if (count > 0) m_partial.append(buffer, static_cast<size_t>(count));
  for (size_t end = m_partial.find('\n'); end != std::string::npos; end = m_partial.find('\n')) {
    std::string line = m_partial.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pieces.push_back({std::move(line), true});
    m_partial.erase(0, end + 1);
  }
  if (count > 0) {
    if (m_partial.size() >= kMaxHeldInputLine) {
      // A CR that may start a CR LF stays for the next read.
      const size_t kept = m_partial.back() == '\r' ? 1 : 0;
      pieces.push_back({m_partial.substr(0, m_partial.size() - kept), false});
      m_partial.erase(0, m_partial.size() - kept);
    }
    return true;
  }
  // End of input, or input that cannot be read: what is left is the last line.
  if (!m_partial.empty()) {
    if (m_partial.back() == '\r') m_partial.pop_back();
    pieces.push_back({std::exchange(m_partial, {}), true});
  }
  m_ended = true;
  return false;
}

const CToolIdentity CEchoTool::kIdentity{ids::kCaptionEcho, ids::kCommandEcho, "Echo Plus", "echo",
                                         "sends standard input to an echo service (TCP or UDP 7) "
                                         "or any port and prints what comes back"};

std::vector<CInputField<CEchoTool::Input>> CEchoTool::Inputs() {
  return {{{"HOST", "5015.1066", nullptr, "host name or address"}, &Input::host}};
}

std::vector<CSettingField<CEchoTool::Settings>> CEchoTool::SettingFields() {
  // Each choice is a group of two radio buttons on the page. On the command line standard
  // input goes line by line; --port leaves the echo port, --udp the TCP connection.
  const auto pair = [](const char* name, ESettingKind kind, const char* group, uint32_t byDefault,
                       const char* help, CSettingRadio first, CSettingRadio second) {
    return CSettingDeclaration{.name = name,
                               .kind = kind,
                               .control = ESettingControl::kRadioGroup,
                               .controlId = group,
                               .defaultValue = byDefault,
                               .minimum = 0,
                               .maximum = 1,
                               .labelKey = std::string("5015.") + group,
                               .help = help,
                               .radios = {std::move(first), std::move(second)}};
  };
  std::vector<CSettingField<Settings>> fields{
      {pair("UseEcho", ESettingKind::kChoice, "service", 1, "", {1, "1106", "5015.1106"},
            {0, "1027", "5015.1027"}),
       &Settings::useEcho},
      {pair("UseTCP", ESettingKind::kChoice, "1093", 1,
            "a connected UDP socket rather than a TCP connection", {0, "1025", "5015.1025"},
            {1, "1026", "5015.1026"}),
       &Settings::useTcp},
      {pair("OnEnter", ESettingKind::kChoice, "start", 1, "", {1, "1046", "5015.1046"},
            {0, "1047", "5015.1047"}),
       &Settings::onEnter},
      {pair("EnterCRLF", ESettingKind::kFlag, "enter", 0, "end each line with CR LF rather than CR",
            {0, "1048", "5015.1048"}, {1, "1049", "5015.1049"}),
       &Settings::enterCrLf},
      {{"ShowAsHex", ESettingKind::kFlag, ESettingControl::kCheckBox, "1091", 0, 0, 1, "5015.1091",
        nullptr, "show what comes back as a hex dump"},
       &Settings::showAsHex},
      {{"Port", ESettingKind::kNumber, ESettingControl::kNumberField, "1056", kEchoPort, 0, 65535,
        "5015.1027", "N", "a port other than the echo port 7"},
       &Settings::port},
      TimeoutSettingField(&Settings::timeout, kDefaultEchoConnectSeconds,
                          "give up on a host that does not take the connection within this long"),
  };
  fields[0].declared.option = "";
  fields[1].declared.option = "udp";
  fields[1].declared.optionClears = true;
  fields[2].declared.option = "";
  fields[3].declared.option = "crlf-enter";
  fields[4].declared.option = "hex";
  fields[5].declared.optionClearsSetting = "UseEcho";
  return fields;
}

std::vector<std::string> CEchoTool::Columns() { return {}; }
std::vector<CReadoutDeclaration> CEchoTool::Readouts() { return {}; }

CResult CEchoTool::Check(Input& input, const Settings& settings) {
  return CheckEchoInput(input.host, settings.useEcho, settings.port);
}

CResult CEchoTool::Run(const Input& input, const Settings& settings, Services& services,
                       const CStopSignal& stop, IRunListener& listener) {
  CToolSocket socket(stop);
  const auto port = static_cast<uint16_t>(EchoTargetPort(settings.useEcho, settings.port));
  if (!socket.Create(settings.useTcp ? SOCK_STREAM : SOCK_DGRAM) ||
      !socket.Connect(input.host, port, CDeadline::In(std::chrono::seconds(settings.timeout)))) {
    if (stop.IsStopped()) return CResult::Stopped();
    if (socket.LastError() == ETIMEDOUT) return NoAnswerWithin(input.host, settings.timeout);
    return CResult::Failed(ids::kCannotConnect, input.host);
  }
  CEchoTyping typing(settings.onEnter, settings.enterCrLf);
  CEchoLineEnds lineEnds;
  CSendQueue queue(!settings.useTcp);
  std::string sentText;
  uint64_t sent = 0;
  uint64_t received = 0;
  bool inputOpen = services.lines != nullptr;
  auto lastHeard = CSteadyClock::now();
  const auto finish = [&](CResult ending) {
    listener.OnReadout("sent", sentText, EReadoutColor::kDefault);
    return ending;
  };
  const auto socketFailed = [&](int error) {
    if (stop.IsStopped()) return finish(CResult::Stopped());
    listener.OnStatus(
        FormatMessageText(UiText("text.reset"), std::vector<std::string>{std::strerror(error)}));
    return finish(CResult::Failed(0));
  };

  while (inputOpen || !queue.Empty() || received < sent) {
    const bool wantSource = inputOpen && queue.Bytes() < kMaxQueued;
    const int sourceFd = wantSource ? services.lines->Descriptor() : -1;
    CDeadline deadline = CDeadline::Never();
    if (wantSource && sourceFd < 0) {
      deadline = CDeadline::In(0ms);  // lines that never need waiting for
    } else if (!inputOpen && queue.Empty()) {
      deadline = CDeadline::At(lastHeard + kLastAnswerWait);
      if (deadline.HasPassed()) break;
    }
    CReady ready = WaitForEither(socket.Handle(), !queue.Empty(), sourceFd, stop, deadline);
    if (ready.stopped) return finish(CResult::Stopped());
    if (wantSource && sourceFd < 0) ready.source = true;

    if (ready.source) {
      std::vector<CEchoInputPiece> pieces;
      inputOpen = services.lines->Read(pieces);
      if (!inputOpen) lastHeard = CSteadyClock::now();
      const auto type = [&](char ch) {
        for (std::string& send : typing.Type(ch)) {
          sent += send.size();
          queue.Add(std::move(send));
        }
      };
      for (const CEchoInputPiece& piece : pieces) {
        for (const char ch : piece.text) type(ch);
        if (piece.endsLine) type('\r');  // the Enter key
        KeepSent(sentText, piece.text);
        if (piece.endsLine) KeepSent(sentText, "\r\n");
      }
      ready.writable = !queue.Empty();
    }
    if (ready.writable) {
      if (!queue.Flush(socket.Handle())) return socketFailed(errno);
      // The wait for the last answers starts once the last send has gone.
      if (!inputOpen && queue.Empty()) lastHeard = CSteadyClock::now();
    }

    if (ready.readable) {
      char chunk[kEchoBufferSize];
      const ssize_t count = socket.Receive(chunk, sizeof chunk);
      if (count < 0) return socketFailed(socket.LastError());
      if (count == 0 && settings.useTcp) break;  // the peer closed
      const std::string_view bytes(chunk, static_cast<size_t>(count));
      received += bytes.size();
      lastHeard = CSteadyClock::now();
      if (!bytes.empty()) {
        listener.OnText(settings.showAsHex ? FormatHexDump(bytes) : lineEnds.Convert(bytes));
      }
      if (received >= kMaxTextAnswer) {
        listener.OnStatus(FormatMessageText(UiText("text.truncated"),
                                            std::vector{std::to_string(kMaxTextAnswer)}));
        return finish(CResult::Failed(0));
      }
    }
  }
  return finish(CResult::Ok());
}

std::string CEchoTool::Report(const Input& input, const Settings& /*settings*/,
                              const CRunOutput& output) {
  return FormatEchoReport(input.host, output.Readout("sent", {}), output.text);
}

const CToolDescriptor& EchoTool() { return DescriptorOf<CEchoTool>(); }
