#include "SystemInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {
constexpr std::uint16_t kVersion22 = 0x0202;
constexpr rlim_t kMaxSocketsShown = 65535;         // the record's field is 16 bits
constexpr std::uint16_t kLargestDatagram = 65507;  // 65535 - IPv4 header - UDP header

bool IsLoopback(std::uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; }

std::string DottedQuad(std::uint32_t networkOrder) {
  in_addr address{};
  address.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &address, text, sizeof text) ? text : std::string();
}
}  // namespace

bool StartupSockets(CSocketsInfo& info) {
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  ::close(probe);

  info.version = kVersion22;
  info.highVersion = kVersion22;
  utsname names{};
  info.description = "Linux sockets";
  if (::uname(&names) == 0) info.description += std::string(" (kernel ") + names.release + ")";
  info.systemStatus = "Running";
  rlimit files{};
  rlim_t limit = kMaxSocketsShown;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    limit = std::min(files.rlim_cur, kMaxSocketsShown);
  }
  info.maxSockets = static_cast<std::uint16_t>(limit);
  info.maxDatagram = kLargestDatagram;
  return true;
}

std::string FormatVersionWord(std::uint16_t word) {
  return std::to_string(word & 0xFF) + "." + std::to_string(word >> 8);
}

std::string ComputerName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string CurrentUserName() {
  const passwd* user = ::getpwuid(::geteuid());
  return user && user->pw_name ? user->pw_name : std::string();
}

std::vector<std::string> LocalIPv4Addresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::vector<std::uint32_t> addresses;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in address{};
    std::memcpy(&address, entry->ifa_addr, sizeof address);
    addresses.push_back(address.sin_addr.s_addr);
  }
  ::freeifaddrs(list);
  return OrderIPv4Addresses(addresses);
}

std::vector<std::string> OrderIPv4Addresses(std::span<const std::uint32_t> addresses) {
  const bool onlyLoopback = std::all_of(addresses.begin(), addresses.end(), IsLoopback);
  std::vector<std::string> texts;
  for (const std::uint32_t address : addresses) {
    if (onlyLoopback || !IsLoopback(address)) texts.push_back(DottedQuad(address));
  }
  return texts;
}

std::optional<bool> ReadLockLed(const std::string& ledsRoot, std::string_view lock) {
  const std::string suffix = "::" + std::string(lock);
  std::optional<bool> state;
  std::error_code error;
  for (std::filesystem::directory_iterator it(ledsRoot, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->path().filename().string().ends_with(suffix)) continue;
    std::ifstream file(it->path() / "brightness");
    unsigned long brightness = 0;
    if (!(file >> brightness)) continue;
    state = state.value_or(false) || brightness > 0;
  }
  return state;
}
