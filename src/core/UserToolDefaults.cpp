#include "core/UserToolDefaults.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/ShellWords.h"

namespace {

constexpr size_t kMaxDefaultBrowsers = 2;

bool HasCategory(const CDesktopEntry& entry, std::string_view category) {
  return std::find(entry.categories.begin(), entry.categories.end(), category) !=
         entry.categories.end();
}

// The program an entry starts, found on PATH; nullopt when the entry cannot start anything.
std::optional<std::string> UsableProgram(const CDesktopEntry& entry, std::string_view path) {
  if (entry.noDisplay || entry.terminal) return std::nullopt;
  if (!entry.tryExec.empty() && !FindProgram(entry.tryExec, path)) return std::nullopt;
  return FindProgram(entry.exec.front(), path);
}

COXUserTool ToolOf(const CDesktopEntry& entry, const std::string& program,
                   std::vector<std::string> extraArguments = {}) {
  std::vector<std::string> arguments(entry.exec.begin() + 1, entry.exec.end());
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  COXUserTool tool;
  tool.menuText = EscapeMnemonics(entry.name);
  tool.command = program;
  tool.arguments = JoinShellWords(arguments);
  tool.startFolder = entry.path;
  return tool;
}

void AddBrowsers(const std::vector<CDesktopEntry>& entries, const CDesktopEnvironment& desktop,
                 std::vector<COXUserTool>& tools) {
  std::vector<const CDesktopEntry*> browsers;
  for (const CDesktopEntry& entry : entries) {
    if (HasCategory(entry, "WebBrowser")) browsers.push_back(&entry);
  }
  // The defaults first, in their order; the rest keep theirs.
  const std::vector<std::string> preferred =
      DefaultApplicationIds(desktop, "x-scheme-handler/http");
  const auto rank = [&](const CDesktopEntry* entry) {
    return std::find(preferred.begin(), preferred.end(), entry->id) - preferred.begin();
  };
  std::stable_sort(
      browsers.begin(), browsers.end(),
      [&](const CDesktopEntry* a, const CDesktopEntry* b) { return rank(a) < rank(b); });

  std::set<std::string> programs;  // two kinds: two entries of one program count once
  for (const CDesktopEntry* browser : browsers) {
    if (programs.size() == kMaxDefaultBrowsers) break;
    const std::optional<std::string> program = UsableProgram(*browser, desktop.path);
    if (!program || !programs.insert(RealPath(*program)).second) continue;
    tools.push_back(ToolOf(*browser, *program));
  }
}

void AddTerminal(const std::vector<CDesktopEntry>& entries, const CDesktopEnvironment& desktop,
                 std::vector<COXUserTool>& tools) {
  const std::optional<std::string> telnet = FindProgram("telnet", desktop.path);
  if (!telnet && !FindProgram("ssh", desktop.path)) return;
  const std::optional<std::string> alternative = FindProgram("x-terminal-emulator", desktop.path);
  const std::string preferred = alternative ? RealPath(*alternative) : std::string();
  const CDesktopEntry* chosen = nullptr;
  std::string chosenProgram;
  for (const CDesktopEntry& entry : entries) {
    if (!HasCategory(entry, "TerminalEmulator")) continue;
    const std::optional<std::string> program = UsableProgram(entry, desktop.path);
    if (!program) continue;
    const bool isPreferred = !preferred.empty() && RealPath(*program) == preferred;
    if (!chosen || isPreferred) {
      chosen = &entry;
      chosenProgram = *program;
    }
    if (isPreferred) break;
  }
  if (!chosen) return;
  tools.push_back(telnet ? ToolOf(*chosen, chosenProgram, {"-e", *telnet})
                         : ToolOf(*chosen, chosenProgram));
}

}  // namespace

std::vector<COXUserTool> FindDefaultUserTools(const std::vector<CDesktopEntry>& entries,
                                              const CDesktopEnvironment& desktop) {
  std::vector<COXUserTool> tools;
  AddBrowsers(entries, desktop, tools);
  AddTerminal(entries, desktop, tools);
  return tools;
}

std::string FindProgramIcon(const std::vector<CDesktopEntry>& entries, std::string_view command,
                            std::string_view pathVariable) {
  const std::optional<std::string> program = FindProgram(command, pathVariable);
  if (!program) return {};
  const std::string real = RealPath(*program);
  for (const CDesktopEntry& entry : entries) {
    if (entry.icon.empty()) continue;
    const std::optional<std::string> started = FindProgram(entry.exec.front(), pathVariable);
    if (started && RealPath(*started) == real) return entry.icon;
  }
  return {};
}

std::string EscapeMnemonics(std::string_view name) {
  std::string text;
  for (const char c : name) {
    if (c == '&') text += '&';
    text += c;
  }
  return text;
}
