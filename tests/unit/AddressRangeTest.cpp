#include "core/AddressRange.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

uint32_t HostOrder(const std::string& dotted) {
  in_addr address{};
  EXPECT_EQ(inet_pton(AF_INET, dotted.c_str(), &address), 1) << dotted;
  return ntohl(address.s_addr);
}

std::string Dotted(uint32_t hostOrder) {
  const in_addr address{htonl(hostOrder)};
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &address, text, sizeof text);
}

struct CRangeCase {
  const char* start;
  std::optional<std::string> end;
  std::vector<std::string> visited;
};

TEST(AddressRangeTest, VisitsEveryAddressFromTheLowerToTheHigherInclusive) {
  const CRangeCase cases[] = {
      {"192.0.2.7", std::nullopt, {"192.0.2.7"}},  // no end: the start alone
      {"192.0.2.7", "192.0.2.7", {"192.0.2.7"}},
      {"192.0.2.1", "192.0.2.3", {"192.0.2.1", "192.0.2.2", "192.0.2.3"}},
      {"192.0.2.3", "192.0.2.1", {"192.0.2.1", "192.0.2.2", "192.0.2.3"}},  // backwards
      // .255 and .0 are visited; the last octet carries into the third.
      {"192.168.1.250",
       "192.168.2.2",
       {"192.168.1.250", "192.168.1.251", "192.168.1.252", "192.168.1.253", "192.168.1.254",
        "192.168.1.255", "192.168.2.0", "192.168.2.1", "192.168.2.2"}},
      // The carry runs through several octets.
      {"10.0.255.255", "10.1.0.1", {"10.0.255.255", "10.1.0.0", "10.1.0.1"}},
      {"0.0.0.0", "0.0.0.1", {"0.0.0.0", "0.0.0.1"}},
      // The top of the space ends the walk instead of wrapping to 0.0.0.0.
      {"255.255.255.255", std::nullopt, {"255.255.255.255"}},
      {"255.255.255.255",
       "255.255.255.253",
       {"255.255.255.253", "255.255.255.254", "255.255.255.255"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " .. " + c.end.value_or("(none)"));
    const std::optional<uint32_t> end =
        c.end ? std::optional<uint32_t>(HostOrder(*c.end)) : std::nullopt;
    const CAddressRange range(HostOrder(c.start), end);
    std::vector<std::string> visited;
    for (const uint32_t address : range) visited.push_back(Dotted(address));
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(range.Count(), c.visited.size());
  }
}

TEST(AddressRangeTest, WholeSpaceCountsWithoutOverflow) {
  const CAddressRange range(0xFFFFFFFFu, 0u);
  EXPECT_EQ(range.Count(), uint64_t{1} << 32);
  EXPECT_EQ(*range.begin(), 0u);
  EXPECT_NE(range.begin(), range.end());
}

}  // namespace
