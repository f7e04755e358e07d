#pragma once
// Quote of the day, daytime and character generator declared as tools: services that answer
// without being asked anything.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ToolDefinition.h"

// Quote of the day: reads a quote server's (TCP 17) whole answer.
struct CQuoteTool {
  struct Input {
    std::string host;
  };
  struct Settings {
    uint32_t timeout;  // "Timeout", s: for the connection and each wait for more text
  };
  using Services = CNoServices;
  using SystemServices = CNoSystemServices;

  // Nothing to do without a host.
  MORVANE_TOOL_MEMBERS
};

// How long a daytime server is waited for, unless --timeout says otherwise.
inline constexpr uint32_t kDefaultDaytimeTimeoutSeconds = 10;

// Daytime: one answer of a daytime server (port 13, TCP or UDP) in the time display.
struct CDaytimeTool {
  struct Input {
    std::string host;
  };
  struct Settings {
    uint32_t socketType;  // "SocketType": 1 TCP, 2 UDP
    uint32_t timeout;     // "Timeout", s: for the connection and the answer
  };
  using Services = CNoServices;
  using SystemServices = CNoSystemServices;

  // "대상 서버를 입력해야 합니다" without a host.
  MORVANE_TOOL_MEMBERS
};

// Character generator: measures a chargen stream (TCP 19), showing its first chunks.
struct CCharGenTool {
  struct Input {
    std::string host;
  };
  struct Settings {
    uint32_t seconds;  // "Seconds": the command line's limit; 0 (the page) runs until stop
  };
  using Services = CNoServices;
  using SystemServices = CNoSystemServices;

  // "대상 서버를 입력해야 합니다" without a host.
  MORVANE_TOOL_MEMBERS
};
