#pragma once
// The tool tabs in tab order: dialog id (= caption string id), Window menu command, and the
// page that the tab holds once it is built.

#include <functional>

class CToolPage;
class QWidget;

struct CToolTab {
  int index;                                          // tab order
  unsigned templateId;                                // caption string and icon
  unsigned commandId;                                 // "창(&W)" menu and toolbar command
  bool needsMib;                                      // only with the network status agent
  std::function<CToolPage*(QWidget* parent)> create;  // empty until the page exists
};

inline constexpr int kToolTabCount = 20;

// The main toolbar's order of the tool commands.
inline constexpr unsigned kToolbarToolCommands[kToolTabCount] = {
    32783, 32784, 32789, 32785, 32786, 32787, 32796, 32797, 32788, 32806,
    32790, 32791, 32792, 32793, 32807, 32798, 32810, 32799, 32800, 32809};
