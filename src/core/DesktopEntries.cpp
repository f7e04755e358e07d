#include "core/DesktopEntries.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <utility>

#include "core/ShellWords.h"
#include "core/TextHelpers.h"

namespace fs = std::filesystem;

namespace {

// Below "applications", deeper folders are no one's menu.
constexpr int kMaxFolderDepth = 4;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The key-file string escapes.
std::string Unescape(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        text += ' ';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      default:  // not an escape of the format: both characters stay
        text += '\\';
        text += value[i];
    }
  }
  return text;
}

// The locale's variants in the order the format prefers them: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang. The encoding (".UTF-8") plays no part.
std::vector<std::string> LocaleVariants(std::string_view locale) {
  std::string_view modifier;
  if (const size_t at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at + 1);
    locale = locale.substr(0, at);
  }
  if (const size_t dot = locale.find('.'); dot != std::string_view::npos) {
    locale = locale.substr(0, dot);
  }
  std::string_view country;
  if (const size_t bar = locale.find('_'); bar != std::string_view::npos) {
    country = locale.substr(bar + 1);
    locale = locale.substr(0, bar);
  }
  const std::string lang(locale);
  std::vector<std::string> variants;
  if (lang.empty() || lang == "C" || lang == "POSIX") return variants;
  if (!country.empty() && !modifier.empty()) {
    variants.push_back(lang + "_" + std::string(country) + "@" + std::string(modifier));
  }
  if (!country.empty()) variants.push_back(lang + "_" + std::string(country));
  if (!modifier.empty()) variants.push_back(lang + "@" + std::string(modifier));
  variants.push_back(lang);
  return variants;
}

// Walks the "key=value" lines of `group`, calling `visit(key, value)` with the raw value.
template <typename Visit>
void ForEachKey(std::string_view text, std::string_view group, Visit visit) {
  bool inGroup = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inGroup = line.size() >= 2 && line.back() == ']' && line.substr(1, line.size() - 2) == group;
      continue;
    }
    if (!inGroup) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = TrimBlanks(line.substr(0, equals));
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
      value.remove_prefix(1);
    }
    visit(key, value);
  }
}

// Exec's field codes stand for files, URLs and the entry's own data; a program started
// without any of them gets none. "%%" is a percent sign.
std::string RemoveFieldCodes(std::string_view word) {
  std::string text;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%' || i + 1 == word.size()) {
      text += word[i];
      continue;
    }
    const char code = word[++i];
    if (code == '%') {
      text += '%';
    } else if (std::string_view("fFuUdDnNickvm").find(code) == std::string_view::npos) {
      text += '%';
      text += code;
    }
  }
  return text;
}

bool IsFieldCodeOnly(std::string_view word) {
  return word.size() == 2 && word[0] == '%' && word[1] != '%';
}

bool IsTrue(const std::optional<std::string>& value) { return value && *value == "true"; }

std::optional<std::string> ReadSmallFile(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error || size > kMaxDesktopFileSize) return std::nullopt;
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  std::string text(kMaxDesktopFileSize + 1, '\0');
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto got = static_cast<size_t>(stream.gcount());
  if (got > kMaxDesktopFileSize) return std::nullopt;  // it grew since
  text.resize(got);
  return text;
}

// The .desktop files below `folder` with their ids, in order of id; no more than `budget`.
std::vector<std::pair<std::string, fs::path>> DesktopFiles(const fs::path& folder, size_t& budget) {
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (const fs::recursive_directory_iterator end; !error && it != end && budget > 0;
       it.increment(error)) {
    if (it.depth() >= kMaxFolderDepth) it.disable_recursion_pending();
    const fs::path& file = it->path();
    std::error_code typeError;  // a dangling link is skipped, not the end of the walk
    if (file.extension() != ".desktop" || !it->is_regular_file(typeError)) continue;
    std::string id = file.lexically_relative(folder).generic_string();
    std::replace(id.begin(), id.end(), '/', '-');
    files.emplace_back(std::move(id), file);
    --budget;
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool IsExecutableFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

CDesktopEnvironment DesktopEnvironmentFromProcess() {
  CDesktopEnvironment desktop;
  const std::string home = Environment("HOME");
  std::string dataHome = Environment("XDG_DATA_HOME");
  if (dataHome.empty() && !home.empty()) dataHome = home + "/.local/share";
  if (!dataHome.empty()) desktop.dataDirs.push_back(dataHome);
  std::string dataDirs = Environment("XDG_DATA_DIRS");
  if (dataDirs.empty()) dataDirs = "/usr/local/share/:/usr/share/";
  for (std::string& dir : SplitList(dataDirs, ':')) desktop.dataDirs.push_back(std::move(dir));

  std::string configHome = Environment("XDG_CONFIG_HOME");
  if (configHome.empty() && !home.empty()) configHome = home + "/.config";
  if (!configHome.empty()) desktop.configDirs.push_back(configHome);
  std::string configDirs = Environment("XDG_CONFIG_DIRS");
  if (configDirs.empty()) configDirs = "/etc/xdg";
  for (std::string& dir : SplitList(configDirs, ':')) desktop.configDirs.push_back(std::move(dir));

  desktop.path = Environment("PATH");
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    desktop.locale = Environment(name);
    if (!desktop.locale.empty()) break;
  }
  return desktop;
}

std::optional<std::string> KeyFileValue(std::string_view text, std::string_view group,
                                        std::string_view key, std::string_view locale) {
  const std::vector<std::string> variants = LocaleVariants(locale);
  // Best variant found so far: its rank in `variants`, variants.size() for the plain key.
  std::optional<size_t> bestRank;
  std::string_view best;
  ForEachKey(text, group, [&](const std::string& name, std::string_view value) {
    std::optional<size_t> rank;
    if (name == key) {
      rank = variants.size();
    } else if (name.size() > key.size() + 2 && name.compare(0, key.size(), key) == 0 &&
               name[key.size()] == '[' && name.back() == ']') {
      const std::string_view wanted(name.data() + key.size() + 1, name.size() - key.size() - 2);
      const auto found = std::find(variants.begin(), variants.end(), wanted);
      if (found != variants.end()) rank = static_cast<size_t>(found - variants.begin());
    }
    // The first of equal keys counts, as a duplicate key is a fault of the file.
    if (rank && (!bestRank || *rank < *bestRank)) {
      bestRank = rank;
      best = value;
    }
  });
  if (!bestRank) return std::nullopt;
  return Unescape(best);
}

std::optional<CDesktopEntry> ParseDesktopEntry(std::string_view text, std::string_view id,
                                               std::string_view locale) {
  constexpr std::string_view kGroup = "Desktop Entry";
  const auto value = [&](std::string_view key, std::string_view language = {}) {
    return KeyFileValue(text, kGroup, key, language);
  };
  if (value("Type") != "Application" || IsTrue(value("Hidden"))) return std::nullopt;
  CDesktopEntry entry;
  entry.id = std::string(id);
  entry.name = value("Name", locale).value_or(std::string());
  const std::optional<std::vector<std::string>> words =
      SplitShellWords(value("Exec").value_or(std::string()));
  if (entry.name.empty() || !words) return std::nullopt;
  for (const std::string& word : *words) {
    if (IsFieldCodeOnly(word)) continue;
    entry.exec.push_back(RemoveFieldCodes(word));
  }
  if (entry.exec.empty() || entry.exec.front().empty()) return std::nullopt;
  entry.tryExec = value("TryExec").value_or(std::string());
  entry.path = value("Path").value_or(std::string());
  entry.icon = value("Icon").value_or(std::string());
  entry.categories = SplitList(value("Categories").value_or(std::string()), ';');
  entry.terminal = IsTrue(value("Terminal"));
  entry.noDisplay = IsTrue(value("NoDisplay"));
  return entry;
}

std::vector<CDesktopEntry> ScanDesktopEntries(const std::vector<std::string>& dataDirs,
                                              std::string_view locale) {
  std::vector<CDesktopEntry> entries;
  std::set<std::string> seen;
  size_t budget = kMaxDesktopFiles;
  for (const std::string& dir : dataDirs) {
    if (dir.empty()) continue;
    for (const auto& [id, file] : DesktopFiles(fs::path(dir) / "applications", budget)) {
      if (!seen.insert(id).second) continue;  // an earlier folder has it
      const std::optional<std::string> text = ReadSmallFile(file);
      if (!text) continue;
      if (auto entry = ParseDesktopEntry(*text, id, locale)) entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

std::vector<std::string> DefaultApplicationIds(const CDesktopEnvironment& desktop,
                                               std::string_view mimeType) {
  std::vector<fs::path> files;
  for (const std::string& dir : desktop.configDirs) {
    if (!dir.empty()) files.push_back(fs::path(dir) / "mimeapps.list");
  }
  for (const std::string& dir : desktop.dataDirs) {
    if (!dir.empty()) files.push_back(fs::path(dir) / "applications" / "mimeapps.list");
  }
  for (const fs::path& file : files) {
    const std::optional<std::string> text = ReadSmallFile(file);
    if (!text) continue;
    const auto ids = KeyFileValue(*text, "Default Applications", mimeType);
    if (ids && !SplitList(*ids, ';').empty()) return SplitList(*ids, ';');
  }
  return {};
}

std::optional<std::string> FindProgram(std::string_view program, std::string_view pathVariable) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) {
    std::string path(program);
    if (IsExecutableFile(path)) return path;
    return std::nullopt;
  }
  for (const std::string& dir : SplitList(pathVariable, ':')) {
    std::string candidate = dir + "/" + std::string(program);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string RealPath(const std::string& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  return error ? path : real.string();
}
