#include "SimpleServiceTools.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

#include "SimpleServices.h"
#include "TextServiceClient.h"
#include "core/HostInput.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "net/ToolSocket.h"
#include "tools/ServerTimeout.h"

namespace {

// The read-outs reach the page at most this often; every chunk still counts in the
// measurement. One update per 512-byte chunk would make a fast stream wait for the window.
constexpr std::chrono::milliseconds kReadoutInterval{50};
// Chunks of the stream shown in the result text.
constexpr int kCharGenChunksShown = 3;
constexpr size_t kChunkSize = 512;

// The host as typed, normalised; false when nothing but blanks was typed.
bool TakeHost(std::string& host) { return NormalizeHostInput(host); }

}  // namespace

// Quote of the day.

const CToolIdentity CQuoteTool::kIdentity{ids::kCaptionQuote, ids::kCommandQuote, "", "quote",
                                          "reads a quote of the day server (TCP 17)"};

std::vector<CInputField<CQuoteTool::Input>> CQuoteTool::Inputs() {
  return {{{"HOST", "5008.1066", nullptr, "quote of the day server"}, &Input::host}};
}
std::vector<CSettingField<CQuoteTool::Settings>> CQuoteTool::SettingFields() {
  return {
      TimeoutSettingField(&Settings::timeout, static_cast<uint32_t>(kDefaultTextTimeout.count()))};
}
std::vector<std::string> CQuoteTool::Columns() { return {}; }
std::vector<CReadoutDeclaration> CQuoteTool::Readouts() { return {}; }

CResult CQuoteTool::Check(Input& input, const Settings& /*settings*/) {
  if (!TakeHost(input.host)) return CResult::Failed(0);
  return CResult::Ok();
}

CResult CQuoteTool::Run(const Input& input, const Settings& settings, Services& /*services*/,
                        const CStopSignal& stop, IRunListener& listener) {
  return ExchangeText(stop, input.host, kQuotePort, {}, listener,
                      std::chrono::seconds(settings.timeout));
}

std::string CQuoteTool::Report(const Input& input, const Settings& /*settings*/,
                               const CRunOutput& output) {
  return FormatQuoteReport(
      {LoadString(ids::kCaptionQuote), UiText("5008.1066"), input.host, output.text});
}

// Daytime.

const CToolIdentity CDaytimeTool::kIdentity{ids::kCaptionDaytime, ids::kCommandDaytime, "Daytime",
                                            "daytime", "asks a daytime server (port 13) the time"};

std::vector<CInputField<CDaytimeTool::Input>> CDaytimeTool::Inputs() {
  return {{{"HOST", "5017.1066", nullptr, "daytime server"}, &Input::host}};
}

std::vector<CSettingField<CDaytimeTool::Settings>> CDaytimeTool::SettingFields() {
  return {
      {{.name = "SocketType",
        .kind = ESettingKind::kChoice,
        .control = ESettingControl::kRadioGroup,
        .controlId = "protocol",
        .defaultValue = kSocketTypeTcp,
        .minimum = kSocketTypeTcp,
        .maximum = kSocketTypeUdp,
        .labelKey = "5017.group",
        .valueName = "tcp|udp",
        .help = "tcp (a stream) or udp (one datagram); default tcp",
        .parseOption = ParseSocketTypeOption,
        .radios = {{kSocketTypeUdp, "1008", "5017.1008"}, {kSocketTypeTcp, "1009", "5017.1009"}}},
       &Settings::socketType},
      TimeoutSettingField(&Settings::timeout, kDefaultDaytimeTimeoutSeconds)};
}
std::vector<std::string> CDaytimeTool::Columns() { return {}; }
std::vector<CReadoutDeclaration> CDaytimeTool::Readouts() {
  return {{kDaytimeDisplay, "5017.1033", "1033", "", EReadoutColor::kGreen}};
}

CResult CDaytimeTool::Check(Input& input, const Settings& /*settings*/) {
  if (!TakeHost(input.host)) return CResult::Failed(ids::kServerMissing, "HOST");
  return CResult::Ok();
}

CResult CDaytimeTool::Run(const Input& input, const Settings& settings, Services& /*services*/,
                          const CStopSignal& stop, IRunListener& listener) {
  const bool udp = settings.socketType == kSocketTypeUdp;
  const CDeadline deadline = CDeadline::In(std::chrono::seconds(settings.timeout));
  CToolSocket socket(stop);
  if (!socket.Create(udp ? SOCK_DGRAM : SOCK_STREAM) ||
      !socket.Connect(input.host, kDaytimePort, deadline)) {
    if (stop.IsStopped()) return CResult::Stopped();
    if (socket.LastError() == ETIMEDOUT) return NoAnswerWithin(input.host, settings.timeout);
    return CResult::Failed(ids::kCannotConnect, input.host);
  }
  // A datagram server answers a datagram; its content does not matter.
  if (udp && !socket.Send(std::string_view("\0", 1), deadline)) {
    if (stop.IsStopped()) return CResult::Stopped();
    return CResult::FailedWithText(FormatMessageText(
        UiText("5017.recvfail"), std::vector<std::string>{std::strerror(socket.LastError())}));
  }
  if (stop.IsStopped()) return CResult::Stopped();
  // One receive: a server that accepts and stays silent is given up on at the time-out.
  char answer[kChunkSize];
  const ssize_t received = socket.Receive(answer, sizeof answer, deadline);
  if (received < 0) {
    if (stop.IsStopped()) return CResult::Stopped();
    if (socket.LastError() == ETIMEDOUT) return NoAnswerWithin(input.host, settings.timeout);
    // The display stays empty; a refused datagram or a reset must not pass for an answer.
    return CResult::FailedWithText(FormatMessageText(
        UiText("5017.recvfail"), std::vector<std::string>{std::strerror(socket.LastError())}));
  }
  if (received > 0) {
    listener.OnReadout(kDaytimeDisplay,
                       DaytimeText(std::string_view(answer, static_cast<size_t>(received))),
                       EReadoutColor::kGreen);
  }
  return CResult::Ok();
}

std::string CDaytimeTool::Report(const Input& input, const Settings& /*settings*/,
                                 const CRunOutput& output) {
  return FormatDaytimeReport({LoadString(ids::kCaptionDaytime), UiText("5017.1066"), input.host,
                              output.Readout(kDaytimeDisplay, "")});
}

// Character generator.

const CToolIdentity CCharGenTool::kIdentity{ids::kCaptionCharGen, ids::kCommandCharGen, "",
                                            "chargen",
                                            "measures a character generator stream (TCP 19)"};

std::vector<CInputField<CCharGenTool::Input>> CCharGenTool::Inputs() {
  return {{{"HOST", "190.1066", nullptr, "character generator server"}, &Input::host}};
}

std::vector<CSettingField<CCharGenTool::Settings>> CCharGenTool::SettingFields() {
  return {{{"Seconds",
            ESettingKind::kNumber,
            ESettingControl::kNone,
            "",
            5,
            0,
            86400,
            {},
            "N",
            "stop N seconds after the start, connecting included; 0 reads until the server closes "
            "or Ctrl-C"},
           &Settings::seconds}};
}
std::vector<std::string> CCharGenTool::Columns() { return {}; }
std::vector<CReadoutDeclaration> CCharGenTool::Readouts() {
  return {{kCharGenTotal, "190.1079", "1030", FormatCharGenTotal(0), EReadoutColor::kDefault},
          {kCharGenTime, "190.1080", "1031", "0.0 sec", EReadoutColor::kDefault},
          {kCharGenAverage, "190.1063", "1032", FormatBitsPerSecond(0), EReadoutColor::kDefault},
          {kCharGenMaximum, "190.1061", "1033", FormatBitsPerSecond(0), EReadoutColor::kDefault},
          {kCharGenMinimum, "190.1062", "1034", FormatBitsPerSecond(0), EReadoutColor::kDefault}};
}

CResult CCharGenTool::Check(Input& input, const Settings& /*settings*/) {
  if (!TakeHost(input.host)) return CResult::Failed(ids::kServerMissing, "HOST");
  return CResult::Ok();
}

namespace {

void ShowCharGenReadouts(const CCharGenStats& stats, IRunListener& listener) {
  constexpr auto kColor = EReadoutColor::kDefault;
  listener.OnReadout(kCharGenTime, FormatCharGenTime(stats.ElapsedMs()), kColor);
  listener.OnReadout(kCharGenTotal, FormatCharGenTotal(stats.Total()), kColor);
  listener.OnReadout(kCharGenAverage, FormatBitsPerSecond(stats.Average()), kColor);
  listener.OnReadout(kCharGenMaximum, FormatBitsPerSecond(stats.Maximum()), kColor);
  listener.OnReadout(kCharGenMinimum, FormatBitsPerSecond(stats.Minimum()), kColor);
}

}  // namespace

CResult CCharGenTool::Run(const Input& input, const Settings& settings, Services& /*services*/,
                          const CStopSignal& stop, IRunListener& listener) {
  // The limit covers the whole run, the connect included: a host that never answers costs
  // no more than one that streams.
  const CDeadline limit = settings.seconds > 0
                              ? CDeadline::In(std::chrono::seconds(settings.seconds))
                              : CDeadline::Never();
  CToolSocket socket(stop);
  if (!socket.Create() || !socket.Connect(input.host, kCharGenPort, limit)) {
    return CResult::Failed(ids::kCannotConnect, input.host);
  }
  using std::chrono::steady_clock;
  const auto start = steady_clock::now();
  CCharGenStats stats;
  int chunksToShow = kCharGenChunksShown;
  bool unshown = false;  // counted since the read-outs were last shown
  steady_clock::time_point lastShown{};
  char chunk[kChunkSize];
  while (!stop.IsStopped() && !limit.HasPassed()) {
    const ssize_t received = socket.Receive(chunk, sizeof chunk, limit);
    if (received <= 0) break;  // closed, failed, stopped or the limit reached
    const auto now = steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    stats.Add(static_cast<uint64_t>(received), static_cast<uint64_t>(elapsed.count()));
    if (chunksToShow > 0) {
      listener.OnText(std::string(chunk, static_cast<size_t>(received)));
      --chunksToShow;
    }
    unshown = true;
    if (now - lastShown >= kReadoutInterval) {
      ShowCharGenReadouts(stats, listener);
      lastShown = now;
      unshown = false;
    }
  }
  if (unshown) ShowCharGenReadouts(stats, listener);
  return stop.IsStopped() ? CResult::Stopped() : CResult::Ok();
}

std::string CCharGenTool::Report(const Input& input, const Settings& /*settings*/,
                                 const CRunOutput& output) {
  const auto readout = [&output](const char* name) {
    for (const CReadoutDeclaration& declared : Readouts()) {
      if (declared.name == std::string_view(name))
        return output.Readout(name, declared.initialText);
    }
    return std::string();
  };
  return FormatCharGenReport({LoadString(ids::kCaptionCharGen), UiText("190.1066"), input.host,
                              UiText("190.1079"), readout(kCharGenTotal), UiText("190.1080"),
                              readout(kCharGenTime), UiText("190.1063"), readout(kCharGenAverage),
                              UiText("190.1061"), readout(kCharGenMaximum), UiText("190.1062"),
                              readout(kCharGenMinimum), output.text});
}

const CToolDescriptor& QuoteTool() { return DescriptorOf<CQuoteTool>(); }
const CToolDescriptor& DaytimeTool() { return DescriptorOf<CDaytimeTool>(); }
const CToolDescriptor& CharGenTool() { return DescriptorOf<CCharGenTool>(); }
