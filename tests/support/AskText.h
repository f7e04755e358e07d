#pragma once
// A text-service exchange as one answer, for tests that look at the whole text.

#include <cstdint>
#include <string>

#include "core/Result.h"
#include "core/StringIds.h"
#include "tools/RunListener.h"
#include "tools/textservice/TextServiceClient.h"

struct CTextAnswer {
  bool connected = false;
  std::string text;
  CResult result;
};

inline CTextAnswer AskTextService(const CStopSignal& stop, const std::string& host, uint16_t port,
                                  const std::string& request, size_t maxBytes = kMaxTextAnswer) {
  CRecordingListener listener;
  const CResult result =
      ExchangeText(stop, host, port, request, listener, kDefaultTextTimeout, maxBytes);
  const bool connected = !(result.IsFailed() && result.messageId == ids::kCannotConnect);
  return {connected, listener.Output().text, result};
}
