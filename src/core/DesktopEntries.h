#pragma once
// The desktop's programs: desktop entry files (the freedesktop.org key-file format) under the
// XDG data folders, and program lookup along PATH. Every file is read bounded; a file that
// is too large, unreadable or malformed is skipped, never trusted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One application entry: the "[Desktop Entry]" group of a .desktop file.
struct CDesktopEntry {
  std::string id;                 // file path below "applications", '/' turned into '-'
  std::string name;               // Name, in the best language for the locale
  std::vector<std::string> exec;  // Exec split into words, field codes (%u, %F...) removed
  std::string tryExec;            // the entry counts only when this program exists
  std::string path;               // Path: the folder to start the program in
  std::string icon;               // Icon: a theme icon name or an absolute file
  std::vector<std::string> categories;
  bool terminal = false;   // the program needs a terminal around it
  bool noDisplay = false;  // not to be offered in menus
};

// Where the desktop keeps its files, as the process's environment names them.
struct CDesktopEnvironment {
  std::vector<std::string> dataDirs;    // XDG_DATA_HOME, then XDG_DATA_DIRS
  std::vector<std::string> configDirs;  // XDG_CONFIG_HOME, then XDG_CONFIG_DIRS
  std::string path;                     // PATH
  std::string locale;                   // LC_ALL, LC_MESSAGES or LANG: "ko_KR.UTF-8"
};

// Files larger than this are not desktop entries worth reading.
inline constexpr size_t kMaxDesktopFileSize = 64 * 1024;
// A scan looks at no more files than this, over all folders.
inline constexpr size_t kMaxDesktopFiles = 4096;

// The folders and names of this process's environment, with the XDG defaults for those unset.
CDesktopEnvironment DesktopEnvironmentFromProcess();

// Value `key` of `group` in key-file `text`, unescaped (\s \n \t \r \\); nullopt when absent.
// `locale` picks the best "key[lang_COUNTRY@MODIFIER]" variant, as the format orders them.
std::optional<std::string> KeyFileValue(std::string_view text, std::string_view group,
                                        std::string_view key, std::string_view locale = {});

// The application entry in `text`; nullopt when it is no application (Type), has no Name or
// Exec, says Hidden, or its Exec does not split. `id` is stored as given.
std::optional<CDesktopEntry> ParseDesktopEntry(std::string_view text, std::string_view id,
                                               std::string_view locale);

// The application entries of `dataDirs` (each one's "applications" folder and below), in
// order of precedence: an id seen in an earlier folder hides the same id later, Hidden ones
// included. Within a folder, entries come in order of id.
std::vector<CDesktopEntry> ScanDesktopEntries(const std::vector<std::string>& dataDirs,
                                              std::string_view locale);

// The desktop file ids the user's mimeapps.list files name as default applications for
// `mimeType`, best first: from the first file (config folders, then each data folder's
// "applications") whose "[Default Applications]" names any.
std::vector<std::string> DefaultApplicationIds(const CDesktopEnvironment& desktop,
                                               std::string_view mimeType);

// The executable file `program` names: a path with '/' as it stands, else the first match
// along `pathVariable` (':'-separated; empty parts are skipped). nullopt when there is none.
std::optional<std::string> FindProgram(std::string_view program, std::string_view pathVariable);

// `path` with every symbolic link resolved, or `path` itself when that fails.
std::string RealPath(const std::string& path);
