#pragma once
// What the machine tells about its sockets layer, its name, its user and its addresses.
// Plain C++ so that it can be tested without a window.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The sockets start-up record: filled once at start, read by the Winsock information dialog.
struct CSocketsInfo {
  std::uint16_t version = 0;      // low byte major, high byte minor
  std::uint16_t highVersion = 0;  // same layout
  std::string description;
  std::string systemStatus;
  std::uint16_t maxSockets = 0;
  std::uint16_t maxDatagram = 0;
};

// Fills `info` with the Linux sockets layer's facts. False when no socket can be opened.
bool StartupSockets(CSocketsInfo& info);

// "major.minor" of a version word (major in the low byte).
std::string FormatVersionWord(std::uint16_t word);

// The host name (gethostname); empty on failure.
std::string ComputerName();
// The name of the effective user; empty when the user database has none.
std::string CurrentUserName();

// The machine's IPv4 addresses, primary first, from its interfaces; never from a name lookup.
std::vector<std::string> LocalIPv4Addresses();
// Orders interface addresses (network byte order, kernel order): the others in their order,
// loopback ones only when there is nothing else.
std::vector<std::string> OrderIPv4Addresses(std::span<const std::uint32_t> addresses);

// The state of the keyboard lock LED `lock` ("capslock", "numlock", "scrolllock") under the
// LED class folder `ledsRoot`: on when any keyboard's LED is lit; nothing when none exists.
std::optional<bool> ReadLockLed(const std::string& ledsRoot, std::string_view lock);
