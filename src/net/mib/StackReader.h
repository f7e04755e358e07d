#pragma once
// Where the MIB-II agent reads the caller's own network stack: links and routes over
// rtnetlink, sockets over sock_diag, counters from /proc/net (which follows the reader's
// network namespace), socket owners from /proc/<pid>/fd. Each part is read only when a
// table that needs it is first asked for.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/mib/NetlinkMessages.h"

// What could not be read ("/proc/net/snmp", "rtnetlink links") and the errno.
struct CStackReadFailure {
  std::string source;
  int error = 0;
};

// A socket's owner as ss -p shows it: the first process holding it and its program name.
struct CSocketOwner {
  uint32_t pid = 0;
  std::string program;
};
using CSocketOwners = std::unordered_map<uint32_t, CSocketOwner>;  // by socket inode

class IStackReader {
 public:
  virtual ~IStackReader() = default;
  virtual bool ReadLinks(std::vector<CLinkInfo>& links, CStackReadFailure& failure) = 0;
  // The routes of every table, IPv4 and IPv6.
  virtual bool ReadRoutes(std::vector<CRouteInfo>& routes, CStackReadFailure& failure) = 0;
  // The IPv4 and IPv6 sockets of `protocol` (IPPROTO_TCP or IPPROTO_UDP), IPv4 first.
  virtual bool ReadSockets(uint8_t protocol, std::vector<CSocketInfo>& sockets,
                           CStackReadFailure& failure) = 0;
  // /proc/net/<name> of the reader's stack, at most `cap` bytes.
  virtual bool ReadNetFile(const std::string& name, size_t cap, std::string& text,
                           CStackReadFailure& failure) = 0;
  // The owners of the sockets this user may see; the others stay unknown.
  virtual CSocketOwners ReadOwners() = 0;
};

// The kernel's answers; `procRoot` is where procfs is mounted.
class CKernelStack final : public IStackReader {
 public:
  explicit CKernelStack(std::filesystem::path procRoot = "/proc");
  bool ReadLinks(std::vector<CLinkInfo>& links, CStackReadFailure& failure) override;
  bool ReadRoutes(std::vector<CRouteInfo>& routes, CStackReadFailure& failure) override;
  bool ReadSockets(uint8_t protocol, std::vector<CSocketInfo>& sockets,
                   CStackReadFailure& failure) override;
  bool ReadNetFile(const std::string& name, size_t cap, std::string& text,
                   CStackReadFailure& failure) override;
  CSocketOwners ReadOwners() override;

 private:
  std::filesystem::path m_procRoot;
};
