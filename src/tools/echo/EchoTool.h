#pragma once
// The echo terminal declared as a tool. The page keeps its session on the UI thread; the run
// is the command line's: it sends lines from a line source (standard input) and hands what
// comes back to the listener as it arrives.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ToolDefinition.h"

// Lines to send, as they become available.
// What the input had: a line, or the start of one that has not ended yet.
struct CEchoInputPiece {
  std::string text;  // without its line end
  bool endsLine = true;
};

class IEchoLineSource {
 public:
  virtual ~IEchoLineSource() = default;
  // Readable when Read may have more; -1 when Read never has to be waited for.
  virtual int Descriptor() const = 0;
  // Appends what is available now to `pieces`; a last line without an LF ends once the input
  // ends. False once the input has ended.
  virtual bool Read(std::vector<CEchoInputPiece>& pieces) = 0;
};

// A line of standard input is held back until its end only up to this many bytes; beyond, it
// goes on in pieces, so that input without line ends takes bounded memory.
inline constexpr size_t kMaxHeldInputLine = 4096;

// Standard input as a line source; each Read reads once, so it never waits after a poll.
class CStdinLineSource final : public IEchoLineSource {
 public:
  int Descriptor() const override;
  bool Read(std::vector<CEchoInputPiece>& pieces) override;

 private:
  std::string m_partial;
  bool m_ended = false;
};

// A host that does not take the connection within this long is given up on (--timeout).
inline constexpr uint32_t kDefaultEchoConnectSeconds = 60;

struct CEchoTool {
  struct Input {
    std::string host;
  };
  // Stored in "Echo Plus" with the page's names and defaults.
  struct Settings {
    bool useEcho;    // "UseEcho": port 7; else "Port"
    bool useTcp;     // "UseTCP": TCP; else connected UDP
    bool onEnter;    // "OnEnter": a line at Enter; else each character
    bool enterCrLf;  // "EnterCRLF": Enter sends CR LF; else CR
    bool showAsHex;  // "ShowAsHex": received bytes as a hex dump
    uint32_t port;   // "Port"
    uint32_t timeout;  // "Timeout", seconds: how long a connection may take to be made
  };
  struct Services {
    IEchoLineSource* lines = nullptr;
  };
  class SystemServices {
   public:
    explicit SystemServices(CStopSignal& /*stop*/) {}
    Services Get() { return {&m_stdin}; }

   private:
    CStdinLineSource m_stdin;
  };

  // Connects (112 "연결할 수 없음: <host>" when it cannot), sends each line with the Enter key
  // as typing it would, and reports what comes back through OnText. Once the input has ended
  // it waits until as many bytes came back as were sent, or 2 s pass without any. Ends early
  // when the peer closes, after a socket error (said in the status), or past 16 MiB received.
  // The sent text is the read-out "sent".
  MORVANE_TOOL_MEMBERS
};

const CToolDescriptor& EchoTool();
