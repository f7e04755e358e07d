#include "CliCommon.h"

#include <unistd.h>

#include <cstdio>

#include "core/TextHelpers.h"

std::string OptionSpelling(const COption& option) {
  const std::string shortForm =
      option.shortName != 0 ? std::string("-") + option.shortName + ", " : std::string();
  return shortForm + "--" + option.name;
}

bool CCommandArgs::Parse(const std::vector<std::string>& args, const std::vector<COption>& options,
                         std::string& error) {
  const std::vector<COption>& all = options;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // A declared one-letter option stands for its long form; any other "-x" is an operand,
    // as it always was.
    if (!optionsEnded && arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
      for (const auto& candidate : all) {
        if (candidate.shortName == arg[1]) arg = "--" + candidate.name;
      }
    }
    if (optionsEnded || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      if (arg == "--") {
        optionsEnded = true;
        continue;
      }
      m_positional.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inlineValue;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.erase(eq);
    }
    const COption* option = nullptr;
    for (const auto& candidate : all) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) {
      error = "unknown option --" + name;
      return false;
    }
    if (option->valueName.empty()) {
      if (inlineValue) {
        error = "--" + name + " takes no value";
        return false;
      }
      m_values[name] = "1";
    } else if (inlineValue) {
      m_values[name] = *inlineValue;
    } else if (i + 1 < args.size()) {
      m_values[name] = args[++i];
    } else {
      error = "--" + name + " needs " + option->valueName;
      return false;
    }
  }
  return true;
}

std::string CCommandArgs::Value(const std::string& name, const std::string& fallback) const {
  const auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second;
}

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

void WriteOut(const std::string& text) {
  static const bool terminal = IsTerminal(stdout);
  const std::string shown = terminal ? ShowControlCharacters(text) : text;
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
}

void PrintReport(const CCommandArgs& args, const std::string& report) {
  std::string text = args.Has("crlf") ? report : CrLfToLf(report);
  if (!text.empty() && text.back() != '\n') text += args.Has("crlf") ? "\r\n" : "\n";
  WriteOut(text);
}

void PrintMessage(const std::string& text) {
  static const bool terminal = IsTerminal(stderr);
  std::fprintf(stderr, "%s\n", (terminal ? ShowControlCharacters(text) : text).c_str());
}
