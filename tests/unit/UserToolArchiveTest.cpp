#include "core/UserToolArchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Count 1, the class brought in, four short strings and show command 1.
// clang-format off
const Bytes kOneTool = Concat({
    {0x01, 0x00},                                              // count 1
    {0xFF, 0xFF},                                              // new class
    {0x01, 0x00},                                              // schema 1
    {0x0B, 0x00}, Text("COXUserTool"),                         // class name
    {0x02}, Text("Go"),                                        // menu text
    {0x0D}, Text("/usr/bin/true"),                             // command
    {0x00},                                                    // arguments
    {0x04}, Text("/tmp"),                                      // start folder
    {0x01, 0x00, 0x00, 0x00},                                  // show command
});
// clang-format on

const COXUserTool kGo{"Go", "/usr/bin/true", "", "/tmp", 1};

TEST(UserToolArchiveTest, WritesTheArchiveLayout) {
  EXPECT_EQ(WriteUserToolArchive({kGo}), kOneTool);
  // A second object refers to the class by its index (1) instead of naming it again.
  const COXUserTool second{"B", "b", "-x", "", 3};
  // clang-format off
  const Bytes two = Concat({
      {0x02, 0x00},
      Bytes(kOneTool.begin() + 2, kOneTool.end()),
      {0x01, 0x80},                               // class tag 0x8000 | 1
      {0x01}, Text("B"), {0x01}, Text("b"), {0x02}, Text("-x"), {0x00},
      {0x03, 0x00, 0x00, 0x00},
  });
  // clang-format on
  EXPECT_EQ(WriteUserToolArchive({kGo, second}), two);
  EXPECT_EQ(WriteUserToolArchive({}), (Bytes{0x00, 0x00}));
}

struct CLengthCase {
  size_t length;
  Bytes prefix;  // the bytes before the text
};

void PrintTo(const CLengthCase& c, std::ostream* os) { *os << c.length; }

class UserToolStringLengthTest : public testing::TestWithParam<CLengthCase> {};

// The menu text's length form, found right after the class name.
TEST_P(UserToolStringLengthTest, LengthTakesTheShortestForm) {
  const CLengthCase& c = GetParam();
  const Bytes archive = WriteUserToolArchive({{std::string(c.length, 'm'), "", "", "", 1}});
  constexpr size_t kTextStart = 2 + 2 + 2 + 2 + 11;
  ASSERT_GE(archive.size(), kTextStart + c.prefix.size());
  const auto start = archive.begin() + static_cast<std::ptrdiff_t>(kTextStart);
  EXPECT_EQ(Bytes(start, start + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix);
  EXPECT_EQ(archive.size(), kTextStart + c.prefix.size() + c.length + 3 + 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserToolStringLengthTest,
    testing::Values(CLengthCase{0, {0x00}}, CLengthCase{254, {0xFE}},
                    CLengthCase{255, {0xFF, 0xFF, 0x00}}, CLengthCase{65533, {0xFF, 0xFD, 0xFF}},
                    // 0xFFFE would read as the mark of 16-bit characters
                    CLengthCase{65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                    CLengthCase{70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}));

struct CRoundTripCase {
  const char* name;
  std::vector<COXUserTool> tools;
};

void PrintTo(const CRoundTripCase& c, std::ostream* os) { *os << c.name; }

std::vector<COXUserTool> NumberedTools(size_t count) {
  std::vector<COXUserTool> tools;
  for (size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    tools.push_back({"Tool &" + n, "/bin/t" + n, "--n " + n, i % 2 ? "/srv" : "", 1});
  }
  return tools;
}

class UserToolRoundTripTest : public testing::TestWithParam<CRoundTripCase> {};

TEST_P(UserToolRoundTripTest, ReadsBackWhatItWrote) {
  const CRoundTripCase& c = GetParam();
  const std::optional<std::vector<COXUserTool>> read =
      ReadUserToolArchive(WriteUserToolArchive(c.tools));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, c.tools);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserToolRoundTripTest,
    testing::Values(
        CRoundTripCase{"Empty", {}}, CRoundTripCase{"OneTool", {kGo}},
        CRoundTripCase{"ElevenTools", NumberedTools(11)},
        CRoundTripCase{"Strings254",
                       {{std::string(254, 'a'), std::string(254, 'b'), std::string(254, 'c'),
                         std::string(254, 'd'), 1}}},
        CRoundTripCase{"Strings255",
                       {{std::string(255, 'a'), std::string(255, 'b'), std::string(255, 'c'),
                         std::string(255, 'd'), 1}}},
        CRoundTripCase{
            "Strings70000",
            {{std::string(70000, 'a'), "x", std::string(70000, 'c'), std::string(65534, 'd'), 1}}},
        CRoundTripCase{
            "NonAscii",
            {{"웹 브라우저 (&W)", "/opt/navigateur/é", "--titre 'Été'", "/home/사용자", 1}}},
        CRoundTripCase{"ShowCommandsKept",
                       {{"a", "a", "", "", 0}, {"b", "b", "", "", -1}, {"c", "c", "", "", 7}}},
        // 0xFFFF elements: the count takes its 32-bit form.
        CRoundTripCase{"Count65535", std::vector<COXUserTool>(65535, COXUserTool{})}),
    [](const testing::TestParamInfo<CRoundTripCase>& p) { return std::string(p.param.name); });

TEST(UserToolArchiveTest, WideCountForm) {
  const Bytes archive = WriteUserToolArchive(std::vector<COXUserTool>(65535, COXUserTool{}));
  EXPECT_EQ(Bytes(archive.begin(), archive.begin() + 6), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  const Bytes small = WriteUserToolArchive(std::vector<COXUserTool>(65534, COXUserTool{}));
  EXPECT_EQ(Bytes(small.begin(), small.begin() + 2), (Bytes{0xFE, 0xFF}));
}

TEST(UserToolArchiveTest, BytesAfterTheLastToolAreIgnored) {
  Bytes archive = kOneTool;
  archive.insert(archive.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  const auto read = ReadUserToolArchive(archive);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, std::vector<COXUserTool>{kGo});
}

struct CMalformedCase {
  const char* name;
  Bytes bytes;
};

void PrintTo(const CMalformedCase& c, std::ostream* os) { *os << c.name; }

// kOneTool with bytes [at, at + size) replaced by `with`.
Bytes Patched(size_t at, size_t size, const Bytes& with) {
  Bytes bytes(kOneTool.begin(), kOneTool.begin() + static_cast<std::ptrdiff_t>(at));
  bytes.insert(bytes.end(), with.begin(), with.end());
  bytes.insert(bytes.end(), kOneTool.begin() + static_cast<std::ptrdiff_t>(at + size),
               kOneTool.end());
  return bytes;
}

class UserToolMalformedTest : public testing::TestWithParam<CMalformedCase> {};

TEST_P(UserToolMalformedTest, IsRefused) {
  EXPECT_EQ(ReadUserToolArchive(GetParam().bytes), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserToolMalformedTest,
    testing::Values(CMalformedCase{"Empty", {}}, CMalformedCase{"HalfCount", {0x01}},
                    CMalformedCase{"WideCountCut", {0xFF, 0xFF, 0x01, 0x00}},
                    CMalformedCase{"CountBeyondTheBytes", Patched(0, 2, {0x02, 0x00})},
                    CMalformedCase{"HugeCount", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                    CMalformedCase{"NullObject", {0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
                    CMalformedCase{"ClassTagBeforeTheClass", Patched(2, 17, {0x01, 0x80})},
                    CMalformedCase{"ObjectReference", Patched(2, 17, {0x02, 0x00})},
                    CMalformedCase{"OtherClass", Patched(8, 11, Text("CMyUserTool"))},
                    CMalformedCase{"ClassNameLonger", Patched(6, 2, {0x0C, 0x00})},
                    CMalformedCase{"Schema2", Patched(4, 2, {0x02, 0x00})},
                    CMalformedCase{"WideCharacterString",
                                   Patched(19, 3, {0xFF, 0xFE, 0xFF, 0x02, 'G', 0, 'o', 0})},
                    CMalformedCase{"StringBeyondTheEnd", Patched(19, 1, {0x7F})},
                    CMalformedCase{"HugeStringLength",
                                   Patched(19, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
                    CMalformedCase{"ShowCommandCut", Bytes(kOneTool.begin(), kOneTool.end() - 1)},
                    CMalformedCase{"SecondObjectNamesTheClassAgain",
                                   Concat({{0x02, 0x00},
                                           Bytes(kOneTool.begin() + 2, kOneTool.end()),
                                           Bytes(kOneTool.begin() + 2, kOneTool.end())})},
                    CMalformedCase{"TooLarge",
                                   Concat({kOneTool, Bytes(kMaxUserToolArchiveSize, 0)})}),
    [](const testing::TestParamInfo<CMalformedCase>& p) { return std::string(p.param.name); });

}  // namespace
