#include "ToolRegistry.h"

#include <array>

namespace {

std::array<CToolEntry, kToolCount> MakeRegistry() {
  std::array<CToolEntry, kToolCount> entries{};
  int index = 0;
  const auto add = [&](unsigned templateId, unsigned commandId, bool needsMib,
                       const CToolDescriptor* tool) {
    entries.at(static_cast<size_t>(index)) = {index, templateId, commandId, needsMib, tool};
    ++index;
  };
#define TOOL(Name)                                                       \
  add(Name##Tool().identity.templateId, Name##Tool().identity.commandId, \
      Name##Tool().identity.needsMib, &Name##Tool());
#define PLANNED(templateId, commandId, needsMib) add(templateId, commandId, needsMib, nullptr);
#include "Tools.def"
#undef TOOL
#undef PLANNED
  return entries;
}

}  // namespace

std::span<const CToolEntry> ToolRegistry() {
  static const std::array<CToolEntry, kToolCount> registry = MakeRegistry();
  return registry;
}

const CToolDescriptor* FindTool(std::string_view cliName) {
  for (const CToolEntry& entry : ToolRegistry()) {
    if (entry.tool != nullptr && cliName == entry.tool->identity.cliName) return entry.tool;
  }
  return nullptr;
}
