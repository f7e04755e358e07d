#include "core/ShellWords.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

struct CSplitCase {
  const char* name;
  std::string text;
  std::optional<Words> words;  // nullopt: refused
};

void PrintTo(const CSplitCase& c, std::ostream* os) { *os << c.name; }

class ShellWordsSplitTest : public testing::TestWithParam<CSplitCase> {};

// What `sh -c 'printf "[%s]" TEXT'` shows, minus expansions, which no shell performs here.
TEST_P(ShellWordsSplitTest, SplitsAsAShell) {
  const CSplitCase& c = GetParam();
  EXPECT_EQ(SplitShellWords(c.text), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellWordsSplitTest,
    testing::Values(
        CSplitCase{"Empty", "", Words{}}, CSplitCase{"OnlyBlanks", " \t\n ", Words{}},
        CSplitCase{"BlanksSeparateAndCollapse", "  -a\t-b \n c  ", Words{"-a", "-b", "c"}},
        CSplitCase{"SingleQuotesKeepEverything", R"('a b' '$HOME \n "x"')",
                   Words{"a b", R"($HOME \n "x")"}},
        CSplitCase{"DoubleQuotesKeepBlanks", R"("a  b" "")", Words{"a  b", ""}},
        CSplitCase{"DoubleQuoteEscapes", R"("\$ \` \" \\ \a \n")", Words{R"($ ` " \ \a \n)"}},
        CSplitCase{"BackslashOutsideQuotes", R"(a\ b \'c \"d \\ \x)",
                   Words{"a b", "'c", "\"d", "\\", "x"}},
        CSplitCase{"BackslashNewlineJoins", "ab\\\ncd \"e\\\nf\"", Words{"abcd", "ef"}},
        CSplitCase{"PartsJoinIntoOneWord", R"(a"b c"'d e'f)", Words{"ab cd ef"}},
        CSplitCase{"EmptyQuotesMakeEmptyWords", R"('' "" x'')", Words{"", "", "x"}},
        CSplitCase{"NoExpansionNorOperators", "$HOME ~/x *.txt a;b c|d >e &",
                   Words{"$HOME", "~/x", "*.txt", "a;b", "c|d", ">e", "&"}},
        CSplitCase{"Utf8Kept", "--제목 '웹 브라우저'", Words{"--제목", "웹 브라우저"}},
        CSplitCase{"CarriageReturnIsNoBlank", "a\rb", Words{"a\rb"}},
        CSplitCase{"OpenSingleQuote", "a 'b c", std::nullopt},
        CSplitCase{"OpenDoubleQuote", "a \"b c", std::nullopt},
        CSplitCase{"EscapedQuoteLeavesItOpen", R"("a\")", std::nullopt},
        CSplitCase{"LoneBackslashAtTheEnd", "a \\", std::nullopt}),
    [](const testing::TestParamInfo<CSplitCase>& p) { return std::string(p.param.name); });

struct CQuoteCase {
  const char* name;
  std::string word;
  std::string quoted;
};

void PrintTo(const CQuoteCase& c, std::ostream* os) { *os << c.name; }

class ShellWordsQuoteTest : public testing::TestWithParam<CQuoteCase> {};

TEST_P(ShellWordsQuoteTest, QuotesOnlyWhatNeedsIt) {
  const CQuoteCase& c = GetParam();
  EXPECT_EQ(QuoteShellWord(c.word), c.quoted);
  EXPECT_EQ(SplitShellWords(c.quoted), Words{c.word});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellWordsQuoteTest,
    testing::Values(CQuoteCase{"Plain", "--url=http://a.example/x,y@1%2+3_4",
                               "--url=http://a.example/x,y@1%2+3_4"},
                    CQuoteCase{"Empty", "", "''"}, CQuoteCase{"Blank", "a b", "'a b'"},
                    CQuoteCase{"SingleQuote", "it's", R"('it'\''s')"},
                    CQuoteCase{"ShellCharacters", "$x;`y`|*", "'$x;`y`|*'"},
                    CQuoteCase{"Backslash", "a\\b", "'a\\b'"},
                    CQuoteCase{"NewLine", "a\nb", "'a\nb'"}, CQuoteCase{"Tilde", "~", "'~'"},
                    CQuoteCase{"NonAscii", "é", "'é'"}),
    [](const testing::TestParamInfo<CQuoteCase>& p) { return std::string(p.param.name); });

TEST(ShellWordsTest, JoinedWordsSplitBack) {
  const Words words = {"-e", "", "two words", "it's", "\"q\"", "\\", "$HOME", "tab\there"};
  const std::string joined = JoinShellWords(words);
  EXPECT_EQ(joined, R"(-e '' 'two words' 'it'\''s' '"q"' '\' '$HOME' 'tab	here')");
  EXPECT_EQ(SplitShellWords(joined), words);
  EXPECT_EQ(JoinShellWords({}), "");
}

}  // namespace
