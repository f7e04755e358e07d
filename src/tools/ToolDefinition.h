#pragma once
// A tool declared once: who it is (ids, settings section, command-line name), its inputs,
// its settings (stored name, default, range, control, option and help), its input check,
// its run and its report. The page, the command line, the manual and the tests all read the
// same declaration; ToolRegistry lists the tools in tab order.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "RunListener.h"
#include "core/Result.h"

class CStopSignal;

struct CToolIdentity {
  unsigned templateId;  // caption string and icon; the page's dialog id
  unsigned commandId;   // "창(&W)" menu and toolbar command
  const char* section;  // settings section, "" when the tool stores no values
  const char* cliName;  // morvane-cli TOOL
  const char* summary;  // one line for morvane-cli's tool list
  bool needsMib = false;
  // A failed run still prints its report on the command line once it has shown read-outs:
  // the throughput test's statistics and final status stay, as on the page.
  bool reportsFailedRuns = false;
};

// An input of a run: what the user types (a host, a user, a server...).
struct CInputDeclaration {
  const char* name = "";            // "HOST", shown in usage and JSON
  std::string labelKey = {};        // UI text of its label on the page, used by the report
  const char* cliOption = nullptr;  // "server" for --server; nullptr: a positional operand
  const char* help = "";            // what forms it takes
  bool derived = false;             // filled by the check from the other inputs, never typed
  // The command line's value when the option is not given (nullptr: empty).
  std::string (*cliDefault)() = nullptr;
  bool required = false;  // the command line refuses to run without it (a usage error)
  // A secret: the command line reads it as the first line of standard input, with
  // --<cliOption>-stdin, never from an option value that every user sees in `ps`.
  bool fromStdin = false;
};

// A coloured read-out of the page (statistics).
struct CReadoutDeclaration {
  const char* name;       // as the run reports it
  std::string labelKey;   // UI text of its label
  const char* controlId;  // object name of the display
  std::string initialText;
  EReadoutColor initialColor;
};

enum class ESettingKind {
  kNumber,  // a number field with a range
  kFlag,    // on/off: a check box or a toggle button (see control)
  kChoice,  // a row of a fixed list
};

// kBitGroup: a number whose bits are check boxes (`radios`), the first box standing for all of
// them. kMinutesSeconds: a number of seconds shown as mm:ss, up to 59:59.
// kNone: a setting of the command line alone; the page uses its default.
enum class ESettingControl {
  kNumberField,
  kCheckBox,
  kToggleButton,
  kList,
  kRadioGroup,
  kBitGroup,
  kMinutesSeconds,
  kNone
};

// A button of a kRadioGroup setting: the value it stands for, its control id and its text.
// In a kBitGroup, a check box and its bits.
struct CSettingRadio {
  uint32_t value;
  const char* controlId;
  std::string labelKey;
};

// A stored setting: a 4-byte value in the tool's section.
struct CSettingDeclaration {
  const char* name;  // stored value name, "NumPings"; the option is its kebab case
  ESettingKind kind;
  ESettingControl control;
  const char* controlId;  // the control's dialog id, its object name on the page
  uint32_t defaultValue;
  uint32_t minimum = 0;  // kNumber: the range the field accepts
  uint32_t maximum = 1;
  std::string labelKey = {};        // UI text of its label (or the check box's own text)
  const char* valueName = nullptr;  // the option's value, "COUNT"; nullptr for flags
  const char* help = "";
  // kChoice: the list's rows; and how option text becomes a row (nullptr: a row number).
  std::vector<std::string> (*choices)() = nullptr;
  std::optional<uint32_t> (*parseOption)(std::string_view text) = nullptr;
  // The command line's option: nullptr gives the kebab case of `name`, "" no option at all.
  const char* option = nullptr;
  // The option's one-letter form, "-4" for '4'; 0 for none.
  char shortOption = 0;
  // A flag option that sets the value to 0 rather than 1 ("--udp" for "UseTCP").
  bool optionClears = false;
  // A setting the option, when given, sets to 0 ("--port" leaves the echo port behind).
  const char* optionClearsSetting = nullptr;
  // A setting the option, when given, sets to 1 ("--poll" turns repeated polls on).
  const char* optionSetsSetting = nullptr;
  // kFlag: --json turns it on, so that scripts always get what it adds (a column the page
  // shows only on request).
  bool onInJson = false;
  // kRadioGroup: its buttons, in the order shown; `labelKey` titles the group. kBitGroup: its
  // check boxes, the first one for every bit.
  std::vector<CSettingRadio> radios = {};
};

// The command-line option of `declared`, without "--"; empty when it has none.
std::string CliOptionOf(const CSettingDeclaration& declared);
// Whether the option takes no value.
inline bool IsFlagOption(const CSettingDeclaration& declared) {
  return declared.kind == ESettingKind::kFlag || declared.optionClears;
}

// An option's word and the stored value it stands for.
struct COptionWord {
  const char* word;
  uint32_t value;
};
// The value of `text`, one of `words` in any case; nullopt for anything else.
std::optional<uint32_t> ParseOptionWord(std::string_view text,
                                        std::initializer_list<COptionWord> words);

// A stored transport choice that is also the socket type: 1 stream (TCP), 2 datagram (UDP).
inline constexpr uint32_t kSocketTypeStream = 1;
inline constexpr uint32_t kSocketTypeDatagram = 2;
// "tcp" or "udp", in any case, as such a choice; nullopt for anything else.
std::optional<uint32_t> ParseSocketTypeOption(std::string_view text);

// "NumPings" -> "num-pings", "NSLookup" -> "ns-lookup".
std::string OptionName(std::string_view settingName);

// Settings values in the order of their declarations.
using CSettingValues = std::vector<uint32_t>;
// Input texts in the order of their declarations.
using CInputValues = std::vector<std::string>;

// What the command line, the page framework and the registry need of a tool, without its
// types: inputs and settings travel as texts and values in the order they are declared.
struct CToolDescriptor {
  CToolIdentity identity;
  std::vector<CInputDeclaration> inputs;
  std::vector<CSettingDeclaration> settings;
  std::vector<std::string> columns;  // result list headings; empty without a list
  std::vector<std::string> secondListColumns;  // a second list's headings, when the tool has one
  std::vector<CReadoutDeclaration> readouts;
  // Normalises the inputs in place; Ok, or the message to show. A failure without any text
  // means there is nothing to do (the page then does nothing).
  std::function<CResult(CInputValues&, const CSettingValues&)> check;
  // Check, then run with the system's services.
  std::function<CResult(CInputValues&, const CSettingValues&, CStopSignal&, IRunListener&)>
      runWithSystemServices;
  std::function<std::string(const CInputValues&, const CSettingValues&, const CRunOutput&)> report;
  // The command line only: why inputs given as options do not go with the settings (empty
  // when they do). `given[i]` tells whether input i was typed rather than defaulted.
  std::function<std::string(const std::vector<bool>& given, const CSettingValues&)> usageProblem;
  // The command line only: why the inputs as typed cannot be used at all (empty when they
  // can); a usage error before anything runs. The page learns the same from the check.
  std::function<std::string(const CInputValues&)> inputProblem;
  // The command line only: a line printed after the report (a verdict), kept out of the
  // report itself; empty when the tool has none or the run gave none.
  std::function<std::string(const CRunOutput&)> commandLineSummary;

  CSettingValues DefaultSettings() const;
  // The declaration of setting `name`; nullptr when there is none.
  const CSettingDeclaration* Setting(std::string_view name) const;
};

// GCC 12 instantiates every alternative's access and, for a settings struct smaller than an
// int (one bool), warns that the int alternatives it can never take would read past it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
// Binds a declaration to a field of a tool's settings struct.
template <class TSettings>
struct CSettingField {
  CSettingDeclaration declared;
  std::variant<uint32_t TSettings::*, bool TSettings::*, int TSettings::*> field;

  uint32_t Get(const TSettings& settings) const {
    return std::visit([&](auto member) { return static_cast<uint32_t>(settings.*member); }, field);
  }
  void Set(TSettings& settings, uint32_t value) const {
    std::visit(
        [&](auto member) {
          using TValue = std::remove_reference_t<decltype(settings.*member)>;
          if constexpr (std::is_same_v<TValue, bool>) {
            settings.*member = value != 0;
          } else {
            settings.*member = static_cast<TValue>(value);
          }
        },
        field);
  }
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <class TInput>
struct CInputField {
  CInputDeclaration declared;
  std::string TInput::*field;
};

// A tool's typed declaration: a struct with
//   using Input, Settings, Services (what the run needs), SystemServices (owns the system's
//   services for one run, constructed from the run's CStopSignal&, Services Get());
//   static const CToolIdentity kIdentity;
//   static std::vector<CInputField<Input>> Inputs();
//   static std::vector<CSettingField<Settings>> SettingFields();
//   static std::vector<std::string> Columns();
//   static std::vector<CReadoutDeclaration> Readouts();
//   static CResult Check(Input&, const Settings&);
//   static CResult Run(const Input&, const Settings&, Services&, const CStopSignal&,
//                      IRunListener&);
//   static std::string Report(const Input&, const Settings&, const CRunOutput&);
// and where the command line must refuse an option the settings leave unused:
//   static std::string UsageProblem(const std::vector<bool>& given, const Settings&);
// and where some inputs can never be used (the check refuses them too, with the same text):
//   static std::string InputProblem(const Input&);
// and where the command line prints a line of its own after the report:
//   static std::string CommandLineSummary(const CRunOutput&);
// and where the page has a second result list:
//   static std::vector<std::string> SecondListColumns();
template <class TTool>
class CToolTypes {
 public:
  using Input = typename TTool::Input;
  using Settings = typename TTool::Settings;

  static Settings SettingsFrom(const CSettingValues& values) {
    Settings settings{};
    if constexpr (std::is_empty_v<Settings>) return settings;  // a tool without settings
    const auto fields = TTool::SettingFields();
    for (size_t i = 0; i < fields.size(); ++i) {
      fields[i].Set(settings, i < values.size() ? values[i] : fields[i].declared.defaultValue);
    }
    return settings;
  }
  static CSettingValues ValuesOf(const Settings& settings) {
    CSettingValues values;
    if constexpr (!std::is_empty_v<Settings>) {
      for (const auto& field : TTool::SettingFields()) values.push_back(field.Get(settings));
    }
    return values;
  }
  static Input InputFrom(const CInputValues& texts) {
    Input input{};
    const auto fields = TTool::Inputs();
    for (size_t i = 0; i < fields.size() && i < texts.size(); ++i) {
      input.*(fields[i].field) = texts[i];
    }
    return input;
  }
  static CInputValues TextsOf(const Input& input) {
    CInputValues texts;
    for (const auto& field : TTool::Inputs()) texts.push_back(input.*(field.field));
    return texts;
  }

  static CToolDescriptor Describe() {
    CToolDescriptor descriptor{
        TTool::kIdentity, {}, {}, TTool::Columns(), {}, TTool::Readouts(), {}, {}, {}, {}, {}, {}};
    if constexpr (requires { TTool::SecondListColumns(); }) {
      descriptor.secondListColumns = TTool::SecondListColumns();
    }
    for (const auto& field : TTool::Inputs()) descriptor.inputs.push_back(field.declared);
    for (const auto& field : TTool::SettingFields()) descriptor.settings.push_back(field.declared);
    descriptor.check = [](CInputValues& texts, const CSettingValues& values) {
      Input input = InputFrom(texts);
      const CResult result = TTool::Check(input, SettingsFrom(values));
      texts = TextsOf(input);
      return result;
    };
    descriptor.runWithSystemServices = [](CInputValues& texts, const CSettingValues& values,
                                          CStopSignal& stop, IRunListener& listener) {
      Input input = InputFrom(texts);
      const Settings settings = SettingsFrom(values);
      CResult result = TTool::Check(input, settings);
      texts = TextsOf(input);
      if (!result.IsOk()) return result;
      typename TTool::SystemServices system(stop);
      auto services = system.Get();
      return TTool::Run(input, settings, services, stop, listener);
    };
    descriptor.report = [](const CInputValues& texts, const CSettingValues& values,
                           const CRunOutput& output) {
      return TTool::Report(InputFrom(texts), SettingsFrom(values), output);
    };
    if constexpr (requires(const std::vector<bool>& given, const Settings& settings) {
                    TTool::UsageProblem(given, settings);
                  }) {
      descriptor.usageProblem = [](const std::vector<bool>& given, const CSettingValues& values) {
        return TTool::UsageProblem(given, SettingsFrom(values));
      };
    }
    if constexpr (requires(const Input& input) { TTool::InputProblem(input); }) {
      descriptor.inputProblem = [](const CInputValues& texts) {
        return TTool::InputProblem(InputFrom(texts));
      };
    }
    if constexpr (requires(const CRunOutput& output) { TTool::CommandLineSummary(output); }) {
      descriptor.commandLineSummary = [](const CRunOutput& output) {
        return TTool::CommandLineSummary(output);
      };
    }
    return descriptor;
  }
};

// For tools whose run makes its own sockets and needs no shared service.
struct CNoServices {};
struct CNoSystemServices {
  explicit CNoSystemServices(CStopSignal& /*stop*/) {}
  CNoServices Get() { return {}; }
};

// The members every tool struct declares after its Input, Settings, Services and
// SystemServices types (see CToolTypes); the tool's .cpp defines them.
#define MORVANE_TOOL_MEMBERS                                                           \
  static const CToolIdentity kIdentity;                                                \
  static std::vector<CInputField<Input>> Inputs();                                     \
  static std::vector<CSettingField<Settings>> SettingFields();                         \
  static std::vector<std::string> Columns();                                           \
  static std::vector<CReadoutDeclaration> Readouts();                                  \
  static CResult Check(Input& input, const Settings& settings);                        \
  static CResult Run(const Input& input, const Settings& settings, Services& services, \
                     const CStopSignal& stop, IRunListener& listener);                 \
  static std::string Report(const Input& input, const Settings& settings, const CRunOutput& output);

// The one descriptor of tool `TTool`, made on first use; what Tools.def's Name##Tool() returns.
template <class TTool>
const CToolDescriptor& DescriptorOf() {
  static const CToolDescriptor descriptor = CToolTypes<TTool>::Describe();
  return descriptor;
}
