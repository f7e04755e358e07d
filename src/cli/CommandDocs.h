#pragma once
// The programs' documents made from the tool registry: the manual pages' tool sections, the
// AppStream description's tool list and the bash completion's tables. Each fills a
// placeholder of a hand-written template, so that a new tool or option appears in every
// document without an edit.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ToolDefinition.h"

// Roff text for `text`: backslashes and hyphens escaped, a leading dot or quote defused.
std::string RoffText(std::string_view text);
// XML character data for `text`.
std::string XmlText(std::string_view text);

// The words an option's value is one of when its value name lists them ("tcp|udp"); empty
// when the value name is a placeholder ("COUNT", "ROW|TYPE").
std::vector<std::string> OptionValueWords(std::string_view valueName);

// morvane-cli(1): per tool its synopsis, summary, window tab, operands and own options.
std::string ManualToolSection(const CToolDescriptor& tool, const std::string& tabCaption);
// morvane(1): one entry per tab of the window.
std::string ManualTabEntry(const CToolDescriptor& tool, const std::string& tabCaption);
// The bash completion's case arm for a tool: its flags and the options that take a value.
std::string CompletionToolCase(const CToolDescriptor& tool);
// The bash completion's case arms for the options whose values are fixed words.
std::string CompletionValueCases(const CToolDescriptor& tool);

// Every placeholder's text for the built tools of the registry (CLI_TOOLS, CLI_COMMON_OPTIONS,
// WINDOW_TOOLS, METAINFO_TOOLS, DESKTOP_KEYWORDS, DESKTOP_KEYWORDS_KO, COMPLETION_TOOLS,
// COMPLETION_CASES, COMPLETION_VALUES), with VERSION and APP_ID.
std::map<std::string, std::string> RegistryPlaceholders();

// `text` with every "@NAME@" (capitals, digits and underscores) replaced by values[NAME];
// nullopt with `missing` set when a placeholder has no value.
std::optional<std::string> FillTemplate(std::string_view text,
                                        const std::map<std::string, std::string>& values,
                                        std::string& missing);
