#include "TextServiceClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "core/Wait.h"
#include "net/ToolSocket.h"
#include "tools/RunListener.h"
#include "tools/ServerTimeout.h"

namespace {
// Text already received is shown once this much has gathered, or when nothing more waits.
constexpr size_t kShowAtLeast = 64 * 1024;
}  // namespace

namespace {

// The answer ended before the server closed: what came stays, and the status says why.
CResult Incomplete(IRunListener& listener, const std::string& reason) {
  listener.OnStatus(reason);
  return CResult::Failed(0);
}

}  // namespace

CResult ExchangeText(const CStopSignal& stop, const std::string& host, uint16_t port,
                     const std::string& request, IRunListener& listener,
                     std::chrono::seconds idleTimeout, size_t maxBytes) {
  const auto deadline = [idleTimeout] { return CDeadline::In(idleTimeout); };
  CToolSocket socket(stop);
  if (!socket.Create() || !socket.Connect(host, port, deadline())) {
    if (stop.IsStopped()) return CResult::Stopped();
    if (socket.LastError() == ETIMEDOUT) {
      return NoAnswerWithin(host, static_cast<uint32_t>(idleTimeout.count()));
    }
    return CResult::Failed(ids::kCannotConnect, host);
  }
  if (!request.empty() && !socket.Send(request, deadline())) {
    return stop.IsStopped() ? CResult::Stopped() : CResult::Ok();
  }
  CCrLfStream lineEnds;
  std::string pending;
  size_t total = 0;
  char chunk[512];
  ssize_t received = 1;
  while (received > 0 && total < maxBytes) {
    received = socket.Receive(chunk, std::min(sizeof chunk, maxBytes - total), deadline());
    if (received > 0) {
      pending.append(chunk, static_cast<size_t>(received));
      total += static_cast<size_t>(received);
    }
    if (!pending.empty() &&
        (received <= 0 || pending.size() >= kShowAtLeast || !socket.IsReadable())) {
      listener.OnText(lineEnds.Convert(pending));
      pending.clear();
    }
  }
  if (!pending.empty()) listener.OnText(lineEnds.Convert(pending));
  if (stop.IsStopped()) return CResult::Stopped();
  if (received < 0) {
    if (socket.LastError() == ETIMEDOUT) {
      return Incomplete(listener,
                        FormatMessageText(UiText("text.timeout"),
                                          std::vector{std::to_string(idleTimeout.count())}));
    }
    return Incomplete(
        listener, FormatMessageText(UiText("text.reset"),
                                    std::vector<std::string>{std::strerror(socket.LastError())}));
  }
  if (total >= maxBytes && received > 0) {
    // At the cap the answer is whole only when the server closes right there: wait for that
    // as for more text.
    char next = 0;
    const ssize_t more = socket.Receive(&next, 1, deadline());
    if (stop.IsStopped()) return CResult::Stopped();
    if (more != 0) {
      return Incomplete(listener, FormatMessageText(UiText("text.truncated"),
                                                    std::vector{std::to_string(maxBytes)}));
    }
  }
  return CResult::Ok();
}
