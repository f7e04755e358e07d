#pragma once
// One exchange with a TCP text service: connect, send a request, read until the server
// closes, and hand back the text with CR LF line ends.

#include <cstddef>
#include <cstdint>
#include <string>

class CStopSignal;

// Answers longer than this end the read as if the server had closed: a service that never
// stops talking must not take all memory.
inline constexpr size_t kMaxTextAnswer = 16 * 1024 * 1024;

struct CTextAnswer {
  bool connected = false;
  std::string text;  // what arrived before the close, a failure or a stop
};

// Connects to `host`:`port`, sends `request` unless it is empty, and reads in chunks of at
// most 512 bytes. A failed send gives an empty text.
CTextAnswer AskTextService(const CStopSignal& stop, const std::string& host, uint16_t port,
                           const std::string& request, size_t maxBytes = kMaxTextAnswer);
