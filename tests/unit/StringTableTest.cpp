#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StringTableTest, FormatMessageTextInsertions) {
  const std::vector<std::string> ten = {"a1", "a2", "a3", "a4", "a5",
                                        "a6", "a7", "a8", "a9", "a10"};
  struct {
    std::string format;
    std::vector<std::string> args;
    std::string expected;
  } const cases[] = {
      {"Morvane - %1!s!", {"핑거"}, "Morvane - 핑거"},
      {"%1!d! of %2!d! sent", {"3", "10"}, "3 of 10 sent"},
      {"%2!s! before %1!s!", {"one", "two"}, "two before one"},
      {"%1 bare", {"x"}, "x bare"},  // the "!format!" part is optional
      {"[%10!d!]", ten, "[a10]"},    // two-digit argument number
      {"[%100]", ten, "[a100]"},     // at most two digits; the third is text
      {"100%% done", {}, "100% done"},
      {"%%1!s!", {"x"}, "%1!s!"},                         // an escaped percent starts no insertion
      {"[%3!s!]", {"only"}, "[]"},                        // a missing argument inserts nothing
      {"50% off, %a, %!s!", {"x"}, "50% off, %a, %!s!"},  // a percent without a digit is text
      {"ends in %", {}, "ends in %"},
      {"%1!s!", {"%2!s!", "x"}, "%2!s!"},  // inserted text is not scanned again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatMessageText(c.format, c.args), c.expected);
  }
}

TEST(StringTableTest, FormatStringUsesTableEntries) {
  EXPECT_EQ(FormatString(112, {"host"}), "연결할 수 없음: host");
  EXPECT_EQ(FormatString(136, {LoadString(5003)}), "Morvane - 핑거");
  EXPECT_EQ(FormatString(144, {"nowhere.invalid"}),
            "원격 호스트 주소를 분해할 수 없습니다: nowhere.invalid");
  EXPECT_EQ(FormatString(103, {}), "원격 호스트 주소를 입력해야 합니다.");
  EXPECT_EQ(LoadString(4000000000u), "");
  EXPECT_EQ(FormatString(4000000000u, {"x"}), "");
}

}  // namespace
