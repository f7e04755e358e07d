#pragma once
// What every command of morvane-cli shares: option parsing, report printing, exit codes.

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the tool's message box text went to stderr
inline constexpr int kExitUsage = 2;

struct COption {
  std::string name;       // without the leading "--"
  std::string valueName;  // empty for a flag
  std::string help;
  char shortName = 0;  // "-4" for '4'; 0 when the option has no one-letter form
};

// "-4, --ipv4", or "--name" for an option without a one-letter form.
std::string OptionSpelling(const COption& option);

class CCommandArgs {
 public:
  // Parses `args` against `options`; false with `error` set on a usage error.
  bool Parse(const std::vector<std::string>& args, const std::vector<COption>& options,
             std::string& error);

  bool Has(const std::string& name) const { return m_values.count(name) != 0; }
  std::string Value(const std::string& name, const std::string& fallback = {}) const;
  const std::vector<std::string>& Positional() const { return m_positional; }

 private:
  std::map<std::string, std::string> m_values;
  std::vector<std::string> m_positional;
};

// Whether `stream` is a terminal.
bool IsTerminal(FILE* stream);
// Writes `text` to stdout; on a terminal with control characters made visible, into a pipe
// or file as it is.
void WriteOut(const std::string& text);
// A report on stdout, LF line ends unless --crlf was given.
void PrintReport(const CCommandArgs& args, const std::string& report);
// A message box text on stderr (control characters made visible on a terminal).
void PrintMessage(const std::string& text);
