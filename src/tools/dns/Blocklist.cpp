#include "Blocklist.h"

#include <arpa/inet.h>

#include <charconv>
#include <string_view>
#include <vector>

#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "net/dns/DnsMessage.h"

namespace {

// What each operator documents today. Every list answers 127.0.0.2 for a listing (and for
// 127.0.0.2 itself, the test entry of RFC 5782); Spamhaus tells its datasets apart by the code
// and may give several at once (a DROP listing always comes with its SBL one). Answers in
// 127.255.255.0/24 are refusals of the query, not listings.
constexpr CListingCode kSpamhausSblCodes[] = {
    {0x7f000002, "5022.code.sbl"},
    {0x7f000003, "5022.code.css"},
    {0x7f000009, "5022.code.drop"},
    {0x7f00001e, "5022.code.bcl"},
};
constexpr CListingCode kPsblCodes[] = {{0x7f000002, "5022.code.psbl"}};
constexpr CListingCode kSpamCopCodes[] = {{0x7f000002, "5022.code.spamcop"}};
constexpr CListingCode kUceprotectLevel1Codes[] = {{0x7f000002, "5022.code.uceprotect"}};

// Public lists that answer by the reversed-octet convention: spam sources and spam services
// kept by Spamhaus's staff; addresses that sent to the spam traps of the Passive Spam Block
// List; sources of mail that SpamCop's users reported; single addresses caught by
// UCEPROTECT's spam traps. Only Spamhaus lists IPv6 addresses.
constexpr CBlocklist kBlocklists[kBlocklistCount] = {
    {"sbl.spamhaus.org", "https://www.spamhaus.org/", true, kSpamhausSblCodes},
    {"psbl.surriel.com", "https://psbl.org/", false, kPsblCodes},
    {"bl.spamcop.net", "https://www.spamcop.net/bl.shtml", false, kSpamCopCodes},
    {"dnsbl-1.uceprotect.net", "https://www.uceprotect.net/", false, kUceprotectLevel1Codes},
};

// 127.255.255.0/24: the list refuses to answer (a query through a public resolver, over the
// list's limit, or under a zone it does not serve).
constexpr uint32_t kRefusalNetwork = 0x7fffff00;
constexpr uint32_t kRefusalMask = 0xffffff00;

std::string RowKey(const char* prefix, int row) { return prefix + std::to_string(row); }

std::string Format(const char* key, std::vector<std::string> args) {
  return FormatMessageText(UiText(key), args);
}

const CListingCode* ListingCode(const CBlocklist& list, uint32_t code) {
  for (const CListingCode& listing : list.listingCodes) {
    if (listing.code == code) return &listing;
  }
  return nullptr;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

// The result for the addresses of an answer: listed when any of them is one of the list's
// listing codes, each shown with what it means; else a refusal, or an answer the list does
// not document, with the codes it gave. Neither of these says the address is not listed.
std::string VerdictText(const std::string& shown, int row, const std::vector<in_addr>& answer) {
  const CBlocklist& list = Blocklist(row);
  std::string listings;
  std::vector<std::string> refusals;
  std::vector<std::string> undocumented;
  for (const in_addr address : answer) {
    const uint32_t code = ntohl(address.s_addr);
    if (const CListingCode* listing = ListingCode(list, code)) {
      listings += Format("5022.code", {AddressToText(address), UiText(listing->meaningKey)});
    } else if ((code & kRefusalMask) == kRefusalNetwork) {
      refusals.push_back(AddressToText(address));
    } else {
      undocumented.push_back(AddressToText(address));
    }
  }
  if (!listings.empty()) return Format("5022.listed", {shown, BlocklistName(row)}) + listings;
  if (!refusals.empty())
    return Format("5022.refused", {shown, BlocklistName(row), Joined(refusals)});
  return Format("5022.undocumented", {shown, BlocklistName(row), Joined(undocumented)});
}

int ReportRow(uint32_t list) { return list < kBlocklistCount ? static_cast<int>(list) : 0; }

std::string RowReport(const std::string& host, int row, const std::string& result) {
  return LoadString(ids::kCaptionBlocklist) + "\r\n" + UiText("5022.1064") + " " + host + "\r\n" +
         UiText("5022.1099") + " " + BlocklistText(row) + "\r\n" + UiText("5022.1106") + " " +
         Blocklist(row).operatorLink + "\r\n\r\n\r\n" + result;
}

std::vector<std::string> ListTexts() {
  std::vector<std::string> texts;
  for (int row = 0; row < kBlocklistCount; ++row) texts.push_back(BlocklistText(row));
  return texts;
}

// Only a row number: the option's default, every list, is its absence.
std::optional<uint32_t> ListOption(std::string_view text) {
  uint32_t row = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), row);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      row >= kBlocklistCount) {
    return std::nullopt;
  }
  return row;
}

}  // namespace

const CBlocklist& Blocklist(int row) { return kBlocklists[row]; }
std::string BlocklistText(int row) { return UiText(RowKey("5022.list", row)); }
std::string BlocklistName(int row) { return UiText(RowKey("5022.name", row)); }

std::string BlocklistQueryName(const CIpAddress& address, int row) {
  return ReversedAddressLabels(address) + "." + Blocklist(row).zone;
}

std::optional<std::string> BlocklistResult(const std::string& host, int row,
                                           IBlocklistResolver& resolver, const CStopSignal& stop) {
  if (stop.IsStopped()) return std::nullopt;
  CIpAddress address;
  std::string shown = host;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    address = CIpAddress(v6);
    if (!Blocklist(row).takesIpv6) return Format("5022.ipv4only", {shown, BlocklistName(row)});
  } else if (inet_pton(AF_INET, host.c_str(), &address.v4) != 1) {
    const CNameLookup found = resolver.LookUp(host, stop);
    if (found.outcome == ENameLookup::kStopped || stop.IsStopped()) return std::nullopt;
    if (found.outcome == ENameLookup::kNoSuchName) return UiText("5022.badhost");
    if (found.outcome != ENameLookup::kFound || found.addresses.empty()) {
      return UiText("5022.dnserror");
    }
    address = found.addresses.front();
    shown = Format("5022.shown", {host, AddressToText(address)});
  }
  const CNameLookup answer = resolver.LookUp(BlocklistQueryName(address, row), stop);
  if (answer.outcome == ENameLookup::kStopped || stop.IsStopped()) return std::nullopt;
  if (answer.outcome == ENameLookup::kNoSuchName) {
    return Format("5022.notblocked", {shown, BlocklistName(row)});
  }
  if (answer.outcome != ENameLookup::kFound || answer.addresses.empty()) {
    return UiText("5022.dnserror");
  }
  return VerdictText(shown, row, answer.addresses);
}

const CToolIdentity CBlocklistTool::kIdentity{
    ids::kCaptionBlocklist, ids::kCommandBlocklist, "Blocklist", "blocklist",
    "asks DNS blocklists (through the system resolver) whether an address is listed"};

std::vector<CInputField<CBlocklistTool::Input>> CBlocklistTool::Inputs() {
  return {{{.name = "HOST",
            .labelKey = "5022.1064",
            .help = "IPv4 or IPv6 address, or host name whose first IPv4 address is asked",
            .required = true},
           &Input::host}};
}

std::vector<CSettingField<CBlocklistTool::Settings>> CBlocklistTool::SettingFields() {
  // The page starts on row 0 and keeps no choice; the command line asks every list unless
  // told one, so the default is a value the page's list does not have.
  return {{{.name = "List",
            .kind = ESettingKind::kChoice,
            .control = ESettingControl::kList,
            .controlId = "1096",
            .defaultValue = kEveryBlocklist,
            .minimum = 0,
            .maximum = kEveryBlocklist,
            .labelKey = "5022.1099",
            .valueName = "ROW",
            .help = "0 sbl.spamhaus.org, 1 psbl.surriel.com, 2 bl.spamcop.net, "
                    "3 dnsbl-1.uceprotect.net; default: every list in turn",
            .choices = ListTexts,
            .parseOption = ListOption},
           &Settings::list}};
}

std::vector<std::string> CBlocklistTool::Columns() { return {}; }
std::vector<CReadoutDeclaration> CBlocklistTool::Readouts() { return {}; }

std::string CBlocklistTool::RowReadout(int row) { return RowKey("list ", row); }

CResult CBlocklistTool::Check(Input& input, const Settings& /*settings*/) {
  input.host = TrimBlanks(input.host);
  return CResult::Ok();
}

CResult CBlocklistTool::Run(const Input& input, const Settings& settings, Services& services,
                            const CStopSignal& stop, IRunListener& listener) {
  if (settings.list != kEveryBlocklist) {
    const std::optional<std::string> result =
        BlocklistResult(input.host, ReportRow(settings.list), services.resolver, stop);
    if (!result) return CResult::Stopped();
    listener.OnText(*result);
    return CResult::Ok();
  }
  for (int row = 0; row < kBlocklistCount; ++row) {
    const std::optional<std::string> result =
        BlocklistResult(input.host, row, services.resolver, stop);
    if (!result) return CResult::Stopped();
    listener.OnText(*result);
    listener.OnReadout(RowReadout(row), *result, EReadoutColor::kDefault);
  }
  return CResult::Ok();
}

std::string CBlocklistTool::Report(const Input& input, const Settings& settings,
                                   const CRunOutput& output) {
  if (settings.list != kEveryBlocklist) {
    return RowReport(input.host, ReportRow(settings.list), output.text);
  }
  // One report per list asked, an empty line between them.
  std::string report;
  for (int row = 0; row < kBlocklistCount; ++row) {
    const std::string name = RowReadout(row);
    const CReadout* result = nullptr;
    for (const CReadout& readout : output.readouts) {
      if (readout.name == name) result = &readout;
    }
    if (result == nullptr) break;  // stopped before this list
    if (!report.empty()) report += "\r\n";
    report += RowReport(input.host, row, result->text);
    if (!report.ends_with("\r\n")) report += "\r\n";
  }
  return report;
}

const CToolDescriptor& BlocklistTool() { return DescriptorOf<CBlocklistTool>(); }
