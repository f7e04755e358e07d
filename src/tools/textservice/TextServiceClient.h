#pragma once
// One exchange with a TCP text service: connect, send a request, read until the server
// closes, and hand the text on as it arrives, with CR LF line ends.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Result.h"

class CStopSignal;
class IRunListener;

// Answers longer than this end the read as if the server had closed: a service that never
// stops talking must not take all memory.
inline constexpr size_t kMaxTextAnswer = 16 * 1024 * 1024;

// The "Timeout" of finger and whois: a server silent for this long is given up on.
inline constexpr std::chrono::seconds kDefaultTextTimeout{60};

// Connects to `host`:`port`, sends `request` unless it is empty, and reads in chunks of at
// most 512 bytes; what is already there is handed to `listener.OnText` together, so a slow
// server's text shows as it comes. Failed with "연결할 수 없음: <host>" when the connection
// is refused or cannot be made, with NoAnswerWithin when it was not made within `idleTimeout`;
// Stopped when a stop ended it, before or after the connection. An answer
// cut short (the connection reset, `idleTimeout` without a byte, more than `maxBytes`) keeps
// what came, says why through `listener.OnStatus` and fails without a message of its own. Ok
// otherwise (also when the send failed, which ends the exchange without output).
CResult ExchangeText(const CStopSignal& stop, const std::string& host, uint16_t port,
                     const std::string& request, IRunListener& listener,
                     std::chrono::seconds idleTimeout = kDefaultTextTimeout,
                     size_t maxBytes = kMaxTextAnswer);
