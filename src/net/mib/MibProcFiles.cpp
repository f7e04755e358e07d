#include "net/mib/MibProcFiles.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <span>

#include "core/ByteReader.h"

namespace {

// No line of these files comes near this; a longer one is not one of theirs.
constexpr size_t kMaxLineLength = 64 * 1024;

bool ParseHex(std::string_view text, size_t digits, uint32_t& value) {
  if (text.size() != digits) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc{} && end == text.data() + text.size();
}

// The kernel prints s_addr as a number in host order: reading the digits back as a number
// gives s_addr again on the same host.
bool ParseHexAddress(std::string_view text, uint32_t& address) {
  return ParseHex(text, 8, address);
}

// The socket tables print IPv6 addresses the same way, as four such 32-bit words.
bool ParseHexAddress(std::string_view text, CInetAddress& address) {
  const size_t words = address.Bytes().size() / 4;
  if (text.size() != words * 8) return false;
  for (size_t i = 0; i < words; ++i) {
    uint32_t word = 0;
    if (!ParseHexAddress(text.substr(i * 8, 8), word)) return false;
    std::memcpy(address.octets.data() + i * 4, &word, 4);
  }
  return true;
}


bool ParseDecimal(std::string_view text, uint64_t& value) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  if (negative) value = ~value + 1;
  return true;
}

// "0100007F:0016"; `address.type` says how wide the address must be.
bool ParseEndpoint(std::string_view text, CInetAddress& address, uint16_t& port) {
  const size_t colon = text.find(':');
  uint32_t wide = 0;
  if (colon == std::string_view::npos || !ParseHexAddress(text.substr(0, colon), address) ||
      !ParseHex(text.substr(colon + 1), 4, wide)) {
    return false;
  }
  port = static_cast<uint16_t>(wide);
  return true;
}

}  // namespace

void ForEachLine(std::string_view text, size_t maxLength,
                 const std::function<void(std::string_view)>& line) {
  CByteReader reader(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  while (reader.Remaining() > 0) {
    if (const auto next = reader.Line(maxLength, ELineEnd::kLfOrEnd)) {
      line(*next);
      continue;
    }
    // Too long: skip to the next LF or the end.
    const auto rest = text.substr(reader.Offset());
    const size_t lf = rest.find('\n');
    reader.Skip(lf == std::string_view::npos ? rest.size() : lf + 1);
  }
}

std::vector<std::string_view> SplitFields(std::string_view line, size_t maxFields) {
  std::vector<std::string_view> fields;
  fields.reserve(std::min<size_t>(maxFields, 16));
  size_t position = 0;
  while (position < line.size() && fields.size() < maxFields) {
    const size_t start = line.find_first_not_of(" \t", position);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(line.find_first_of(" \t", start), line.size());
    fields.push_back(line.substr(start, end - start));
    position = end;
  }
  return fields;
}

CSnmpCounters ParseSnmpCounters(std::string_view text) {
  CSnmpCounters counters;
  // Each group is a line of names followed by a line of values, both led by "Group:".
  std::string headerGroup;
  std::vector<std::string_view> names;
  ForEachLine(text, kMaxLineLength, [&](std::string_view line) {
    const auto fields = SplitFields(line);
    if (fields.empty() || fields[0].size() < 2 || fields[0].back() != ':') {
      headerGroup.clear();
      return;
    }
    const std::string_view group = fields[0].substr(0, fields[0].size() - 1);
    uint64_t first = 0;
    const bool isValues = fields.size() > 1 && ParseDecimal(fields[1], first);
    if (!isValues) {
      headerGroup = std::string(group);
      names.assign(fields.begin() + 1, fields.end());
      return;
    }
    if (headerGroup != group) return;  // values without their names
    auto& values = counters[headerGroup];
    for (size_t i = 1; i < fields.size() && i - 1 < names.size(); ++i) {
      uint64_t value = 0;
      if (ParseDecimal(fields[i], value)) values.emplace(std::string(names[i - 1]), value);
    }
    headerGroup.clear();
  });
  return counters;
}

std::vector<CSocketRow> ParseSocketTable(std::string_view text, uint32_t addressType) {
  std::vector<CSocketRow> rows;
  ForEachLine(text, kMaxLineLength, [&](std::string_view line) {
    // "  0: 0100007F:0CEA 00000000:0000 0A <queues> <timer> <retransmits> <uid> <timeout>
    // <inode> ..."; the fields after the inode are not needed.
    const auto fields = SplitFields(line, 10);
    if (fields.size() < 4 || fields[0].size() < 2 || fields[0].back() != ':') return;
    CSocketRow row;
    row.localAddress.type = addressType;
    row.remoteAddress.type = addressType;
    uint32_t state = 0;
    if (!ParseEndpoint(fields[1], row.localAddress, row.localPort) ||
        !ParseEndpoint(fields[2], row.remoteAddress, row.remotePort) ||
        !ParseHex(fields[3], 2, state)) {
      return;
    }
    row.state = static_cast<uint8_t>(state);
    uint64_t inode = 0;
    if (fields.size() == 10 && ParseDecimal(fields[9], inode) && inode <= UINT32_MAX) {
      row.inode = static_cast<uint32_t>(inode);
    }
    rows.push_back(row);
  });
  return rows;
}

