#pragma once
// The tool tabs in tab order, from the tool registry: dialog id (= caption string id), Window
// menu command, and the page that the tab holds once it is built.

#include <functional>

#include "tools/ToolRegistry.h"

class CToolPage;
class QWidget;

struct CToolTab {
  int index;                                          // tab order
  unsigned templateId;                                // caption string and icon
  unsigned commandId;                                 // "창(&W)" menu and toolbar command
  bool needsMib;                                      // only with the network status agent
  std::function<CToolPage*(QWidget* parent)> create;  // empty until the page exists
};

inline constexpr int kToolTabCount = kToolCount;
