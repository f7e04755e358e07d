#include "CommandDocs.h"

#include <cctype>

#include "CommandOptions.h"
#include "core/BuildInfo.h"
#include "core/StringTable.h"
#include "tools/ToolRegistry.h"

namespace {

// A registry summary as a sentence: "sends ..." -> "Sends ....".
std::string Sentence(std::string_view summary) {
  std::string text(summary);
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// A single-quoted shell word.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

std::string ManualOptionEntry(const COption& option) {
  const std::string name = RoffText(OptionSpelling(option));
  const std::string head = option.valueName.empty()
                               ? ".B " + name
                               : ".BI " + name + " \" " + RoffText(option.valueName) + "\"";
  return ".TP\n" + head + "\n" + RoffText(option.help) + "\n";
}

// An item of a desktop entry's list value: ";" and "\\" escaped, ";" after it.
std::string DesktopListItem(std::string_view text) {
  std::string item;
  for (const char c : text) {
    if (c == ';' || c == '\\') item += '\\';
    item += c;
  }
  return item + ";";
}

bool IsPlaceholderCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Joins the texts `piece` makes of every built tool, in tab order.
template <class TPiece>
std::string ForEveryTool(const TPiece& piece, std::string_view separator) {
  std::string text;
  for (const CToolEntry& entry : ToolRegistry()) {
    if (entry.tool == nullptr) continue;
    text += (text.empty() ? "" : std::string(separator)) +
            piece(*entry.tool, LoadString(entry.templateId));
  }
  return text;
}

}  // namespace

std::string RoffText(std::string_view text) {
  std::string roff;
  for (const char c : text) {
    switch (c) {
      case '\\':
        roff += "\\e";
        break;
      case '-':
        roff += "\\-";
        break;
      case '"':
        roff += "\\(dq";
        break;
      case '\n':
        roff += "\n";
        break;
      default:
        // A dot or quote that starts a line would be read as a request.
        if ((c == '.' || c == '\'') && (roff.empty() || roff.back() == '\n')) roff += "\\&";
        roff += c;
    }
  }
  return roff;
}

std::string XmlText(std::string_view text) {
  std::string xml;
  for (const char c : text) {
    switch (c) {
      case '&':
        xml += "&amp;";
        break;
      case '<':
        xml += "&lt;";
        break;
      case '>':
        xml += "&gt;";
        break;
      case '"':
        xml += "&quot;";
        break;
      default:
        xml += c;
    }
  }
  return xml;
}

std::vector<std::string> OptionValueWords(std::string_view valueName) {
  if (valueName.find('|') == std::string_view::npos) return {};
  std::vector<std::string> words(1);
  for (const char c : valueName) {
    if (c == '|') {
      words.emplace_back();
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
      words.back() += c;
    } else {
      return {};  // a placeholder such as ROW|TYPE
    }
  }
  for (const std::string& word : words) {
    if (word.empty()) return {};
  }
  return words;
}

std::string ManualToolSection(const CToolDescriptor& tool, const std::string& tabCaption) {
  std::string operands;
  for (const CInputDeclaration& input : tool.inputs) {
    if (!IsOperand(input)) continue;
    const std::string name = "\\fI" + RoffText(input.name) + "\\fR";
    operands += " " + (input.required ? name : "[" + name + "]");
  }
  std::string section = ".SS " + RoffText(tool.identity.cliName) + "\n.B morvane\\-cli " +
                        RoffText(tool.identity.cliName) + "\n[\\fIoptions\\fR]" + operands +
                        "\n.br\n" + RoffText(Sentence(tool.identity.summary)) +
                        "\nThe window's tab: " + RoffText(tabCaption) + ".\n";
  for (const CInputDeclaration& input : tool.inputs) {
    if (!IsOperand(input)) continue;
    section += ".TP\n.I " + RoffText(input.name) + "\n" + RoffText(input.help) + "\n";
  }
  for (const COption& option : OwnOptions(tool)) section += ManualOptionEntry(option);
  section.pop_back();
  return section;
}

std::string ManualTabEntry(const CToolDescriptor& tool, const std::string& tabCaption) {
  return ".TP\n.BR \"" + RoffText(tabCaption) + "\" \" (morvane\\-cli " +
         RoffText(tool.identity.cliName) + ")\"\n" + RoffText(Sentence(tool.identity.summary));
}

std::string CompletionToolCase(const CToolDescriptor& tool) {
  std::vector<std::string> flags;
  std::vector<std::string> valued;
  for (const COption& option : ToolOptions(tool)) {
    (option.valueName.empty() ? flags : valued).push_back("--" + option.name);
    if (option.shortName != 0) {
      (option.valueName.empty() ? flags : valued).push_back(std::string("-") + option.shortName);
    }
  }
  return "    " + ShellQuoted(tool.identity.cliName) +
         ")\n      flags=" + ShellQuoted(JoinedNames(flags)) +
         "\n      valued=" + ShellQuoted(JoinedNames(valued)) + "\n      ;;";
}

std::string CompletionValueCases(const CToolDescriptor& tool) {
  std::string cases;
  for (const COption& option : OwnOptions(tool)) {
    const std::vector<std::string> words = OptionValueWords(option.valueName);
    if (words.empty()) continue;
    cases += (cases.empty() ? "" : "\n") + std::string("    ") +
             ShellQuoted(std::string(tool.identity.cliName) + " --" + option.name) +
             ") words=" + ShellQuoted(JoinedNames(words)) + " ;;";
  }
  return cases;
}

std::map<std::string, std::string> RegistryPlaceholders() {
  std::map<std::string, std::string> values;
  values["VERSION"] = kMorvaneVersion;
  values["APP_ID"] = kMorvaneAppId;
  values["CLI_TOOLS"] = ForEveryTool(ManualToolSection, "\n");
  std::string common;
  for (const COption& option : CommonOptions()) common += ManualOptionEntry(option);
  common.pop_back();
  values["CLI_COMMON_OPTIONS"] = common;
  values["WINDOW_TOOLS"] = ForEveryTool(ManualTabEntry, "\n");
  values["METAINFO_TOOLS"] = ForEveryTool(
      [](const CToolDescriptor& tool, const std::string& caption) {
        return "        <li>" + XmlText(caption) + " (" + XmlText(tool.identity.cliName) +
               "): " + XmlText(tool.identity.summary) + "</li>";
      },
      "\n");
  values["DESKTOP_KEYWORDS"] =
      ForEveryTool([](const CToolDescriptor& tool,
                      const std::string&) { return DesktopListItem(tool.identity.cliName); },
                   "");
  values["DESKTOP_KEYWORDS_KO"] = ForEveryTool(
      [](const CToolDescriptor&, const std::string& caption) { return DesktopListItem(caption); },
      "");
  values["COMPLETION_TOOLS"] = ForEveryTool(
      [](const CToolDescriptor& tool, const std::string&) { return tool.identity.cliName; }, " ");
  values["COMPLETION_CASES"] = ForEveryTool(
      [](const CToolDescriptor& tool, const std::string&) { return CompletionToolCase(tool); },
      "\n");
  std::string valueCases;
  for (const CToolEntry& entry : ToolRegistry()) {
    if (entry.tool == nullptr) continue;
    const std::string cases = CompletionValueCases(*entry.tool);
    if (!cases.empty()) valueCases += (valueCases.empty() ? "" : "\n") + cases;
  }
  values["COMPLETION_VALUES"] = valueCases;
  return values;
}

std::optional<std::string> FillTemplate(std::string_view text,
                                        const std::map<std::string, std::string>& values,
                                        std::string& missing) {
  std::string filled;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '@') {
      filled += text[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && IsPlaceholderCharacter(text[end])) ++end;
    if (end == i + 1 || end == text.size() || text[end] != '@') {
      filled += text[i++];  // an at sign of the text itself
      continue;
    }
    const std::string name(text.substr(i + 1, end - i - 1));
    const auto value = values.find(name);
    if (value == values.end()) {
      missing = name;
      return std::nullopt;
    }
    filled += value->second;
    i = end + 1;
  }
  return filled;
}
