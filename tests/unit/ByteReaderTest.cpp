#include "core/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kFive = {0x01, 0x02, 0x03, 0x04, 0x05};

// One read, as a number: a field's value, or the taken bytes joined big-endian; nullopt when
// the read fails.
using Read = std::optional<uint64_t> (*)(CByteReader&);

std::optional<uint64_t> ReadU8(CByteReader& reader) {
  uint8_t value = 0;
  return reader.U8(value) ? std::optional<uint64_t>(value) : std::nullopt;
}
std::optional<uint64_t> ReadU16(CByteReader& reader) {
  uint16_t value = 0;
  return reader.U16(value) ? std::optional<uint64_t>(value) : std::nullopt;
}
std::optional<uint64_t> ReadU32(CByteReader& reader) {
  uint32_t value = 0;
  return reader.U32(value) ? std::optional<uint64_t>(value) : std::nullopt;
}
template <size_t kOctets>
std::optional<uint64_t> ReadNumber(CByteReader& reader) {
  uint32_t value = 0;
  return reader.Number(kOctets, value) ? std::optional<uint64_t>(value) : std::nullopt;
}
std::optional<uint64_t> ReadU16Le(CByteReader& reader) {
  uint16_t value = 0;
  return reader.U16Le(value) ? std::optional<uint64_t>(value) : std::nullopt;
}
std::optional<uint64_t> ReadU32Le(CByteReader& reader) {
  uint32_t value = 0;
  return reader.U32Le(value) ? std::optional<uint64_t>(value) : std::nullopt;
}
template <size_t kOctets>
std::optional<uint64_t> ReadNumberLe(CByteReader& reader) {
  uint32_t value = 0;
  return reader.NumberLe(kOctets, value) ? std::optional<uint64_t>(value) : std::nullopt;
}
template <size_t kCount>
std::optional<uint64_t> Skip(CByteReader& reader) {
  return reader.Skip(kCount) ? std::optional<uint64_t>(0) : std::nullopt;
}
template <size_t kCount>
std::optional<uint64_t> Take(CByteReader& reader) {
  const auto taken = reader.Take(kCount);
  if (!taken) return std::nullopt;
  if (taken->size() != kCount) return 0xBAD;
  uint64_t joined = 0;
  for (const uint8_t b : *taken) joined = joined << 8 | b;
  return joined;
}

constexpr size_t kAll = std::numeric_limits<size_t>::max();  // a window's end: the whole span

struct CReadCase {
  const char* name;
  Bytes bytes;
  size_t offset;  // window [offset, end) as given to the reader, before clamping
  size_t end;
  Read read;
  std::optional<uint64_t> value;  // nullopt: the read fails
  size_t start;                   // Offset() before the read: the window's clamped start
  size_t after = 0;               // Offset() after a read that succeeds
};

void PrintTo(const CReadCase& c, std::ostream* os) { *os << c.name; }

class ByteReaderReadTest : public testing::TestWithParam<CReadCase> {};

// A read that succeeds moves past exactly its bytes; one that fails moves nowhere, so that a
// parser can try again with another form.
TEST_P(ByteReaderReadTest, ReadsInsideTheWindowOrNotAtAll) {
  const CReadCase& c = GetParam();
  CByteReader reader(c.bytes, c.offset, c.end);
  ASSERT_EQ(reader.Offset(), c.start);
  const size_t remaining = reader.Remaining();
  EXPECT_EQ(c.read(reader), c.value);
  if (c.value) {
    EXPECT_EQ(reader.Offset(), c.after);
    EXPECT_EQ(reader.Remaining(), remaining - (c.after - c.start));
  } else {
    EXPECT_EQ(reader.Offset(), c.start);
    EXPECT_EQ(reader.Remaining(), remaining);
  }
  EXPECT_EQ(reader.Whole().size(), c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteReaderReadTest,
    testing::Values(
        // Empty span: no field, but nothing is always there to take.
        CReadCase{"EmptyU8", {}, 0, kAll, ReadU8, std::nullopt, 0},
        CReadCase{"EmptyTakeNothing", {}, 0, kAll, Take<0>, 0, 0, 0},
        CReadCase{"EmptySkipNothing", {}, 0, kAll, Skip<0>, 0, 0, 0},
        // Exact fit and one byte short, for every width.
        CReadCase{"U8ExactFit", {0xFE}, 0, kAll, ReadU8, 0xFE, 0, 1},
        CReadCase{"U16ExactFit", {0xAB, 0xCD}, 0, kAll, ReadU16, 0xABCD, 0, 2},
        CReadCase{"U16OneShort", {0xAB}, 0, kAll, ReadU16, std::nullopt, 0},
        CReadCase{"U32ExactFit", {0xFF, 0xEE, 0x01, 0x02}, 0, kAll, ReadU32, 0xFFEE0102, 0, 4},
        CReadCase{"U32OneShort", {0xFF, 0xEE, 0x01}, 0, kAll, ReadU32, std::nullopt, 0},
        CReadCase{"TakeExactFit", kFive, 0, kAll, Take<5>, 0x0102030405, 0, 5},
        CReadCase{"TakeOneShort", kFive, 0, kAll, Take<6>, std::nullopt, 0},
        CReadCase{"SkipOneShort", kFive, 0, kAll, Skip<6>, std::nullopt, 0},
        // Number: 1 to 4 octets, big-endian; other widths fail even with bytes to spare.
        CReadCase{"Number1", kFive, 0, kAll, ReadNumber<1>, 0x01, 0, 1},
        CReadCase{"Number2", kFive, 0, kAll, ReadNumber<2>, 0x0102, 0, 2},
        CReadCase{"Number3", kFive, 0, kAll, ReadNumber<3>, 0x010203, 0, 3},
        CReadCase{"Number4", kFive, 0, kAll, ReadNumber<4>, 0x01020304, 0, 4},
        CReadCase{"Number0", kFive, 0, kAll, ReadNumber<0>, std::nullopt, 0},
        CReadCase{"Number5", kFive, 0, kAll, ReadNumber<5>, std::nullopt, 0},
        CReadCase{"Number3OneShort", kFive, 3, kAll, ReadNumber<3>, std::nullopt, 3},
        // Little-endian: the first byte is the lowest.
        CReadCase{"U16LeExactFit", {0xAB, 0xCD}, 0, kAll, ReadU16Le, 0xCDAB, 0, 2},
        CReadCase{"U16LeOneShort", {0xAB}, 0, kAll, ReadU16Le, std::nullopt, 0},
        CReadCase{"U32LeExactFit", {0xFF, 0xEE, 0x01, 0x02}, 0, kAll, ReadU32Le, 0x0201EEFF, 0, 4},
        CReadCase{"U32LeOneShort", {0xFF, 0xEE, 0x01}, 0, kAll, ReadU32Le, std::nullopt, 0},
        CReadCase{"NumberLe3", kFive, 1, kAll, ReadNumberLe<3>, 0x040302, 1, 4},
        CReadCase{"NumberLe0", kFive, 0, kAll, ReadNumberLe<0>, std::nullopt, 0},
        CReadCase{"NumberLe5", kFive, 0, kAll, ReadNumberLe<5>, std::nullopt, 0},
        CReadCase{"U32LeWindowEnd", kFive, 2, 5, ReadU32Le, std::nullopt, 2},
        // A window: reads start at its offset and stop at its end, not at the span's.
        CReadCase{"WindowStart", kFive, 1, 3, ReadU16, 0x0203, 1, 3},
        CReadCase{"WindowEnd", kFive, 1, 4, ReadU32, std::nullopt, 1},
        CReadCase{"WindowTakeToEnd", kFive, 2, 4, Take<2>, 0x0304, 2, 4},
        CReadCase{"WindowEmpty", kFive, 2, 2, ReadU8, std::nullopt, 2},
        CReadCase{"WindowAtSpanEnd", kFive, 5, 5, ReadU8, std::nullopt, 5},
        // Windows that do not fit are clamped: end to the span, offset to end.
        CReadCase{"EndPastSpan", kFive, 3, 9, ReadU16, 0x0405, 3, 5},
        CReadCase{"EndPastSpanStillBounded", kFive, 3, 9, ReadU32, std::nullopt, 3},
        CReadCase{"OffsetPastSpan", kFive, 7, 9, ReadU8, std::nullopt, 5},
        CReadCase{"OffsetPastEnd", kFive, 3, 1, ReadU8, std::nullopt, 1}),
    [](const testing::TestParamInfo<CReadCase>& p) { return std::string(p.param.name); });

TEST(ByteReaderTest, FailedReadLeavesTheNextReadIntact) {
  const Bytes bytes = {0x12, 0x34, 0x56};
  CByteReader reader(bytes);
  uint32_t wide = 0;
  EXPECT_FALSE(reader.U32(wide));
  uint16_t narrow = 0;
  ASSERT_TRUE(reader.U16(narrow));
  EXPECT_EQ(narrow, 0x1234);
  EXPECT_FALSE(reader.Skip(2));
  EXPECT_FALSE(reader.Take(2));
  uint8_t last = 0;
  ASSERT_TRUE(reader.U8(last));
  EXPECT_EQ(last, 0x56);
  EXPECT_FALSE(reader.U8(last));
  EXPECT_EQ(last, 0x56);  // a failed read writes nothing
}

TEST(ByteReaderTest, RestTakesTheWindowOnly) {
  CByteReader reader(kFive, 1, 4);
  const auto rest = reader.Rest();
  EXPECT_EQ(Bytes(rest.begin(), rest.end()), (Bytes{0x02, 0x03, 0x04}));
  EXPECT_EQ(reader.Offset(), 4u);
  EXPECT_EQ(reader.Remaining(), 0u);
  EXPECT_TRUE(reader.Rest().empty());
  // The whole span stays in view, for offsets that point outside the window.
  EXPECT_EQ(reader.Whole().data(), kFive.data());
  EXPECT_EQ(reader.Whole().size(), kFive.size());
}

// ---------------------------------------------------------------------------------------
// Lines

struct CLineCase {
  const char* name;
  std::string text;
  size_t maxLength;
  ELineEnd atEnd;
  std::vector<std::string> lines;  // every line read until Line gives nullopt
  size_t remaining;                // bytes left then
  size_t offset = 0;               // a window over `text`: [offset, end)
  size_t end = kAll;
};

void PrintTo(const CLineCase& c, std::ostream* os) { *os << c.name; }

class ByteReaderLineTest : public testing::TestWithParam<CLineCase> {};

TEST_P(ByteReaderLineTest, ReadsBoundedLines) {
  const CLineCase& c = GetParam();
  const Bytes bytes(c.text.begin(), c.text.end());
  CByteReader reader(bytes, c.offset, c.end);
  std::vector<std::string> lines;
  while (const auto line = reader.Line(c.maxLength, c.atEnd)) {
    lines.emplace_back(*line);
    ASSERT_LE(lines.size(), bytes.size() + 1) << "no progress";
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(reader.Remaining(), c.remaining);
}

constexpr auto kLf = ELineEnd::kLf;
constexpr auto kLfOrEnd = ELineEnd::kLfOrEnd;

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteReaderLineTest,
    testing::Values(
        CLineCase{"CrLf", "250 ok\r\n220 ready\r\n", 80, kLf, {"250 ok", "220 ready"}, 0},
        CLineCase{"Lf", "MemTotal: 1\nMemFree: 2\n", 80, kLf, {"MemTotal: 1", "MemFree: 2"}, 0},
        CLineCase{"EmptyLines", "\n\r\nx\n", 80, kLf, {"", "", "x"}, 0},
        // Only a CR right before the LF belongs to the line end.
        CLineCase{"InnerCrKept", "a\rb\r\r\n", 80, kLf, {"a\rb\r"}, 0},
        CLineCase{"NoLf", "abc", 80, kLf, {}, 3}, CLineCase{"EmptyInput", "", 80, kLfOrEnd, {}, 0},
        // The last line without its LF: left unread, or read when the end ends a line.
        CLineCase{"LastLineWithoutLf", "abc\ndef", 80, kLf, {"abc"}, 3},
        CLineCase{"LastLineAtEnd", "abc\ndef", 80, kLfOrEnd, {"abc", "def"}, 0},
        CLineCase{"LastLineAtEndCrDropped", "abc\r", 80, kLfOrEnd, {"abc"}, 0},
        CLineCase{"LastLineCrWithoutLf", "abc\r", 80, kLf, {}, 4},
        // A final LF ends the last line; it does not start an empty one.
        CLineCase{"NoEmptyLineAfterFinalLf", "abc\n", 80, kLfOrEnd, {"abc"}, 0},
        // maxLength bounds the text; the CR and LF do not count.
        CLineCase{"ExactlyMaxWithLf", "abcde\nf\n", 5, kLf, {"abcde", "f"}, 0},
        CLineCase{"ExactlyMaxWithCrLf", "abcde\r\n", 5, kLf, {"abcde"}, 0},
        CLineCase{"OneOverMax", "abcdef\nx\n", 5, kLf, {}, 9},
        CLineCase{"OneOverMaxWithCr", "abcdef\r\n", 5, kLf, {}, 8},
        CLineCase{"LfFarBeyondMax", "abcdefghijklmnop\n", 3, kLfOrEnd, {}, 17},
        CLineCase{"LastLineOverMax", "ab\nabcdef", 5, kLfOrEnd, {"ab"}, 6},
        CLineCase{"ZeroMaxEmptyLineOnly", "\r\n\nx\n", 0, kLf, {"", ""}, 2},
        // No overflow in the bound of an unbounded read.
        CLineCase{"UnboundedMax", "ab\ncd", kAll, kLfOrEnd, {"ab", "cd"}, 0},
        // A window's end ends the bytes, whatever follows in the span.
        CLineCase{"WindowHidesLf", "abc\ndef\n", 80, kLf, {}, 3, 4, 7},
        CLineCase{"WindowEndEndsLine", "abc\ndef\n", 80, kLfOrEnd, {"def"}, 0, 4, 7}),
    [](const testing::TestParamInfo<CLineCase>& p) { return std::string(p.param.name); });

TEST(ByteReaderTest, LineTooLongLeavesTheReaderForAnotherRead) {
  const std::string text = "toolong\nok\n";
  const Bytes bytes(text.begin(), text.end());
  CByteReader reader(bytes);
  EXPECT_FALSE(reader.Line(3));
  EXPECT_EQ(reader.Offset(), 0u);
  const auto line = reader.Line(7);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "toolong");
  EXPECT_EQ(reader.Line(3), std::optional<std::string_view>("ok"));
}

}  // namespace
