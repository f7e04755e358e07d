#include "CliCommon.h"

#include <cstdio>

#include "core/TextHelpers.h"

bool CCommandArgs::Parse(const std::vector<std::string>& args, const std::vector<COption>& options,
                         std::string& error) {
  const std::vector<COption>& all = options;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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

void PrintReport(const CCommandArgs& args, const std::string& report) {
  const std::string text = args.Has("crlf") ? report : CrLfToLf(report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (!text.empty() && text.back() != '\n') std::fputs(args.Has("crlf") ? "\r\n" : "\n", stdout);
  std::fflush(stdout);
}

void PrintMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
