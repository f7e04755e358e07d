#pragma once
// Runs a program such as morvane-cli to its end and collects its exit status, stdout and
// stderr, for the tests of a command line.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct CCliRun {
  int status = -1;  // exit status; -1 when it did not exit normally (killed, or never started)
  std::string out, err;
};

// Every member has an initialiser so that a designated initialiser may name only some of them
// (-Wmissing-field-initializers).
struct CCliOptions {
  std::string input{};  // standard input; empty: /dev/null
  // stdout on a raw pseudo-terminal instead of a file (a pipe's behaviour).
  bool terminal = false;
  // Sends SIGINT (Ctrl-C) this long after the start, or later, once the program listens for
  // it: a loaded machine may take longer to start it than the test means to wait.
  std::optional<std::chrono::milliseconds> interruptAfter{};
  // Hang guard: a program still running after this is killed with SIGKILL.
  std::chrono::seconds guard{30};
  // "NAME=VALUE" entries set in the program's environment, over the test's own.
  std::vector<std::string> environment{};
};

CCliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const CCliOptions& options = {});
