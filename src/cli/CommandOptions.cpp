#include "CommandOptions.h"

const COption kCrLfOption{"crlf", "", "keep CR LF line ends in the report"};
const COption kJsonOption{"json", "",
                          "print one JSON document: inputs, settings, rows, read-outs, messages "
                          "and the report"};
const COption kForceOption{"force", "",
                           "go on where the window would ask first (a scan of more than 65536 "
                           "addresses)"};
const COption kHelpOption{"help", "", "list the tool's operands and options, and run nothing"};

bool IsOperand(const CInputDeclaration& input) {
  return input.cliOption == nullptr && !input.derived;
}

std::string InputOption(const CInputDeclaration& input) {
  return std::string(input.cliOption) + (input.fromStdin ? "-stdin" : "");
}

std::vector<COption> OwnOptions(const CToolDescriptor& tool) {
  std::vector<COption> options;
  for (const CInputDeclaration& input : tool.inputs) {
    if (input.cliOption == nullptr) continue;
    if (input.fromStdin) {
      options.push_back({InputOption(input), "",
                         std::string("read ") + input.name +
                             " from the first line of standard input: " + input.help});
    } else {
      options.push_back({input.cliOption, input.name, input.help});
    }
  }
  for (const CSettingDeclaration& setting : tool.settings) {
    const std::string option = CliOptionOf(setting);
    if (option.empty()) continue;
    std::string help = setting.help;
    if (setting.kind == ESettingKind::kNumber) {
      help += ", " + std::to_string(setting.minimum) + ".." + std::to_string(setting.maximum) +
              " (default " + std::to_string(setting.defaultValue) + ")";
    }
    options.push_back(
        {option, IsFlagOption(setting) ? "" : setting.valueName, help, setting.shortOption});
  }
  return options;
}

std::vector<COption> CommonOptions() {
  return {kCrLfOption, kJsonOption, kForceOption, kHelpOption};
}

std::vector<COption> ToolOptions(const CToolDescriptor& tool) {
  std::vector<COption> options = OwnOptions(tool);
  for (const COption& option : CommonOptions()) options.push_back(option);
  return options;
}

std::string Operands(const CToolDescriptor& tool, bool bracketOptional) {
  std::string operands;
  for (const CInputDeclaration& input : tool.inputs) {
    if (!IsOperand(input)) continue;
    const bool bracketed = bracketOptional && !input.required;
    const std::string name = bracketed ? "[" + std::string(input.name) + "]" : input.name;
    operands += (operands.empty() ? "" : " ") + name;
  }
  return operands;
}

std::string Synopsis(const CToolDescriptor& tool) { return "[options] " + Operands(tool, true); }
