// morvane-cli: every tool of the suite without a window.

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "ToolCommand.h"
#include "core/BuildInfo.h"
#include "core/CurlOnDemand.h"
#include "core/OpenFileLimit.h"
#include "tools/ToolRegistry.h"

namespace {

void PrintUsage(FILE* out) {
  std::fputs("usage: morvane-cli TOOL [options] ARGS\n\ntools:\n", out);
  for (const CToolEntry& entry : ToolRegistry()) {
    if (entry.tool == nullptr) continue;
    std::fprintf(out, "  %-12s %s\n", entry.tool->identity.cliName, entry.tool->identity.summary);
  }
  std::fputs(
      "\nmorvane-cli TOOL --help lists a tool's options; morvane-cli --version prints the "
      "version.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  RaiseOpenFileLimit();
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (name == "--version") {
    std::printf("morvane-cli %s\n", kMorvaneVersion);
    return kExitOk;
  }
  const CToolDescriptor* tool = FindTool(name);
  if (tool == nullptr) {
    std::fprintf(stderr, "morvane-cli: unknown tool %s\n", name.c_str());
    PrintUsage(stderr);
    return kExitUsage;
  }
  const int status = RunToolCommand(*tool, std::vector<std::string>(argv + 2, argv + argc));
  ReleaseCurlIfLoaded();
  return status;
}
