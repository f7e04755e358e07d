// libFuzzer target over the stored user-tool list: any bytes are a stored value. A list that
// reads must write and read back unchanged, no tool may claim more text than the input held,
// and nothing is read past the input's end (ASan sees it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/UserToolArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto tools = ReadUserToolArchive(std::span<const uint8_t>(data, size));
  if (!tools) return 0;
  size_t text = 0;
  for (const COXUserTool& tool : *tools) {
    text += tool.menuText.size() + tool.command.size() + tool.arguments.size() +
            tool.startFolder.size();
  }
  if (text > size) std::abort();
  if (ReadUserToolArchive(WriteUserToolArchive(*tools)) != tools) std::abort();
  return 0;
}
