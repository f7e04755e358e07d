#pragma once
// Command-line words as a POSIX shell splits them, for starting programs without a shell:
// blanks (space, tab, LF) separate words; a backslash keeps the next character; single
// quotes keep everything up to the next one; double quotes keep everything but let a
// backslash escape $ ` " \ and LF; a backslash before LF joins lines; adjacent quoted and
// plain parts form one word. Nothing is expanded: $, `, ~, globs, ;, |, & and redirections
// are plain characters, because no shell ever sees the words.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words of `text`; nullopt when a quote is left open or the text ends in a lone
// backslash.
std::optional<std::vector<std::string>> SplitShellWords(std::string_view text);

// `word` as the shell would need it typed: unchanged when it holds only characters no shell
// treats specially, else in single quotes (a quote inside becoming '\'').
std::string QuoteShellWord(std::string_view word);

// The words quoted and joined by single spaces: SplitShellWords gives them back.
std::string JoinShellWords(const std::vector<std::string>& words);
