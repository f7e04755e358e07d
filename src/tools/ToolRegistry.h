#pragma once
// The tools in tab order, as Tools.def lists them.

#include <span>

#include "ToolDefinition.h"

struct CToolEntry {
  int index;                    // tab order
  unsigned templateId;          // caption string and icon
  unsigned commandId;           // "창(&W)" menu and toolbar command
  bool needsMib;                // only with the network status agent
  const CToolDescriptor* tool;  // nullptr while the tool is not built
};

inline constexpr int kToolCount = 20;

// All twenty rows, in tab order.
std::span<const CToolEntry> ToolRegistry();
// The built tool whose command-line name is `cliName`; nullptr when there is none.
const CToolDescriptor* FindTool(std::string_view cliName);

// The main toolbar's order of the tool commands.
inline constexpr unsigned kToolbarToolCommands[kToolCount] = {
    32783, 32784, 32789, 32785, 32786, 32787, 32796, 32797, 32788, 32806,
    32790, 32791, 32792, 32793, 32807, 32798, 32810, 32799, 32800, 32809};

#define TOOL(Name) const CToolDescriptor& Name##Tool();
#define PLANNED(templateId, commandId, needsMib)
#include "Tools.def"
#undef TOOL
#undef PLANNED
