#pragma once
// User tools and their stored form: the object archive of an array of COXUserTool records,
// all fields little-endian:
//   count     16-bit, or 0xFFFF followed by a 32-bit count from 0xFFFF on
//   object    first one: 0xFFFF (new class), schema 1 (16-bit), name length (16-bit) and
//             "COXUserTool"; every later one: 0x8001 (the class written first, which the
//             archive numbers 1)
//             then menu text, command, arguments, start folder as archive strings and the
//             show command (32-bit)
//   string    length below 0xFF as one byte; else 0xFF and a 16-bit length below 0xFFFE;
//             else 0xFF, 0xFFFF and a 32-bit length; then the bytes (UTF-8)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// An external program the user starts from the frame's menu and toolbar.
struct COXUserTool {
  std::string menuText;     // menu item, toolbar tip and dialog row; `&` marks the mnemonic
  std::string command;      // the program
  std::string arguments;    // split as a shell would (ShellWords.h)
  std::string startFolder;  // working directory; empty: the frame's own
  int32_t showCommand = kShowNormal;

  // The window state every tool this system creates asks for.
  static constexpr int32_t kShowNormal = 1;

  bool operator==(const COXUserTool&) const = default;
};

// Stored values longer than this are refused: no list the dialog can make comes near it.
inline constexpr size_t kMaxUserToolArchiveSize = 16 * 1024 * 1024;

// The archive bytes of `tools`.
std::vector<uint8_t> WriteUserToolArchive(const std::vector<COXUserTool>& tools);

// The tools of an archive; nullopt for anything else: a short or oversized value, another
// class or schema, a null or repeated object, or 16-bit strings. Bytes after the last tool
// are ignored (a value rewritten shorter in place keeps its old tail).
std::optional<std::vector<COXUserTool>> ReadUserToolArchive(std::span<const uint8_t> bytes);
