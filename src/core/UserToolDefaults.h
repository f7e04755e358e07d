#pragma once
// The user tools a first start offers, and the desktop's icon for a tool's program, both
// taken from the desktop entries of the programs installed here.

#include <string>
#include <string_view>
#include <vector>

#include "core/DesktopEntries.h"
#include "core/UserToolArchive.h"

// The tools for an empty list, each only when its program is present:
// 1. and 2. web browsers (category WebBrowser) of two different programs, the desktop's
//    default for http first, then in the order of `entries`;
// 3. when a telnet or ssh client is on PATH, a terminal (category TerminalEmulator; the one
//    x-terminal-emulator leads to first) that starts telnet with "-e", or with only ssh
//    opens a shell to run it from.
// Entries hidden from menus, needing a terminal, or whose TryExec or program is missing, do
// not count. A tool is named by its entry's display name, starts the program found on PATH
// with the entry's arguments, in its Path folder.
std::vector<COXUserTool> FindDefaultUserTools(const std::vector<CDesktopEntry>& entries,
                                              const CDesktopEnvironment& desktop);

// The Icon of the first entry whose program is the file `command` names (after following
// links); empty when no entry has one.
std::string FindProgramIcon(const std::vector<CDesktopEntry>& entries, std::string_view command,
                            std::string_view pathVariable);

// `name` as a menu text that shows it literally: every '&' doubled.
std::string EscapeMnemonics(std::string_view name);
