#include "CliRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

// Whether process `pid` has SIGINT blocked, as a program does that takes Ctrl-C through a
// signalfd: from then on a SIGINT is its stop, not its end.
bool TakesInterrupts(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) {
      return (std::strtoull(line.c_str() + 7, nullptr, 16) & (1ULL << (SIGINT - 1))) != 0;
    }
  }
  return false;
}

// A file in the test's temporary folder that is removed with this object.
class CTempFile {
 public:
  CTempFile() {
    const char* folder = std::getenv("TMPDIR");
    m_path = std::string(folder != nullptr ? folder : "/tmp") + "/cli-XXXXXX";
    const int fd = mkstemp(m_path.data());
    if (fd < 0) throw std::runtime_error("mkstemp " + m_path);
    close(fd);
  }
  ~CTempFile() { unlink(m_path.c_str()); }
  CTempFile(const CTempFile&) = delete;
  CTempFile& operator=(const CTempFile&) = delete;

  const char* Path() const { return m_path.c_str(); }
  void Write(const std::string& text) const { std::ofstream(m_path, std::ios::binary) << text; }
  std::string Text() const {
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string m_path;
};

// The terminal the program writes its stdout to. Raw, so that LF is not rewritten as CR LF.
struct CPseudoTerminal {
  int master = -1;
  int slave = -1;

  CPseudoTerminal() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty");
    }
    // Neither end may leak into the program beyond the stdout it gets by dup2.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  ~CPseudoTerminal() {
    CloseSlave();
    close(master);
  }
  CPseudoTerminal(const CPseudoTerminal&) = delete;
  CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

  // Our copy of the slave must go, or the master never reads EIO when the program ends.
  void CloseSlave() {
    if (slave >= 0) close(slave);
    slave = -1;
  }

  // Reads until the last holder of the slave has closed it, or until `deadline`: a process
  // the program left behind may hold the terminal after the program itself was killed.
  std::string ReadUntilClosed(std::chrono::steady_clock::time_point deadline) const {
    std::string text;
    char chunk[4096];
    for (;;) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{master, POLLIN, 0};
      const int polled = poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
      if (polled < 0 && errno == EINTR) continue;
      if (polled != 1) break;
      const ssize_t n = read(master, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // EIO once the program has closed the terminal
      text.append(chunk, static_cast<size_t>(n));
    }
    return text;
  }
};

// The test's environment with the given "NAME=VALUE" entries replacing or adding to it; the
// pointers stay valid while `overrides` and the process environment do.
std::vector<char*> Environment(const std::vector<std::string>& overrides) {
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(overrides.begin(), overrides.end(), [&](const auto& o) {
      return o.size() > name.size() && o.compare(0, name.size(), name) == 0 &&
             o[name.size()] == '=';
    });
    if (!replaced) entries.push_back(*entry);
  }
  for (const std::string& entry : overrides) entries.push_back(const_cast<char*>(entry.c_str()));
  entries.push_back(nullptr);
  return entries;
}

}  // namespace

CCliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const CCliOptions& options) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::optional<CTempFile> in;
  if (!options.input.empty()) {
    in.emplace();
    in->Write(options.input);
  }
  const CTempFile out, err;
  std::optional<CPseudoTerminal> terminal;
  if (options.terminal) terminal.emplace();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in ? in->Path() : "/dev/null", O_RDONLY,
                                   0);
  if (terminal) {
    posix_spawn_file_actions_adddup2(&actions, terminal->slave, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.Path(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.Path(), O_WRONLY, 0);
  pid_t pid = -1;
  const std::vector<char*> envp = Environment(options.environment);
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                                  const_cast<char* const*>(envp.data()));
  posix_spawn_file_actions_destroy(&actions);
  if (terminal) terminal->CloseSlave();
  CCliRun run;
  if (spawned != 0) return run;

  const auto start = std::chrono::steady_clock::now();
  std::jthread watchdog([&](std::stop_token token) {
    std::mutex mutex;
    std::condition_variable_any wake;
    // True when the time came with the run still going.
    const auto sleepUntil = [&](std::chrono::steady_clock::time_point until) {
      std::unique_lock lock(mutex);
      wake.wait_until(lock, token, until, [] { return false; });
      return !token.stop_requested();
    };
    if (options.interruptAfter && sleepUntil(start + *options.interruptAfter)) {
      auto check = std::chrono::steady_clock::now();
      while (!TakesInterrupts(pid) && check < start + options.guard) {
        check += std::chrono::milliseconds(5);
        if (!sleepUntil(check)) break;
      }
      if (!token.stop_requested()) kill(pid, SIGINT);
    }
    if (sleepUntil(start + options.guard)) kill(pid, SIGKILL);
  });
  if (terminal) run.out = terminal->ReadUntilClosed(start + options.guard);
  // Waits without reaping, so that the pid cannot be reused by another process while the
  // watchdog may still signal it.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  watchdog.request_stop();
  watchdog.join();
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (!terminal) run.out = out.Text();
  run.err = err.Text();
  return run;
}
