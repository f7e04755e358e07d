// libFuzzer target over desktop entry files: any bytes are a .desktop file. An entry that
// parses has a name and a program, and its values come from the input; nothing is read past
// the input's end (ASan sees it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/DesktopEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entry = ParseDesktopEntry(text, "fuzz.desktop", "ko_KR.UTF-8@latin");
  if (entry) {
    if (entry->name.empty() || entry->exec.empty() || entry->exec.front().empty()) std::abort();
    // Unescaping and splitting only ever shorten a value.
    if (entry->name.size() > size || entry->icon.size() > size) std::abort();
  }
  const auto ids = KeyFileValue(text, "Default Applications", "x-scheme-handler/http");
  if (ids && ids->size() > size) std::abort();
  return 0;
}
