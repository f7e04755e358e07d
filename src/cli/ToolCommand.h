#pragma once
// One runner for every tool: options from the tool's settings and inputs, Ctrl-C stops the
// run, rows print as they come, the page's report (or --json) at the end.

#include <string>
#include <vector>

#include "tools/ToolDefinition.h"

// Runs `tool` with the command-line arguments after its name; the exit status.
int RunToolCommand(const CToolDescriptor& tool, const std::vector<std::string>& args);

// `morvane-cli TOOL --help`.
void PrintToolHelp(const CToolDescriptor& tool);
