#include "ScanRange.h"

#include <arpa/inet.h>

#include <charconv>
#include <iterator>
#include <limits>
#include <vector>

#include "core/HostInput.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "net/HostNames.h"
#include "tools/RunListener.h"

namespace {

// A scan of more addresses asks before it starts: its list could not keep every row.
constexpr uint64_t kLargestUnaskedScan = kMaxListRows;

CResult CheckScanHost(std::string& host, const char* name) {
  if (!NormalizeHostInput(host)) return CResult::Failed(ids::kHostInvalid, name);
  if (host.empty()) return CResult::Failed(ids::kHostMissing, name);
  return CResult::Ok();
}

}  // namespace

std::string PadNumber(uint64_t value, size_t width) {
  char digits[std::numeric_limits<uint64_t>::digits10 + 1];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  std::string text(std::begin(digits), result.ptr);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string Ordinal(uint64_t number) { return " " + PadNumber(number) + " "; }

std::string PageLabel(unsigned templateId, const char* control) {
  return UiText(std::to_string(templateId) + "." + control);
}

CResult Ended(const CStopSignal& stop) {
  return stop.IsStopped() ? CResult::Stopped() : CResult::Ok();
}

std::optional<in_addr> Resolve(IHostNames& names, const std::string& host, const CStopSignal& stop,
                               CResult& failure) {
  std::optional<in_addr> address = names.Resolve(host, &stop);
  if (!address && stop.IsStopped()) failure = CResult::Stopped();
  return address;
}

std::string NameCell(IHostNames& names, const CIpAddress& address, const CStopSignal& stop) {
  const std::optional<std::string> name =
      address.IsV6() ? names.NameOf6(address.v6, &stop) : names.NameOf(address.v4, &stop);
  return name.value_or(LoadString(ids::kNameUnknown));
}

CResult CheckScanHosts(std::string& start, std::string& end) {
  if (CResult result = CheckScanHost(start, "START"); !result.IsOk()) return result;
  if (!NormalizeHostInput(end)) {
    end = start;  // nothing typed: the start alone
    return CResult::Ok();
  }
  if (end.empty()) return CResult::Failed(ids::kHostMissing, "END");
  return CResult::Ok();
}

std::optional<CAddressRange> ResolveScanRange(IHostNames& names, const std::string& start,
                                              const std::string& end, const CStopSignal& stop,
                                              IRunListener& listener, CResult& failure) {
  failure = CResult::Failed(ids::kFirstHostUnresolved);
  const std::optional<in_addr> first = Resolve(names, start, stop, failure);
  if (!first) return std::nullopt;
  std::optional<uint32_t> last;
  if (!end.empty()) {
    failure = CResult::Failed(ids::kSecondHostUnresolved);
    const std::optional<in_addr> address = Resolve(names, end, stop, failure);
    if (!address) return std::nullopt;
    last = ntohl(address->s_addr);
  }
  const CAddressRange range(ntohl(first->s_addr), last);
  failure = CResult::Stopped();
  if (stop.IsStopped()) return std::nullopt;
  if (range.Count() > kLargestUnaskedScan &&
      !listener.OnQuestion(FormatMessageText(UiText("scan.tooLarge"),
                                             std::vector<std::string>{PadNumber(range.Count())}))) {
    return std::nullopt;
  }
  return range;
}
