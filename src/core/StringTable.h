#pragma once
// The application's texts: the numbered string table and the keyed menu and dialog texts,
// both compiled in from res/strings.def.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Text of string-table entry `id`; empty when there is none.
const std::string& LoadString(unsigned id);

// Menu, dialog or label text for `key` ("5003.1064", "menu.file"); empty when there is none.
const std::string& UiText(std::string_view key);

// Replaces "%N!x!" and "%N" insertions (N counts from 1) with args[N-1]; "%%" is a percent
// sign. Numeric insertions ("!d!") take their number already turned into text.
std::string FormatMessageText(std::string_view format, std::span<const std::string> args);

// FormatMessageText over string-table entry `id`.
std::string FormatString(unsigned id, std::initializer_list<std::string> args);

// The first or second half of a command string "prompt\ntip".
std::string CommandPrompt(unsigned id);
std::string CommandTip(unsigned id);
