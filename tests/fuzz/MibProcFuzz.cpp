// libFuzzer target over the MIB-II agent's /proc/net parsers: every input is read as
// /proc/net/snmp and as /proc/net/tcp (or udp, the same form).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/mib/MibProcFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Every row comes from a line of its own.
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;

  const auto counters = ParseSnmpCounters(text);
  for (const auto& [group, values] : counters) {
    if (group.empty() || values.size() > size) std::abort();
  }
  if (ParseSocketTable(text).size() > lines) std::abort();
  return 0;
}
