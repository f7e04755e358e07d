#include "core/UserToolArchive.h"

#include <string_view>

#include "core/ByteReader.h"

namespace {

constexpr std::string_view kClassName = "COXUserTool";
constexpr uint16_t kSchema = 1;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kUserToolClassIndex = 1;  // the only class, written before any object
constexpr uint16_t kWideCount = 0xFFFF;
constexpr uint8_t kLongString = 0xFF;
constexpr uint16_t kWideStringMarker = 0xFFFE;  // 16-bit characters follow: not ours
constexpr uint16_t kHugeString = 0xFFFF;
// Tag, four one-byte string lengths and the show command: a count beyond the bytes left
// divided by this is a lie, refused before anything is allocated.
constexpr size_t kSmallestObject = 2 + 4 + 4;

class CArchiveWriter {
 public:
  void U8(uint8_t value) { m_bytes.push_back(value); }
  void U16(uint16_t value) {
    U8(static_cast<uint8_t>(value));
    U8(static_cast<uint8_t>(value >> 8));
  }
  void U32(uint32_t value) {
    U16(static_cast<uint16_t>(value));
    U16(static_cast<uint16_t>(value >> 16));
  }
  void Bytes(std::string_view text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }
  void String(std::string_view text) {
    const size_t length = text.size();
    if (length < kLongString) {
      U8(static_cast<uint8_t>(length));
    } else if (length < kWideStringMarker) {
      U8(kLongString);
      U16(static_cast<uint16_t>(length));
    } else {
      U8(kLongString);
      U16(kHugeString);
      U32(static_cast<uint32_t>(length));
    }
    Bytes(text);
  }
  std::vector<uint8_t> Take() { return std::move(m_bytes); }

 private:
  std::vector<uint8_t> m_bytes;
};

std::optional<std::string> ReadString(CByteReader& reader) {
  uint8_t shortLength = 0;
  if (!reader.U8(shortLength)) return std::nullopt;
  uint32_t length = shortLength;
  if (shortLength == kLongString) {
    uint16_t longLength = 0;
    if (!reader.U16Le(longLength) || longLength == kWideStringMarker) return std::nullopt;
    length = longLength;
    if (longLength == kHugeString && !reader.U32Le(length)) return std::nullopt;
  }
  const auto bytes = reader.Take(length);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The class of the next object: the first must bring the class in, every later one refers to
// it. Object references (an earlier object again), null objects and other classes are refused.
bool ReadClassTag(CByteReader& reader, bool classKnown) {
  uint16_t tag = 0;
  if (!reader.U16Le(tag)) return false;
  if (classKnown) return tag == (kClassTag | kUserToolClassIndex);
  if (tag != kNewClassTag) return false;
  uint16_t schema = 0;
  uint16_t nameLength = 0;
  if (!reader.U16Le(schema) || !reader.U16Le(nameLength) || schema != kSchema) return false;
  const auto name = reader.Take(nameLength);
  return name &&
         std::string_view(reinterpret_cast<const char*>(name->data()), name->size()) == kClassName;
}

std::optional<COXUserTool> ReadTool(CByteReader& reader) {
  COXUserTool tool;
  for (std::string* field : {&tool.menuText, &tool.command, &tool.arguments, &tool.startFolder}) {
    auto text = ReadString(reader);
    if (!text) return std::nullopt;
    *field = std::move(*text);
  }
  uint32_t show = 0;
  if (!reader.U32Le(show)) return std::nullopt;
  tool.showCommand = static_cast<int32_t>(show);
  return tool;
}

}  // namespace

std::vector<uint8_t> WriteUserToolArchive(const std::vector<COXUserTool>& tools) {
  CArchiveWriter writer;
  const size_t count = tools.size();
  if (count < kWideCount) {
    writer.U16(static_cast<uint16_t>(count));
  } else {
    writer.U16(kWideCount);
    writer.U32(static_cast<uint32_t>(count));
  }
  for (size_t i = 0; i < count; ++i) {
    if (i == 0) {
      writer.U16(kNewClassTag);
      writer.U16(kSchema);
      writer.U16(static_cast<uint16_t>(kClassName.size()));
      writer.Bytes(kClassName);
    } else {
      writer.U16(kClassTag | kUserToolClassIndex);
    }
    const COXUserTool& tool = tools[i];
    for (const std::string* field :
         {&tool.menuText, &tool.command, &tool.arguments, &tool.startFolder})
      writer.String(*field);
    writer.U32(static_cast<uint32_t>(tool.showCommand));
  }
  return writer.Take();
}

std::optional<std::vector<COXUserTool>> ReadUserToolArchive(std::span<const uint8_t> bytes) {
  if (bytes.size() > kMaxUserToolArchiveSize) return std::nullopt;
  CByteReader reader(bytes);
  uint16_t shortCount = 0;
  if (!reader.U16Le(shortCount)) return std::nullopt;
  uint32_t count = shortCount;
  if (shortCount == kWideCount && !reader.U32Le(count)) return std::nullopt;
  if (count > reader.Remaining() / kSmallestObject) return std::nullopt;
  std::vector<COXUserTool> tools;
  tools.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadClassTag(reader, i > 0)) return std::nullopt;
    auto tool = ReadTool(reader);
    if (!tool) return std::nullopt;
    tools.push_back(std::move(*tool));
  }
  return tools;
}
