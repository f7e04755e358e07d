#include "TimeSync.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "core/HostInput.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "tools/ServerTimeout.h"

const CToolIdentity CTimeSyncTool::kIdentity{
    ids::kCaptionTimeSync,
    ids::kCommandTimeSync,
    "Time",
    "time",
    "asks a time server (SNTP or the Time protocol) for the time; --set sets the clock",
    /*needsMib=*/false,
    /*reportsFailedRuns=*/true};

namespace {

int64_t FloorDiv(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

std::string TwoDigits(int64_t value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// `value` with three decimals, "+" before a positive one when `sign`.
std::string Milliseconds(double value, bool sign) {
  std::array<char, 64> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 3);
  if (error != std::errc()) return "?";
  std::string result(text.data(), end);
  return sign && value >= 0 ? "+" + result : result;
}

std::vector<std::string> ProtocolTexts() {
  // Rows by stored value.
  return {UiText("5006.1008"), UiText("5006.1009"), UiText("5006.1007")};
}

std::optional<uint32_t> ProtocolOption(std::string_view text) {
  if (text == "sntp") return static_cast<uint32_t>(ETimeProtocol::kSntp);
  if (text == "time-udp") return static_cast<uint32_t>(ETimeProtocol::kTimeUdp);
  if (text == "time-tcp") return static_cast<uint32_t>(ETimeProtocol::kTimeTcp);
  return std::nullopt;
}

ETimeProtocol ProtocolOf(const CTimeSyncTool::Settings& settings) {
  switch (settings.protocol) {
    case static_cast<uint32_t>(ETimeProtocol::kTimeUdp):
      return ETimeProtocol::kTimeUdp;
    case static_cast<uint32_t>(ETimeProtocol::kTimeTcp):
      return ETimeProtocol::kTimeTcp;
    default:
      return ETimeProtocol::kSntp;
  }
}

}  // namespace

std::string FormatLocalTime(int64_t seconds1970) {
  const auto when = static_cast<time_t>(seconds1970);
  tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  std::array<char, 64> text{};
  const size_t length = std::strftime(text.data(), text.size(), "%m/%d/%Y %H:%M:%S", &local);
  return std::string(text.data(), length);
}

int64_t DifferenceSeconds(int64_t localMicroseconds, const CServerTime& server) {
  int64_t localMs = FloorDiv(localMicroseconds, 1000);
  if (!server.hasMilliseconds) localMs = FloorDiv(localMs, 1000) * 1000;
  const int64_t serverMs = int64_t{server.seconds1970} * 1000 + server.milliseconds;
  // Integer division truncates toward zero.
  return (localMs - serverMs + 500) / 1000;
}

std::string FormatDifference(int64_t seconds) {
  const uint64_t size =
      seconds < 0 ? uint64_t{0} - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  const uint64_t days = size / 86400;
  const auto rest = static_cast<int64_t>(size % 86400);
  std::string text = seconds < 0 ? "-" : "";
  if (days != 0) text += std::to_string(days) + " days ";
  return text + TwoDigits(rest / 3600) + ":" + TwoDigits(rest / 60 % 60) + ":" +
         TwoDigits(rest % 60);
}

EReadoutColor DifferenceColor(int64_t seconds) {
  return seconds == 0 ? EReadoutColor::kGreen : EReadoutColor::kRed;
}

std::string FormatOffsetAndDelay(const COffsetDelay& values) {
  // NTP's offset is the server's clock minus the local one; the report's difference line counts
  // the other way, and one report keeps one sign (0 - x, so that no "-0.000" appears).
  const double localMinusServer = 0.0 - values.offsetMs;
  return FormatMessageText(UiText("5006.sntp"),
                           std::vector<std::string>{Milliseconds(localMinusServer, true),
                                                    Milliseconds(values.delayMs, false)});
}

std::vector<CInputField<CTimeSyncTool::Input>> CTimeSyncTool::Inputs() {
  return {
      {{"SERVER", "5006.1066", nullptr, "time server: host name or IPv4 address"}, &Input::server}};
}

std::vector<CSettingField<CTimeSyncTool::Settings>> CTimeSyncTool::SettingFields() {
  const auto value = [](ETimeProtocol protocol) { return static_cast<uint32_t>(protocol); };
  return {{{.name = "Protocol",
            .kind = ESettingKind::kChoice,
            .control = ESettingControl::kRadioGroup,
            .controlId = "protocol",
            .defaultValue = value(ETimeProtocol::kSntp),
            .minimum = 0,
            .maximum = 2,
            .labelKey = "5006.protocol",
            .valueName = "sntp|time-udp|time-tcp",
            .help = "sntp (UDP 123), time-udp or time-tcp (port 37)",
            .choices = ProtocolTexts,
            .parseOption = ProtocolOption,
            .radios = {{value(ETimeProtocol::kSntp), "1007", "5006.1007"},
                       {value(ETimeProtocol::kTimeUdp), "1008", "5006.1008"},
                       {value(ETimeProtocol::kTimeTcp), "1009", "5006.1009"}}},
           &Settings::protocol},
          {{"Set",
            ESettingKind::kFlag,
            ESettingControl::kNone,
            "",
            0,
            0,
            1,
            {},
            nullptr,
            "set the local clock to the server's time (needs CAP_SYS_TIME; a refusal is an "
            "error)"},
           &Settings::setClock},
          TimeoutSettingField(&Settings::timeout, kDefaultTimeTimeoutSeconds)};
}

std::vector<std::string> CTimeSyncTool::Columns() { return {}; }

std::vector<CReadoutDeclaration> CTimeSyncTool::Readouts() {
  return {{kSystemReadout, "5006.1077", "1005", "", EReadoutColor::kYellow},
          {kServerReadout, "5006.1076", "1004", "", EReadoutColor::kGreen},
          {kDifferenceReadout, "5006.1078", "1006", "", EReadoutColor::kRed}};
}

CResult CTimeSyncTool::Check(Input& input, const Settings& /*settings*/) {
  if (!NormalizeHostInput(input.server)) return CResult::Failed(ids::kServerMissing, "SERVER");
  return CResult::Ok();
}

CResult CTimeSyncTool::Run(const Input& input, const Settings& settings, Services& services,
                           const CStopSignal& stop, IRunListener& listener) {
  ISystemClock& clock = *services.clock;
  CTimeSocket socket(stop, ProtocolOf(settings), clock, services.port);
  CServerTime serverTime;
  const EStatus status = socket.GetTime(input.server, serverTime,
                                        CDeadline::In(std::chrono::seconds(settings.timeout)));
  if (status != EStatus::kOk) {
    // A stop ends the wait as a failure does: the server's time is not known.
    listener.OnReadout(kServerReadout, LoadString(ids::kTimeUnavailable), EReadoutColor::kRed);
    if (status == EStatus::kStopped) return CResult::Stopped();
    if (socket.LastError() == ETIMEDOUT) return NoAnswerWithin(input.server, settings.timeout);
    if (!socket.ReplyProblem().empty()) {
      return CResult::FailedWithText(FormatMessageText(
          UiText("5006.badReply"), std::vector<std::string>{socket.ReplyProblem()}));
    }
    return CResult::Failed(ids::kTimeUnavailable);
  }
  const int setError =
      settings.setClock ? clock.Set(serverTime.seconds1970, serverTime.milliseconds) : 0;
  const int64_t now = clock.NowMicroseconds();
  const int64_t difference = DifferenceSeconds(now, serverTime);
  listener.OnReadout(kServerReadout, FormatLocalTime(serverTime.seconds1970),
                     EReadoutColor::kGreen);
  listener.OnReadout(kSystemReadout, FormatLocalTime(FloorDiv(now, 1000000)),
                     EReadoutColor::kYellow);
  listener.OnReadout(kDifferenceReadout, FormatDifference(difference), DifferenceColor(difference));
  if (serverTime.hasExchange) {
    listener.OnReadout(kSntpReadout, FormatOffsetAndDelay(OffsetAndDelay(serverTime)),
                       EReadoutColor::kDefault);
  }
  if (setError != 0) {
    // The read-outs show the clock as it stayed; the failure says why and what would allow it.
    return CResult::FailedWithText(
        FormatMessageText(UiText(setError == EPERM ? "5006.setNotAllowed" : "5006.setFailed"),
                          std::vector<std::string>{std::strerror(setError)}));
  }
  return CResult::Ok();
}

std::string CTimeSyncTool::Report(const Input& input, const Settings& /*settings*/,
                                  const CRunOutput& output) {
  std::string report = LoadString(ids::kCaptionTimeSync) + "\r\n";
  report += UiText("5006.1066") + " " + input.server + "\r\n";
  for (const CReadoutDeclaration& readout : Readouts()) {
    report +=
        UiText(readout.labelKey) + " " + output.Readout(readout.name, readout.initialText) + "\r\n";
  }
  if (const std::string sntp = output.Readout(kSntpReadout, {}); !sntp.empty()) {
    report += sntp + "\r\n";
  }
  return report;
}

const CToolDescriptor& TimeSyncTool() { return DescriptorOf<CTimeSyncTool>(); }
