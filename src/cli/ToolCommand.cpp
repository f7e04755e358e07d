#include "ToolCommand.h"

#include <charconv>
#include <chrono>
#include <deque>
#include <cstdio>
#include <exception>
#include <optional>

#include "CliCommon.h"
#include "CommandOptions.h"
#include "InterruptStops.h"
#include "core/Json.h"
#include "core/StopSignal.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"

namespace {

// The first line of standard input without its line end: a secret never stands in the
// arguments, which every user of the machine can read.
std::string ReadStdinLine() {
  std::string line;
  for (int c = std::getc(stdin); c != EOF && c != '\n'; c = std::getc(stdin)) {
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int UsageError(const CToolDescriptor& tool, const std::string& error) {
  std::fprintf(stderr, "morvane-cli %s: %s\n", tool.identity.cliName, error.c_str());
  return kExitUsage;
}

std::optional<uint32_t> ParseDecimal(const std::string& text) {
  uint32_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// The settings from their defaults and the options given, with --json those it turns on;
// false with the reason on a value the setting does not take.
bool ReadSettings(const CToolDescriptor& tool, const CCommandArgs& args, CSettingValues& values,
                  std::string& error) {
  values = tool.DefaultSettings();
  for (size_t i = 0; i < tool.settings.size(); ++i) {
    const CSettingDeclaration& setting = tool.settings[i];
    if (setting.onInJson && args.Has(kJsonOption.name)) values[i] = 1;
    const std::string option = CliOptionOf(setting);
    if (option.empty() || !args.Has(option)) continue;
    for (size_t other = 0; other < tool.settings.size(); ++other) {
      const std::string_view otherName = tool.settings[other].name;
      if (setting.optionClearsSetting != nullptr && otherName == setting.optionClearsSetting) {
        values[other] = 0;
      }
      if (setting.optionSetsSetting != nullptr && otherName == setting.optionSetsSetting) {
        values[other] = 1;
      }
    }
    if (IsFlagOption(setting)) {
      values[i] = setting.optionClears ? 0 : 1;
      continue;
    }
    const std::string text = args.Value(option);
    std::optional<uint32_t> value =
        setting.parseOption != nullptr ? setting.parseOption(text) : ParseDecimal(text);
    if (!value || *value < setting.minimum || *value > setting.maximum) {
      error = "--" + option +
              (setting.parseOption != nullptr
                   ? std::string(" takes ") + setting.help
                   : " takes a number from " + std::to_string(setting.minimum) + " to " +
                         std::to_string(setting.maximum));
      return false;
    }
    values[i] = *value;
  }
  return true;
}

// Keeps everything for the report. On a terminal it also shows the run as it goes: each row
// (cells each followed by a TAB, as in the report's list), text as it arrives, the status,
// and the read-outs of a tool without a list at most ten times a second. Into a pipe or file
// the report alone carries them, so nothing is there twice, except the rows the report's
// bounded lists let go: each is printed as it goes, so that every row is printed once.
class CCommandListener final : public CRecordingListener {
 public:
  CCommandListener(const CToolDescriptor& tool, bool live, bool printDropped, bool crlf)
      : m_tool(tool), m_live(live), m_printDropped(printDropped), m_crlf(crlf) {}

  void OnRow(const std::vector<std::string>& cells) override {
    if (m_printDropped && Output().rows.size() >= kMaxListRows) WriteRow(Output().rows.front());
    CRecordingListener::OnRow(cells);
    if (m_live) WriteRow(cells);
  }
  void OnSecondListRow(const std::vector<std::string>& cells) override {
    if (m_printDropped && Output().secondListRows.size() >= kMaxListRows) {
      WriteRow(Output().secondListRows.front());
    }
    CRecordingListener::OnSecondListRow(cells);
    if (m_live) WriteRow(cells);
  }
  void OnText(const std::string& text) override {
    CRecordingListener::OnText(text);
    if (m_live) WriteOut(m_crlf ? text : CrLfToLf(text));
  }
  void OnStatus(const std::string& text) override {
    CRecordingListener::OnStatus(text);
    if (m_live && !text.empty()) WriteOut(text + LineEnd());
  }
  void OnReadout(const std::string& name, const std::string& text, EReadoutColor color) override {
    CRecordingListener::OnReadout(name, text, color);
    // A list's rows show the progress already; otherwise one line once the last read-out of
    // a round has come, ten a second at the most.
    if (!m_live || !m_tool.columns.empty() || m_tool.readouts.empty() ||
        name != m_tool.readouts.back().name) {
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastReadouts < std::chrono::milliseconds(100)) return;
    m_lastReadouts = now;
    std::string line;
    for (const CReadoutDeclaration& readout : m_tool.readouts) {
      line += (line.empty() ? "" : "  ") + UiText(readout.labelKey) + " " +
              Output().Readout(readout.name, readout.initialText);
    }
    WriteOut(line + LineEnd());
  }
  bool OnQuestion(const std::string& text) override {
    const bool yes = CRecordingListener::OnQuestion(text);
    if (!yes) m_refusedQuestion = text;
    return yes;
  }
  // The question answered no for want of --force; empty when none was.
  const std::string& RefusedQuestion() const { return m_refusedQuestion; }

 private:
  const char* LineEnd() const { return m_crlf ? "\r\n" : "\n"; }
  void WriteRow(const std::vector<std::string>& cells) {
    std::string line;
    for (const auto& cell : cells) line += cell + "\t";
    WriteOut(line + LineEnd());
  }

  const CToolDescriptor& m_tool;
  bool m_live;
  bool m_printDropped;
  bool m_crlf;
  std::chrono::steady_clock::time_point m_lastReadouts{};
  std::string m_refusedQuestion;
};

const char* StatusName(EStatus status) {
  switch (status) {
    case EStatus::kOk:
      return "ok";
    case EStatus::kStopped:
      return "stopped";
    case EStatus::kFailed:
      return "failed";
  }
  return "failed";
}

// A list's rows as a JSON array of objects keyed by the column headings.
std::string JsonRows(const std::vector<std::string>& columns,
                     const std::deque<std::vector<std::string>>& rows) {
  std::string json = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    json += r > 0 ? ",{" : "{";
    const auto& cells = rows[r];
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::string column = c < columns.size() ? columns[c] : std::to_string(c);
      json += (c > 0 ? "," : "") + JsonString(TrimBlanks(column)) + ":" + JsonString(cells[c]);
    }
    json += "}";
  }
  return json + "]";
}

std::string JsonDocument(const CToolDescriptor& tool, const CInputValues& inputs,
                         const CSettingValues& settings, const CRunOutput& output,
                         const CResult& result, const std::string& report) {
  std::string json = "{\"tool\":" + JsonString(tool.identity.cliName) + ",\"inputs\":{";
  bool firstInput = true;
  for (size_t i = 0; i < tool.inputs.size(); ++i) {
    if (tool.inputs[i].fromStdin) continue;  // a secret stays out of what is printed
    json += (firstInput ? "" : ",") + JsonString(tool.inputs[i].name) + ":" + JsonString(inputs[i]);
    firstInput = false;
  }
  json += "},\"settings\":{";
  for (size_t i = 0; i < tool.settings.size(); ++i) {
    json +=
        (i > 0 ? "," : "") + JsonString(tool.settings[i].name) + ":" + std::to_string(settings[i]);
  }
  json += "},\"rows\":" + JsonRows(tool.columns, output.rows);
  if (!tool.secondListColumns.empty()) {
    json += ",\"secondListRows\":" + JsonRows(tool.secondListColumns, output.secondListRows);
  }
  json += ",\"rowsDropped\":" + std::to_string(output.rowsDropped);
  if (!tool.secondListColumns.empty()) {
    json += ",\"secondListRowsDropped\":" + std::to_string(output.secondListRowsDropped);
  }
  json += ",\"readouts\":{";
  for (size_t i = 0; i < output.readouts.size(); ++i) {
    json += (i > 0 ? "," : "") + JsonString(output.readouts[i].name) + ":" +
            JsonString(output.readouts[i].text);
  }
  json += "},\"status\":" + JsonString(output.status) + ",\"messages\":[";
  std::vector<std::string> messages = output.messages;
  if (const std::string text = result.Text(); !text.empty()) messages.push_back(text);
  for (size_t i = 0; i < messages.size(); ++i) {
    json += (i > 0 ? "," : "") + JsonString(messages[i]);
  }
  json += "],\"result\":" + JsonString(StatusName(result.status)) +
          ",\"report\":" + JsonString(report) + "}\n";
  return json;
}

}  // namespace

void PrintToolHelp(const CToolDescriptor& tool) {
  std::printf("usage: morvane-cli %s %s\n%s\n", tool.identity.cliName, Synopsis(tool).c_str(),
              tool.identity.summary);
  auto line = [](const std::string& left, const std::string& help) {
    std::printf("  %-22s %s\n", left.c_str(), help.c_str());
  };
  bool anyOperand = false;
  for (const CInputDeclaration& input : tool.inputs) {
    if (!IsOperand(input)) continue;
    if (!anyOperand) std::printf("\noperands:\n");
    anyOperand = true;
    line(input.name, input.help);
  }
  std::printf("\noptions:\n");
  for (const COption& option : ToolOptions(tool)) {
    line(OptionSpelling(option) + (option.valueName.empty() ? "" : " " + option.valueName),
         option.help);
  }
}

int RunToolCommand(const CToolDescriptor& tool, const std::vector<std::string>& arguments) {
  CCommandArgs args;
  std::string error;
  if (!args.Parse(arguments, ToolOptions(tool), error)) return UsageError(tool, error);
  if (args.Has(kHelpOption.name)) {
    PrintToolHelp(tool);
    return kExitOk;
  }
  CSettingValues settings;
  if (!ReadSettings(tool, args, settings, error)) return UsageError(tool, error);

  CInputValues inputs;
  std::vector<bool> given;
  size_t operand = 0;
  for (const CInputDeclaration& input : tool.inputs) {
    bool typed = false;
    if (input.derived) {
      inputs.emplace_back();
    } else if (input.cliOption != nullptr) {
      typed = args.Has(InputOption(input));
      const std::string value = !typed            ? std::string()
                                : input.fromStdin ? ReadStdinLine()
                                                  : args.Value(input.cliOption);
      inputs.push_back(typed ? value
                             : (input.cliDefault != nullptr ? input.cliDefault() : std::string()));
    } else {
      typed = operand < args.Positional().size();
      inputs.push_back(typed ? args.Positional()[operand] : "");
      ++operand;
    }
    given.push_back(typed);
    if (input.required && TrimBlanks(inputs.back()).empty()) {
      return UsageError(tool, std::string(input.name) + " is missing" +
                                  (input.cliOption != nullptr ? " (--" + InputOption(input) + ")"
                                                              : std::string()) +
                                  "; see --help");
    }
  }
  if (args.Positional().size() > operand) return UsageError(tool, "too many arguments");
  if (tool.usageProblem) {
    if (const std::string problem = tool.usageProblem(given, settings); !problem.empty()) {
      return UsageError(tool, problem);
    }
  }
  if (tool.inputProblem) {
    if (const std::string problem = tool.inputProblem(inputs); !problem.empty()) {
      return UsageError(tool, problem);
    }
  }

  const bool json = args.Has(kJsonOption.name);
  const bool crlf = args.Has(kCrLfOption.name);
  const bool live = !json && IsTerminal(stdout);
  CCommandListener listener(tool, live, !json && !live, crlf);
  listener.SetAnswer(args.Has(kForceOption.name));
  CStopSignal stop;
  CResult result;
  {
    const CInterruptStops interrupt(stop);
    try {
      result = tool.runWithSystemServices(inputs, settings, stop, listener);
    } catch (const std::exception& exception) {
      result = CResult::FailedWithText(
          FormatMessageText(UiText("page.runfailed"), std::vector<std::string>{exception.what()}));
    }
  }
  const CRunOutput& output = listener.Output();
  // A check that refuses without a message: nothing was given to work on.
  if (result.IsFailed() && result.Text().empty() && !output.HasOutput() && output.status.empty()) {
    return UsageError(tool, "nothing to look up: give " + Operands(tool) + " (see --help)");
  }
  if (!listener.RefusedQuestion().empty()) {
    return UsageError(tool, listener.RefusedQuestion() + " (--force goes on)");
  }
  const bool withReport = !result.IsFailed() || output.HasOutput() ||
                          (tool.identity.reportsFailedRuns && !output.readouts.empty());
  std::string report = withReport ? tool.report(inputs, settings, output) : std::string();
  // Without --json every row was printed: as it came, or as the report's list let it go.
  if (withReport) AppendLeftOutRows(report, output, !json);
  if (const std::string message = result.Text(); !message.empty()) PrintMessage(message);
  // A run that failed without a message of its own says why in its status (an answer cut
  // short).
  if (result.IsFailed() && result.Text().empty() && !output.status.empty()) {
    PrintMessage(output.status);
  }
  if (json) {
    const std::string document = JsonDocument(tool, inputs, settings, output, result, report);
    std::fwrite(document.data(), 1, document.size(), stdout);
    std::fflush(stdout);
  } else if (withReport) {
    PrintReport(args, report);
  }
  if (!json && tool.commandLineSummary) {
    if (const std::string summary = tool.commandLineSummary(output); !summary.empty()) {
      PrintReport(args, summary);
    }
  }
  return result.IsFailed() ? kExitFailure : kExitOk;
}
