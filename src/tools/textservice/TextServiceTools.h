#pragma once
// Finger and whois declared as tools: inputs, settings, check, run and report.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ToolDefinition.h"

// Finger: asks a finger server (TCP 79) about a user and shows the whole answer.
struct CFingerTool {
  struct Input {
    std::string query;  // as typed: user@host, @host, "Name <user@host>", a web address
    std::string user;   // the user field, used when the query names none
    std::string host;   // taken from the query by the check; empty: localhost
  };
  struct Settings {
    uint32_t timeout;  // "Timeout", s: the command line's; the page uses the default
  };
  using Services = CNoServices;
  using SystemServices = CNoSystemServices;

  // Splits the query into user and host; the query becomes its history form. Nothing to do
  // when neither a user nor a host was given.
  MORVANE_TOOL_MEMBERS
};

// Whois: asks a whois server (TCP 43) about a domain or handle and shows the whole answer.
struct CWhoisTool {
  struct Input {
    std::string query;   // the domain as typed; becomes the history form ("user@domain")
    std::string user;    // the user field
    std::string server;  // the whois server
    std::string host;    // the domain, taken from the query by the check
  };
  struct Settings {
    uint32_t timeout;  // "Timeout", s: the command line's; the page uses the default
  };
  using Services = CNoServices;
  using SystemServices = CNoSystemServices;

  // "대상 서버를 입력해야 합니다" without a server.
  MORVANE_TOOL_MEMBERS
};
