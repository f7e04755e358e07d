#include "TextServiceClient.h"

#include <algorithm>

#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/TextHelpers.h"
#include "net/ToolSocket.h"
#include "tools/RunListener.h"

namespace {
// Text already received is shown once this much has gathered, or when nothing more waits.
constexpr size_t kShowAtLeast = 64 * 1024;
}  // namespace

CResult ExchangeText(const CStopSignal& stop, const std::string& host, uint16_t port,
                     const std::string& request, IRunListener& listener, size_t maxBytes) {
  CToolSocket socket(stop);
  if (!socket.Create() || !socket.Connect(host, port)) {
    return CResult::Failed(ids::kCannotConnect, host);
  }
  if (!request.empty() && !socket.Send(request)) {
    return stop.IsStopped() ? CResult::Stopped() : CResult::Ok();
  }
  CCrLfStream lineEnds;
  std::string pending;
  size_t total = 0;
  char chunk[512];
  bool open = true;
  while (open && total < maxBytes) {
    const ssize_t received = socket.Receive(chunk, std::min(sizeof chunk, maxBytes - total));
    if (received > 0) {
      pending.append(chunk, static_cast<size_t>(received));
      total += static_cast<size_t>(received);
    } else {
      open = false;
    }
    if (!pending.empty() && (!open || pending.size() >= kShowAtLeast || !socket.IsReadable())) {
      listener.OnText(lineEnds.Convert(pending));
      pending.clear();
    }
  }
  if (!pending.empty()) listener.OnText(lineEnds.Convert(pending));
  return stop.IsStopped() ? CResult::Stopped() : CResult::Ok();
}
