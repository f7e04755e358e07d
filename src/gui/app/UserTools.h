#pragma once
// The user-tool list outside its dialog: stored value, defaults, icons, tips and starting a
// tool.

#include <QIcon>
#include <QString>

#include <optional>
#include <vector>

#include "core/DesktopEntries.h"
#include "core/UserToolArchive.h"

// Command ids of the tools: tool N is kFirstUserToolCommand + N; only those up to
// kLastUserToolCommand can be run, later ones show disabled.
inline constexpr unsigned kFirstUserToolCommand = 1000;
inline constexpr unsigned kLastUserToolCommand = 1010;

// The list stored as "UserTools" at the settings root.
struct CStoredUserTools {
  // The list, which may be empty; nullopt when none is stored or it does not read.
  std::optional<std::vector<COXUserTool>> tools;
  // A stored value that does not read was kept aside here (empty: none, or no copy could be
  // written); `newlyKept` when this load made the copy.
  QString damagedCopy;
  bool damaged = false;
  bool newlyKept = false;
};
CStoredUserTools LoadUserTools();
// Stores `tools` as "UserTools"; false when the settings file cannot be written.
bool StoreUserTools(const std::vector<COXUserTool>& tools);

// The desktop's entries as this process's environment places them: read once per use, for
// the defaults and the programs' icons.
class CDesktopPrograms {
 public:
  CDesktopPrograms();

  // The default tools of this machine (FindDefaultUserTools).
  std::vector<COXUserTool> DefaultTools() const;
  // The desktop's small icon for the program `command` names; a null icon when it has none.
  QIcon GetFileSmallIcon(const QString& command) const;
  // ProgramIcon of the tool's command, or the default user-tool icon.
  QIcon ToolIcon(const COXUserTool& tool) const;

 private:
  CDesktopEnvironment m_desktop;
  std::vector<CDesktopEntry> m_entries;
};

// The button tip of a tool: its menu text as the menu shows it (mnemonic marks taken out),
// cut to the 79 characters a tip of 80 with its terminator holds.
QString UserToolTip(const COXUserTool& tool);

// Starts the tool's program, not waiting for it: its arguments split as a shell would (never
// through one), in its start folder when it names one. False when the arguments do not
// split or the program cannot be started.
bool RunUserTool(const COXUserTool& tool);
