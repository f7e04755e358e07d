#include "StringTable.h"

#include <map>

namespace {

struct CTables {
  std::map<unsigned, std::string> strings;
  std::map<std::string, std::string, std::less<>> ui;
};

const CTables& Tables() {
  static const CTables tables = [] {
    CTables t;
#define STR(name, id, text) t.strings.emplace(id, text);
#define UI(key, text) t.ui.emplace(key, text);
#include "strings.def"
#undef STR
#undef UI
    return t;
  }();
  return tables;
}

const std::string kEmpty;

}  // namespace

const std::string& LoadString(unsigned id) {
  const auto& strings = Tables().strings;
  const auto it = strings.find(id);
  return it == strings.end() ? kEmpty : it->second;
}

const std::string& UiText(std::string_view key) {
  const auto& ui = Tables().ui;
  const auto it = ui.find(key);
  return it == ui.end() ? kEmpty : it->second;
}

std::string FormatMessageText(std::string_view format, std::span<const std::string> args) {
  std::string out;
  out.reserve(format.size());
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      ++i;
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    size_t j = i + 1;
    size_t index = 0;
    while (j < format.size() && j < i + 3 && format[j] >= '0' && format[j] <= '9') {
      index = index * 10 + static_cast<size_t>(format[j] - '0');
      ++j;
    }
    if (j == i + 1 || index == 0) {  // not an insertion: keep the percent sign
      out += c;
      ++i;
      continue;
    }
    // Optional "!printf format!" after the number; the argument is already text.
    if (j < format.size() && format[j] == '!') {
      const size_t close = format.find('!', j + 1);
      if (close != std::string_view::npos) j = close + 1;
    }
    if (index <= args.size()) out += args[index - 1];
    i = j;
  }
  return out;
}

std::string FormatString(unsigned id, std::initializer_list<std::string> args) {
  return FormatMessageText(LoadString(id), std::span<const std::string>(args.begin(), args.size()));
}

std::string CommandPrompt(unsigned id) {
  const std::string& text = LoadString(id);
  return text.substr(0, text.find('\n'));
}

std::string CommandTip(unsigned id) {
  const std::string& text = LoadString(id);
  const size_t nl = text.find('\n');
  return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}
