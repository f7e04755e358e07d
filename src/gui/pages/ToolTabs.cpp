#include "ToolTabs.h"

#include <array>

namespace {

std::array<CToolTab, kToolTabCount> MakeTabs() {
  std::array<CToolTab, kToolTabCount> tabs{};
  size_t row = 0;
  const auto add = [&](std::function<CToolPage*(QWidget*)> create) {
    const CToolEntry& entry = ToolRegistry()[row];
    tabs.at(row) = {entry.index, entry.templateId, entry.commandId, entry.needsMib,
                    std::move(create)};
    ++row;
  };
#define TOOL(Name) add(Create##Name##Page);
#define PLANNED(templateId, commandId, needsMib) add({});
#include "tools/Tools.def"
#undef TOOL
#undef PLANNED
  return tabs;
}

}  // namespace

const CToolTab* ToolTabs() {
  static const std::array<CToolTab, kToolTabCount> tabs = MakeTabs();
  return tabs.data();
}
