#include "TextServiceTools.h"

#include "TextQuery.h"
#include "TextServiceClient.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "tools/ServerTimeout.h"

const CToolIdentity CFingerTool::kIdentity{ids::kCaptionFinger, ids::kCommandFinger, "", "finger",
                                           "asks a finger server (TCP 79) about a user"};

std::vector<CInputField<CFingerTool::Input>> CFingerTool::Inputs() {
  return {
      {{"QUERY", "5003.1064", nullptr,
        "user@host, @host (everyone on host), or \"Name <user@host>\"; a bare word is a host"},
       &Input::query},
      {{"USER", "5003.1110", "user", "user name, when QUERY names none"}, &Input::user},
      {{"HOST", "5003.1064", nullptr, "", true}, &Input::host},
  };
}

namespace {

// The split's parts into the input: the query becomes its history form.
template <class TInput>
void TakeParts(TInput& input, const CQueryParts& parts) {
  input.user = parts.user;
  input.host = parts.host;
  input.query = parts.query;
}

}  // namespace

std::vector<CSettingField<CFingerTool::Settings>> CFingerTool::SettingFields() {
  return {
      TimeoutSettingField(&Settings::timeout, static_cast<uint32_t>(kDefaultTextTimeout.count()))};
}
std::vector<std::string> CFingerTool::Columns() { return {}; }
std::vector<CReadoutDeclaration> CFingerTool::Readouts() { return {}; }

CResult CFingerTool::Check(Input& input, const Settings& /*settings*/) {
  TakeParts(input, SplitFingerQuery(input.query, input.user));
  if (input.user.empty() && input.host.empty()) return CResult::Failed(0);
  return CResult::Ok();
}

CResult CFingerTool::Run(const Input& input, const Settings& settings, Services& /*services*/,
                         const CStopSignal& stop, IRunListener& listener) {
  return ExchangeText(stop, FingerTarget(input.host), kFingerPort, QueryLine(input.user), listener,
                      std::chrono::seconds(settings.timeout));
}

std::string CFingerTool::Report(const Input& input, const Settings& /*settings*/,
                                const CRunOutput& output) {
  return FormatFingerReport({LoadString(ids::kCaptionFinger), input.query, UiText("5003.1064"),
                             input.host, UiText("5003.1110"), input.user, output.text});
}

const CToolIdentity CWhoisTool::kIdentity{ids::kCaptionWhois, ids::kCommandWhois, "", "whois",
                                          "asks a whois server (TCP 43) about a domain"};

std::vector<CInputField<CWhoisTool::Input>> CWhoisTool::Inputs() {
  return {
      {{"DOMAIN", "5004.1064", nullptr, "domain or handle to ask about"}, &Input::query},
      {{"USER", "5004.1110", "user", "user or handle part of the query"}, &Input::user},
      {{.name = "SERVER",
        .labelKey = "5004.1075",
        .cliOption = "server",
        .help = "whois server",
        .required = true},
       &Input::server},
      {{"HOST", "5004.1064", nullptr, "", true}, &Input::host},
  };
}

std::vector<CSettingField<CWhoisTool::Settings>> CWhoisTool::SettingFields() {
  return {
      TimeoutSettingField(&Settings::timeout, static_cast<uint32_t>(kDefaultTextTimeout.count()))};
}
std::vector<std::string> CWhoisTool::Columns() { return {}; }
std::vector<CReadoutDeclaration> CWhoisTool::Readouts() { return {}; }

CResult CWhoisTool::Check(Input& input, const Settings& /*settings*/) {
  TakeParts(input, SplitWhoisQuery(input.query, input.user));
  input.server = TrimBlanks(input.server);
  if (input.server.empty()) return CResult::Failed(ids::kServerMissing);
  return CResult::Ok();
}

CResult CWhoisTool::Run(const Input& input, const Settings& settings, Services& /*services*/,
                        const CStopSignal& stop, IRunListener& listener) {
  return ExchangeText(stop, input.server, kWhoisPort, QueryLine(input.query), listener,
                      std::chrono::seconds(settings.timeout));
}

std::string CWhoisTool::Report(const Input& input, const Settings& /*settings*/,
                               const CRunOutput& output) {
  return FormatWhoisReport({LoadString(ids::kCaptionWhois), input.query, UiText("5004.1064"),
                            input.host, UiText("5004.1110"), input.user, UiText("5004.1075"),
                            input.server, output.text});
}

const CToolDescriptor& FingerTool() { return DescriptorOf<CFingerTool>(); }

const CToolDescriptor& WhoisTool() { return DescriptorOf<CWhoisTool>(); }
