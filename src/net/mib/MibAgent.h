#pragma once
// The MIB-II agent the network status pages query in process: get and get-next over the
// interfaces, ip, icmp, tcp and udp groups, their IPv4 route, TCP connection and UDP listener
// tables and the tables that hold IPv4 and IPv6 alike (routes, TCP connections and
// listeners, UDP endpoints), read from /proc/net and /sys/class/net under a root path.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "net/mib/MibTypes.h"

class IMibAgent {
 public:
  virtual ~IMibAgent() = default;
  // Takes a fresh reading of the stack; `uptimeReference` is the caller's tick count in ms.
  // False when the stack cannot be read at all.
  virtual bool ExtensionInit(uint32_t uptimeReference) = 0;
  // kPduGet fills each binding's value in place; kPduGetNext replaces each name with the
  // next object's in MIB order and fills its value. False, the bindings untouched, when an
  // object is missing (get) or none follows (get-next): errorStatus kSnmpNoSuchName and
  // errorIndex the 1-based binding; kSnmpGenErr for an unknown request kind.
  virtual bool ExtensionQuery(uint8_t requestType, CVarBindList& bindings, int32_t& errorStatus,
                              int32_t& errorIndex) = 0;
};

// The objects of one reading, sorted by name: get finds a name, get-next takes the first
// name greater than the one asked.
class CMibView {
 public:
  using value_type = std::pair<COid, CAsnAny>;
  using const_iterator = std::vector<value_type>::const_iterator;

  CMibView() = default;
  // `objects` in any order; of several with one name the first stays. Objects that come in
  // MIB order already, as ReadView adds them, are not sorted again.
  explicit CMibView(std::vector<value_type> objects);

  const_iterator begin() const { return m_objects.begin(); }
  const_iterator end() const { return m_objects.end(); }
  size_t size() const { return m_objects.size(); }
  const_iterator find(const COid& name) const;
  const_iterator upper_bound(const COid& name) const;
  // upper_bound for a walk that goes on from the object at `previous`, the last answer: when
  // `name` is that object's, the next object needs no search.
  const_iterator upper_bound(const COid& name, size_t previous) const;

 private:
  std::vector<value_type> m_objects;
};

class CMibAgent final : public IMibAgent {
 public:
  explicit CMibAgent(std::filesystem::path root = "/");

  bool ExtensionInit(uint32_t uptimeReference) override;
  bool ExtensionQuery(uint8_t requestType, CVarBindList& bindings, int32_t& errorStatus,
                      int32_t& errorIndex) override;

  // Reads the stack under `root` into a view; nullptr when <root>/proc/net/snmp cannot be
  // read (`error` then holds the errno). The other sources are optional: a missing one
  // leaves its objects out.
  static std::shared_ptr<const CMibView> ReadView(const std::filesystem::path& root, int& error);

 private:
  // The view, read on first use, and the position of the last get-next answer in it.
  std::shared_ptr<const CMibView> CurrentView(size_t& lastAnswer);

  std::filesystem::path m_root;
  std::mutex m_lock;  // guards the view: workers of several pages query one agent
  std::shared_ptr<const CMibView> m_view;
  size_t m_lastAnswer = 0;
};

// The first bytes of a file, at most `cap`: /proc files report no size, so this reads to
// the end or the cap. False, `error` set to errno, when the file cannot be opened or read.
bool ReadFileCapped(const std::filesystem::path& path, size_t cap, std::string& text, int& error);
