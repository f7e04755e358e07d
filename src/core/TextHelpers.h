#pragma once
// Small text conversions shared by the pages, the command line and the reports.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Inserts a CR before every LF that does not already follow one; a lone CR stays.
void ConvertLfToCrLf(std::string& text);

// Turns every CR LF pair into LF (the command line prints reports with Unix line ends).
std::string CrLfToLf(std::string_view text);

// Removes blanks (space, tab, CR, LF, VT, FF) at both ends.
std::string TrimBlanks(std::string_view text);

// A list as report text: the header line, then one line per row; every cell, header
// cells too, is followed by a TAB and every line ends with CR LF.
std::string ListToText(const std::vector<std::string>& headers,
                       const std::deque<std::vector<std::string>>& rows);

// `text` safe for a terminal: control characters other than TAB, LF and the CR of a CR LF (C0,
// DEL, the C1 controls U+0080 to U+009F in UTF-8, and the bytes 0x80 to 0x9F outside UTF-8)
// become visible escapes ("\x1B", "\u009B", "\x9B"), so a server's ESC sequences cannot
// retitle or clear the user's terminal, nor a bare CR overwrite a line. Other bytes stay.
std::string ShowControlCharacters(std::string_view text);

// Length of the valid UTF-8 sequence at the start of `text` (not empty), 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text);

// ConvertLfToCrLf over text that arrives in pieces: a CR at the end of one piece counts for
// an LF at the start of the next.
class CCrLfStream {
 public:
  std::string Convert(std::string_view piece);

 private:
  bool m_lastWasCr = false;
};
