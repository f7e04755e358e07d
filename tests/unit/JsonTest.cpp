#include "core/Json.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonTest, StringsAreEscapedAndAlwaysValidUtf8) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\r\nnext\ttab", "\"line\\r\\nnext\\ttab\""},
      {std::string("nul\0esc\x1b[2J del\x7f", 16), "\"nul\\u0000esc\\u001b[2J del\\u007f\""},
      {"핑 검색", "\"핑 검색\""},                                    // UTF-8 stays as it is
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},                  // four bytes
      {"bad\xFFtail", "\"bad\xEF\xBF\xBDtail\""},                    // not UTF-8: U+FFFD
      {"cut\xED\x95", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},            // a sequence cut short
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong "/"
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xC2\x9B"
       "2J \xC2\x9F\xC2\xA0",
       "\"\\u009b2J \\u009f\xC2\xA0\""},  // C1 escaped, U+00A0 not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonString(c.text), c.json);
  }
}

}  // namespace
