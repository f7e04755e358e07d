// libFuzzer target over the MIB-II agent's netlink readers: every input is one receive of a
// dump, each message read as a link, a route and a socket whatever its type says.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "net/mib/NetlinkMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool done = false;
  int error = 0;
  std::vector<CRouteInfo> routes;
  ForEachNetlinkMessage(std::span(data, size), done, error,
                        [&](uint16_t, std::span<const uint8_t> payload) {
    if (payload.size() > size) std::abort();
    if (const auto link = ParseLinkMessage(payload)) {
      if (link->name.empty() || link->name.size() > payload.size()) std::abort();
    }
    ParseRouteMessage(payload, routes);
    for (const CRouteInfo& route : routes) {
      if (route.prefixLength > 128) std::abort();
    }
    ParseSocketMessage(payload);
  });
  if (error < 0) std::abort();
  return 0;
}
