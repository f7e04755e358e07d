#pragma once
// A /proc and /sys tree in a fresh temporary folder, for the MIB agent and the tools over it.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

struct CSysInterface {
  std::string name;
  int ifindex;
  int type;  // ARPHRD_*: 1 Ethernet, 772 loopback
  const char* flags;
  const char* operstate;
  const char* address;
  std::map<std::string, std::string> statistics;
};

class CMibFixtureTree {
 public:
  CMibFixtureTree() {
    m_root = std::filesystem::temp_directory_path() /
             ("morvane-mib-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++));
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root / "proc/net");
    std::filesystem::create_directories(m_root / "sys/class/net");
  }
  ~CMibFixtureTree() {
    std::error_code error;
    std::filesystem::remove_all(m_root, error);
  }
  CMibFixtureTree(const CMibFixtureTree&) = delete;
  CMibFixtureTree& operator=(const CMibFixtureTree&) = delete;

  const std::filesystem::path& Root() const { return m_root; }

  void Write(const std::filesystem::path& relative, const std::string& text) const {
    std::filesystem::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative, std::ios::binary) << text;
  }

  void AddInterface(const CSysInterface& face) const {
    const std::filesystem::path dir = std::filesystem::path("sys/class/net") / face.name;
    Write(dir / "ifindex", std::to_string(face.ifindex) + "\n");
    Write(dir / "type", std::to_string(face.type) + "\n");
    Write(dir / "flags", std::string(face.flags) + "\n");
    Write(dir / "mtu", face.type == 772 ? "65536\n" : "1500\n");
    Write(dir / "operstate", std::string(face.operstate) + "\n");
    Write(dir / "address", std::string(face.address) + "\n");
    if (face.type == 1) Write(dir / "speed", "1000\n");
    for (const auto& [name, value] : face.statistics) {
      Write(dir / "statistics" / name, value + "\n");
    }
  }

 private:
  std::filesystem::path m_root;
  static inline int s_count = 0;
};
