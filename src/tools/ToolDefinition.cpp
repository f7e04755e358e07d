#include "ToolDefinition.h"

#include <cctype>

std::string OptionName(std::string_view settingName) {
  std::string option;
  const auto isUpper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 0; i < settingName.size(); ++i) {
    const char c = settingName[i];
    // A word starts at a capital after a small letter, or at the last capital of a run of
    // capitals that a small letter follows ("NSLookup": "NS", "Lookup").
    const bool startsWord = i > 0 && isUpper(c) &&
                            (!isUpper(settingName[i - 1]) ||
                             (i + 1 < settingName.size() && !isUpper(settingName[i + 1])));
    if (startsWord) option += '-';
    option += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return option;
}

CSettingValues CToolDescriptor::DefaultSettings() const {
  CSettingValues values;
  for (const CSettingDeclaration& declared : settings) values.push_back(declared.defaultValue);
  return values;
}

const CSettingDeclaration* CToolDescriptor::Setting(std::string_view name) const {
  for (const CSettingDeclaration& declared : settings) {
    if (name == declared.name) return &declared;
  }
  return nullptr;
}

std::string CliOptionOf(const CSettingDeclaration& declared) {
  return declared.option != nullptr ? std::string(declared.option) : OptionName(declared.name);
}

std::optional<uint32_t> ParseOptionWord(std::string_view text,
                                        std::initializer_list<COptionWord> words) {
  std::string word(text);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const COptionWord& known : words) {
    if (word == known.word) return known.value;
  }
  return std::nullopt;
}

std::optional<uint32_t> ParseSocketTypeOption(std::string_view text) {
  return ParseOptionWord(text, {{"tcp", kSocketTypeStream}, {"udp", kSocketTypeDatagram}});
}
