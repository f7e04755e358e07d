#include "core/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CTextCase {
  std::string input;
  std::string expected;
};

TEST(TextHelpersTest, ConvertLfToCrLfAddsCrOnlyBeforeBareLf) {
  const CTextCase cases[] = {
      {"", ""},
      {"no line end", "no line end"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},    // CR LF pairs stay as they are
      {"a\nb\n", "a\r\nb\r\n"},        // bare LF gains a CR
      {"\nstart", "\r\nstart"},        // LF as the first byte
      {"a\n\n\nb", "a\r\n\r\n\r\nb"},  // each of consecutive LFs
      {"a\rb\r", "a\rb\r"},            // a lone CR stays lone
      {"a\r\rb", "a\r\rb"},
      {"a\r\r\nb", "a\r\r\nb"},  // only the CR right before the LF counts
      {"a\n\rb", "a\r\n\rb"},    // LF CR is not a pair
      {"mixed\r\nbare\nend", "mixed\r\nbare\r\nend"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    std::string text = c.input;
    ConvertLfToCrLf(text);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(TextHelpersTest, CrLfToLfJoinsOnlyPairs) {
  const CTextCase cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb", "a\nb"},        // a bare LF stays
      {"a\rb\r", "a\rb\r"},    // a lone CR, also at the end, stays
      {"a\r\r\nb", "a\r\nb"},  // only the CR next to the LF goes
      {"\r\n\r\n", "\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(CrLfToLf(c.input), c.expected);
  }
}

TEST(TextHelpersTest, TrimBlanksRemovesBlanksAtBothEndsOnly) {
  const CTextCase cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"host", "host"},
      {" \t host.example \r\n", "host.example"},
      {"\v\fa b\tc\f\v", "a b\tc"},  // blanks inside stay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(TrimBlanks(c.input), c.expected);
  }
}

TEST(TextHelpersTest, ListToTextEndsEveryCellWithTabAndEveryLineWithCrLf) {
  const std::vector<std::string> headers = {"주소", "이름"};
  EXPECT_EQ(ListToText(headers, {{"127.0.0.1", "localhost"}, {"10.0.0.9", ""}}),
            "주소\t이름\t\r\n"
            "127.0.0.1\tlocalhost\t\r\n"
            "10.0.0.9\t\t\r\n");
  // No rows: the header line alone.
  EXPECT_EQ(ListToText(headers, {}), "주소\t이름\t\r\n");
}

TEST(TextHelpersTest, ShowControlCharactersLeavesNothingATerminalObeys) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain\ttext\r\n", "plain\ttext\r\n"},
      {"\x1b]0;pwned\x07", "\\x1B]0;pwned\\x07"},  // retitles the terminal
      {"\x1b[2J", "\\x1B[2J"},                     // clears it
      {std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"\xc2\x9b"
       "2J",
       "\\u009B2J"},                                       // the one-character CSI in UTF-8
      {"\xc2\xa0 \xed\x95\x91", "\xc2\xa0 \xed\x95\x91"},  // other UTF-8 stays
      {"\xc2", "\xc2"},
      {"secret\rHIDDEN\r\n", "secret\\x0DHIDDEN\r\n"},  // a bare CR would overwrite the line
      {"\x9b"
       "2J \x9d\x9c \xa0",
       "\\x9B2J \\x9D\\x9C \xa0"},                // C1 as one byte each
      {"\xed\x95\x91\x9b", "\xed\x95\x91\\x9B"},  // after UTF-8, and inside none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(ShowControlCharacters(c.text), c.shown);
  }
}

}  // namespace
