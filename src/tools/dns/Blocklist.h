#pragma once
// Blocklist lookup: whether an address, or a host's first address, is listed on one of four
// DNS blocklists. The platform resolver is asked for the address's reversed labels under the
// list's zone (RFC 5782) and every address of the answer is read as a code of that list.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "net/HostNames.h"
#include "net/IpAddress.h"
#include "tools/ToolDefinition.h"

class CStopSignal;

inline constexpr int kBlocklistCount = 4;
// The command line's default: every list in turn, each with its own report.
inline constexpr uint32_t kEveryBlocklist = kBlocklistCount;

// An answer a list documents as a listing, and the text that says what it lists.
struct CListingCode {
  uint32_t code;           // 127.0.0.x in host order
  const char* meaningKey;  // its text in the string table
};

struct CBlocklist {
  const char* zone;
  const char* operatorLink;  // the operator's web address
  bool takesIpv6;            // answers for IPv6 addresses by their reversed nibbles
  std::span<const CListingCode> listingCodes;  // as the operator documents them
};
// Row `row` (0 to 3) of the lists.
const CBlocklist& Blocklist(int row);
// The row's text in the list, and the list's name in the result texts.
std::string BlocklistText(int row);
std::string BlocklistName(int row);

// The name asked for `address` on list `row`: its octets (IPv6: nibbles) in reverse order,
// then the zone.
std::string BlocklistQueryName(const CIpAddress& address, int row);

// The platform resolver as the lookup uses it; tests answer it themselves.
class IBlocklistResolver {
 public:
  virtual ~IBlocklistResolver() = default;
  virtual CNameLookup LookUp(const std::string& name, const CStopSignal& stop) = 0;
};

class CSystemBlocklistResolver final : public IBlocklistResolver {
 public:
  CNameLookup LookUp(const std::string& name, const CStopSignal& stop) override {
    return LookUpAddresses(name, &stop);
  }
};

// The result text of one list's lookup for `host` (an IPv4 or IPv6 address, or a name whose
// first IPv4 address is looked up); nullopt when the stop came first.
std::optional<std::string> BlocklistResult(const std::string& host, int row,
                                           IBlocklistResolver& resolver, const CStopSignal& stop);

struct CBlocklistServices {
  IBlocklistResolver& resolver;
};
class CSystemBlocklistServices {
 public:
  explicit CSystemBlocklistServices(CStopSignal& /*stop*/) {}
  CBlocklistServices Get() { return {m_resolver}; }

 private:
  CSystemBlocklistResolver m_resolver;
};

struct CBlocklistTool {
  struct Input {
    std::string host;
  };
  struct Settings {
    uint32_t list;  // "List": the row, or kEveryBlocklist (the command line's default)
  };
  using Services = CBlocklistServices;
  using SystemServices = CSystemBlocklistServices;

  // The host is trimmed, never refused: a name that does not resolve is the result's to say.
  MORVANE_TOOL_MEMBERS

  // The read-out that keeps row `row`'s result text when every list is asked.
  static std::string RowReadout(int row);
};

const CToolDescriptor& BlocklistTool();
