// morvane-cli: every tool of the suite without a window.

#include <clocale>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "CliCommon.h"

namespace {

std::vector<CCliCommand> AllCommands() {
  std::vector<CCliCommand> commands = IcmpCommands();
  for (auto* family : {&DnsCommands, &TextServiceCommands}) {
    for (auto& command : family()) commands.push_back(std::move(command));
  }
  return commands;
}

void PrintUsage(const std::vector<CCliCommand>& commands) {
  std::fputs("usage: morvane-cli TOOL [options] ARGS\n\ntools:\n", stderr);
  for (const auto& command : commands) {
    std::fprintf(stderr, "  %-12s %s\n", command.name.c_str(), command.summary.c_str());
  }
  std::fputs("\nmorvane-cli TOOL --help lists a tool's options.\n", stderr);
}

void PrintCommandHelp(const CCliCommand& command) {
  std::printf("usage: morvane-cli %s %s\n%s\n\noptions:\n", command.name.c_str(),
              command.synopsis.c_str(), command.summary.c_str());
  auto line = [](const std::string& name, const std::string& value, const std::string& help) {
    const std::string left = "--" + name + (value.empty() ? "" : " " + value);
    std::printf("  %-22s %s\n", left.c_str(), help.c_str());
  };
  for (const auto& option : command.options) line(option.name, option.valueName, option.help);
  line("crlf", "", "keep CR LF line ends in the report");
  line("help", "", "show this help");
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::vector<CCliCommand> commands = AllCommands();
  if (argc < 2) {
    PrintUsage(commands);
    return kExitUsage;
  }
  const std::string name = argv[1];
  for (const auto& command : commands) {
    if (command.name != name) continue;
    CCommandArgs args;
    std::string error;
    if (!args.Parse(std::vector<std::string>(argv + 2, argv + argc), command.options, error)) {
      std::fprintf(stderr, "morvane-cli %s: %s\n", name.c_str(), error.c_str());
      return kExitUsage;
    }
    if (args.Has("help")) {
      PrintCommandHelp(command);
      return kExitOk;
    }
    if (static_cast<int>(args.Positional().size()) > command.maxPositional) {
      std::fprintf(stderr, "morvane-cli %s: too many arguments\n", name.c_str());
      return kExitUsage;
    }
    const int status = command.run(args);
    curl_global_cleanup();
    return status;
  }
  if (name == "--help" || name == "-h") {
    PrintUsage(commands);
    return kExitOk;
  }
  std::fprintf(stderr, "morvane-cli: unknown tool %s\n", name.c_str());
  PrintUsage(commands);
  return kExitUsage;
}
