#pragma once
// What the runs of the scanners and the ICMP tools share: number texts, labels, lookups, the
// address range of a scan and its parallel-probes setting.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/AddressRange.h"
#include "core/Result.h"
#include "net/IpAddress.h"
#include "tools/ToolDefinition.h"

class CStopSignal;
class IHostNames;
class IRunListener;

// printf's "%<width>d" for the non-negative numbers of lists, read-outs and reports.
std::string PadNumber(uint64_t value, size_t width = 0);
// " %d ": the ordinal column of a list.
std::string Ordinal(uint64_t number);
// Label text of control `control` on page `templateId`.
std::string PageLabel(unsigned templateId, const char* control);
// How a run that went through its loop ended: Stopped or Ok.
CResult Ended(const CStopSignal& stop);

// The address of `host`, or nullopt with `failure` left as it is, or Stopped when a stop cut
// the lookup short.
std::optional<in_addr> Resolve(IHostNames& names, const std::string& host, const CStopSignal& stop,
                               CResult& failure);
// The name of `address`, IPv4 or IPv6, or "알 수 없음" when the reverse lookup fails.
std::string NameCell(IHostNames& names, const CIpAddress& address, const CStopSignal& stop);

// The start and end host of a port, service or name scan, normalised: 106 when a host
// cannot be normalised, 103 when it comes to nothing (detail "START" or "END"); an empty
// end means the start alone.
CResult CheckScanHosts(std::string& start, std::string& end);

// The range of a scan from its two hosts (an empty end: the start alone): 119 or 120 in
// `failure` when a host does not resolve, Stopped when a stop cut a lookup short or the
// user declined a range of more addresses than a result list keeps.
std::optional<CAddressRange> ResolveScanRange(IHostNames& names, const std::string& start,
                                              const std::string& end, const CStopSignal& stop,
                                              IRunListener& listener, CResult& failure);

// Most probes a scan keeps in flight.
inline constexpr uint32_t kMostParallelProbes = 1024;

// "ParallelProbes": how many probes a scan keeps in flight, 1 (one at a time) by default;
// the option is --parallel.
template <class TSettings>
CSettingField<TSettings> ParallelProbesField(uint32_t TSettings::*field) {
  return {{.name = "ParallelProbes",
           .kind = ESettingKind::kNumber,
           .control = ESettingControl::kNumberField,
           .controlId = "parallel",
           .defaultValue = 1,
           .minimum = 1,
           .maximum = kMostParallelProbes,
           .labelKey = "scan.parallel",
           .valueName = "COUNT",
           .help = "probes in flight at once; rows keep the one-at-a-time order",
           .option = "parallel"},
          field};
}
