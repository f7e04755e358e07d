// ping, trace and pingscan on the command line: the pages' runs and reports without a window.
// Rows print as they come; Ctrl-C stops the run, and the report of what was done follows.

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <thread>

#include "CliCommon.h"
#include "core/HostInput.h"
#include "core/StopSignal.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "net/HostNames.h"
#include "net/IcmpEcho.h"
#include "tools/icmp/IcmpRuns.h"

namespace {

constexpr unsigned kPingCaption = 5001;
constexpr unsigned kTraceCaption = 5002;
constexpr unsigned kPingScanCaption = 5016;
constexpr unsigned kHostInvalid = 106;
constexpr unsigned kServerMissing = 139;

// A numeric option, its range and the setting it fills. The ranges are the pages' spin
// ranges; ping's delay has its validation range 1..32000.
struct CNumberOption {
  const char* name;
  uint32_t low, high;
  uint32_t* value;
};

// Fills the settings from the options given; false, with the reason, when a value is not a
// plain decimal number in its range.
bool ReadNumbers(const CCommandArgs& args, std::initializer_list<CNumberOption> options,
                 std::string& error) {
  for (const CNumberOption& option : options) {
    if (!args.Has(option.name)) continue;
    const std::string text = args.Value(option.name);
    uint32_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        number < option.low || number > option.high) {
      error = std::string("--") + option.name + " takes a number from " +
              std::to_string(option.low) + " to " + std::to_string(option.high);
      return false;
    }
    *option.value = number;
  }
  return true;
}

int UsageError(const char* command, const std::string& error) {
  std::fprintf(stderr, "morvane-cli %s: %s\n", command, error.c_str());
  return kExitUsage;
}

// While it exists, SIGINT stops the run instead of ending the process. The signal is blocked
// and read from a descriptor by a watcher thread, because CStopSignal::Stop is not safe in a
// signal handler; threads the run starts inherit the block.
class CInterruptStops {
 public:
  explicit CInterruptStops(CStopSignal& stop) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &m_previousMask);
    m_fd = signalfd(-1, &interrupt, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_fd < 0) {  // Ctrl-C then ends the process as usual rather than being lost
      pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
      return;
    }
    m_watcher = std::thread([this, &stop] {
      pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_done.Descriptor(), POLLIN, 0}};
      while (true) {
        if (poll(fds, 2, -1) < 0) {
          if (errno == EINTR) continue;
          break;
        }
        if (fds[1].revents != 0) break;
        signalfd_siginfo info;
        while (read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) stop.Stop();
      }
    });
  }
  ~CInterruptStops() {
    if (m_fd < 0) return;
    m_done.Stop();
    m_watcher.join();
    close(m_fd);
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
  }
  CInterruptStops(const CInterruptStops&) = delete;
  CInterruptStops& operator=(const CInterruptStops&) = delete;

 private:
  sigset_t m_previousMask{};
  int m_fd = -1;
  CStopSignal m_done;
  std::thread m_watcher;
};

// Prints each row as it comes (cells each followed by a TAB, as in the report's list) and
// keeps what the report needs.
class CPrintingListener final : public IIcmpRunListener {
 public:
  explicit CPrintingListener(const CCommandArgs& args)
      : m_lineEnd(args.Has("crlf") ? "\r\n" : "\n") {}

  void OnRow(const std::vector<std::string>& cells) override {
    std::string line;
    for (const auto& cell : cells) line += cell + "\t";
    line += m_lineEnd;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    m_rows.push_back(cells);
  }
  void OnReadouts(const CPingReadouts& readouts) override { m_readouts = readouts; }
  void OnMessage(const std::string& text) override { m_message = text; }

  const std::vector<std::vector<std::string>>& Rows() const { return m_rows; }
  const CPingReadouts& Readouts() const { return m_readouts; }
  const std::string& Message() const { return m_message; }

 private:
  std::string m_lineEnd;
  std::vector<std::vector<std::string>> m_rows;
  CPingReadouts m_readouts = CPingStatistics::ClearedReadouts();
  std::string m_message;
};

// Runs `run` with the system's echo service and resolver, Ctrl-C stopping it; true when it
// ended without a message (which then went to stderr).
template <class TRun>
bool RunWithServices(CPrintingListener& listener, TRun run) {
  CStopSignal stop;
  CIcmpEcho icmp(EIcmpSocketKind::Automatic, &stop);
  CSystemHostNames names;
  {
    const CInterruptStops interrupt(stop);
    run(icmp, names, stop);
  }
  if (listener.Message().empty()) return true;
  PrintMessage(listener.Message());
  return false;
}

// The HOST operand, normalised; empty when none or only blanks were given.
std::string HostOperand(const CCommandArgs& args) {
  std::string host = args.Positional().empty() ? "" : args.Positional().front();
  if (!NormalizeHostInput(host)) host.clear();
  return host;
}

int RunPingCommand(const CCommandArgs& args) {
  CPingSettings settings;
  std::string error;
  if (!ReadNumbers(args,
                   {{"num-pings", 0, 999, &settings.numPings},
                    {"packet-size", 0, 4096, &settings.packetSize},
                    {"delay", 1, 32000, &settings.delay},
                    {"timeout", 0, 360, &settings.timeout}},
                   error)) {
    return UsageError("ping", error);
  }
  settings.endless = args.Has("endless");
  settings.nsLookup = args.Has("ns-lookup");
  const std::string host = HostOperand(args);
  if (host.empty()) {
    PrintMessage(LoadString(kServerMissing));
    return kExitFailure;
  }
  CPrintingListener listener(args);
  if (!RunWithServices(listener, [&](IIcmpEcho& icmp, IHostNames& names, CStopSignal& stop) {
        RunPing(host, settings, icmp, names, stop, listener);
      })) {
    return kExitFailure;
  }
  PrintReport(args,
              FormatPingReport({LoadString(kPingCaption), UiText("5001.1064"), host,
                                UiText("5001.1065"), UiText("5001.1066"), UiText("5001.1067"),
                                settings, UiText("5001.1069"), UiText("5001.1070"),
                                UiText("5001.1071"), UiText("5001.1072"), UiText("5001.1073"),
                                listener.Readouts(), ListToText(PingColumns(), listener.Rows())}));
  return kExitOk;
}

int RunTraceCommand(const CCommandArgs& args) {
  CTraceSettings settings;
  std::string error;
  if (!ReadNumbers(args,
                   {{"packet-size", 0, 4096, &settings.packetSize},
                    {"delay", 0, 32000, &settings.delay},
                    {"timeout", 0, 360, &settings.timeout},
                    {"max-hops", 0, 999, &settings.maxHops}},
                   error)) {
    return UsageError("trace", error);
  }
  settings.nsLookup = args.Has("ns-lookup");
  const std::string host = HostOperand(args);
  if (host.empty()) {
    PrintMessage(LoadString(kServerMissing));
    return kExitFailure;
  }
  CPrintingListener listener(args);
  if (!RunWithServices(listener, [&](IIcmpEcho& icmp, IHostNames& names, CStopSignal& stop) {
        RunTraceRoute(host, settings, icmp, names, stop, listener);
      })) {
    return kExitFailure;
  }
  PrintReport(args, FormatTraceReport({LoadString(kTraceCaption), UiText("5002.1064"), host,
                                       UiText("5002.1065"), UiText("5002.1066"),
                                       UiText("5002.1067"), UiText("5002.1074"), settings,
                                       ListToText(TraceColumns(), listener.Rows())}));
  return kExitOk;
}

int RunPingScanCommand(const CCommandArgs& args) {
  CPingScanSettings settings;
  std::string error;
  if (!ReadNumbers(args,
                   {{"packet-size", 0, 4096, &settings.packetSize},
                    {"delay", 0, 32000, &settings.delay},
                    {"timeout", 0, 360, &settings.timeout}},
                   error)) {
    return UsageError("pingscan", error);
  }
  settings.nsLookup = args.Has("ns-lookup");
  // As the page does: an empty end is the start; a blank host is refused.
  const auto& operands = args.Positional();
  std::string start = operands.empty() ? "" : operands[0];
  std::string end = operands.size() < 2 || operands[1].empty() ? start : operands[1];
  if (start.empty()) {
    PrintMessage(LoadString(kServerMissing));
    return kExitFailure;
  }
  if (!NormalizeHostInput(start) || !NormalizeHostInput(end)) {
    PrintMessage(LoadString(kHostInvalid));
    return kExitFailure;
  }
  CPrintingListener listener(args);
  if (!RunWithServices(listener, [&](IIcmpEcho& icmp, IHostNames& names, CStopSignal& stop) {
        RunPingScan(start, end, settings, icmp, names, stop, listener);
      })) {
    return kExitFailure;
  }
  PrintReport(args, FormatPingScanReport(
                        {LoadString(kPingScanCaption), UiText("5016.1064"), start,
                         UiText("5016.end"), end, UiText("5016.1065"), UiText("5016.1066"),
                         UiText("5016.1067"), settings, UiText("5016.1069"), UiText("5016.1070"),
                         UiText("5016.1071"), UiText("5016.1072"), UiText("5016.1073"),
                         listener.Readouts(), ListToText(PingScanColumns(), listener.Rows())}));
  return kExitOk;
}

}  // namespace

std::vector<CCliCommand> IcmpCommands() {
  const COption packetSize{"packet-size", "BYTES", "echo data size, 0..4096 (default 32)"};
  const COption timeout{"timeout", "SECONDS", "reply time-out, 0..360 (default 10)"};
  const COption nsLookup{"ns-lookup", "", "look up the name of the replying address"};
  return {
      {"ping",
       "[options] HOST",
       "sends ICMP echo requests to a host and shows the round-trip times",
       {{"num-pings", "COUNT", "requests to send, 0..999 (default 5)"},
        packetSize,
        {"delay", "MS", "pause after each request, 1..32000 (default 1000)"},
        timeout,
        {"endless", "", "ping until Ctrl-C"},
        nsLookup},
       1,
       RunPingCommand},
      {"trace",
       "[options] HOST",
       "lists the routers on the way to a host (ICMP echo with a growing time to live)",
       {packetSize,
        {"delay", "MS", "pause between hops, 0..32000 (default 1000)"},
        timeout,
        {"max-hops", "COUNT", "highest time to live, 0..999; 255 at most is tried (default 30)"},
        nsLookup},
       1,
       RunTraceCommand},
      {"pingscan",
       "[options] START [END]",
       "sends one ICMP echo request to every address from START to END",
       {packetSize,
        {"delay", "MS", "pause after each request, 0..32000 (default 1000)"},
        timeout,
        {"ns-lookup", "", "look up the name of every address"}},
       2,
       RunPingScanCommand},
  };
}
