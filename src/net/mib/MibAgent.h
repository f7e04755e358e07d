#pragma once
// The MIB-II agent the network status pages query in process: get and get-next over the
// interfaces (ifTable and the 64-bit ifXTable), ip, icmp, tcp and udp groups, the IPv4 route,
// TCP connection and UDP listener tables, the tables that hold IPv4 and IPv6 alike (routes
// of every table, TCP connections and listeners, UDP endpoints) with the sockets' owning
// processes, and the running programs' names. Every table is read from the caller's own
// stack on first use after an initialisation, so a query reads only what it needs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "net/mib/MibTypes.h"
#include "net/mib/StackReader.h"

class IMibAgent {
 public:
  virtual ~IMibAgent() = default;
  // Starts a fresh reading of the stack; `uptimeReference` is the caller's tick count in ms.
  // False when the stack cannot be read at all.
  virtual bool ExtensionInit(uint32_t uptimeReference) = 0;
  // kPduGet fills each binding's value in place; kPduGetNext replaces each name with the
  // next object's in MIB order and fills its value. False, the bindings untouched, when an
  // object is missing (get) or none follows (get-next): errorStatus kSnmpNoSuchName and
  // errorIndex the 1-based binding; kSnmpGenErr for an unknown request kind or a part of the
  // stack that could not be read (LastFailure says which).
  virtual bool ExtensionQuery(uint8_t requestType, CVarBindList& bindings, int32_t& errorStatus,
                              int32_t& errorIndex) = 0;
  // What the last failed initialisation or query could not read.
  virtual CStackReadFailure LastFailure() const = 0;
};

// A run of objects in one subtree of the MIB, in MIB order: a scalar, or a table whose cells
// are made when asked.
class CMibNode {
 public:
  virtual ~CMibNode() = default;
  // Every object of the node begins with this.
  virtual const COid& Prefix() const = 0;
  // The object `name` (which begins with the prefix); false when there is none.
  virtual bool Get(const COid& name, CAsnAny& value) const = 0;
  // The first object after `name` in the node (`name` begins with the prefix, or is before
  // it); false when none follows.
  virtual bool Next(const COid& name, COid& found, CAsnAny& value) const = 0;
};

struct CMibState;

class CMibAgent final : public IMibAgent {
 public:
  // The stack `reader` reads; by default the kernel's, with procfs under `root`/proc.
  explicit CMibAgent(std::unique_ptr<IStackReader> reader);
  explicit CMibAgent(const std::filesystem::path& root = "/");
  ~CMibAgent() override;

  bool ExtensionInit(uint32_t uptimeReference) override;
  bool ExtensionQuery(uint8_t requestType, CVarBindList& bindings, int32_t& errorStatus,
                      int32_t& errorIndex) override;
  CStackReadFailure LastFailure() const override;

 private:
  std::unique_ptr<IStackReader> m_reader;
  mutable std::mutex m_lock;  // workers of several pages query one agent
  std::unique_ptr<CMibState> m_state;
  CStackReadFailure m_failure;
};

// The first bytes of a file, at most `cap`: /proc files report no size, so this reads to
// the end or the cap. False, `error` set to errno, when the file cannot be opened or read.
bool ReadFileCapped(const std::filesystem::path& path, size_t cap, std::string& text, int& error);
