#include "TextServiceClient.h"

#include "core/TextHelpers.h"
#include "net/ToolSocket.h"

CTextAnswer AskTextService(const CStopSignal& stop, const std::string& host, uint16_t port,
                           const std::string& request, size_t maxBytes) {
  CTextAnswer answer;
  CToolSocket socket(stop);
  if (!socket.Create() || !socket.Connect(host, port)) return answer;
  answer.connected = true;
  if (!request.empty() && !socket.Send(request)) return answer;

  char chunk[512];
  while (answer.text.size() < maxBytes) {
    const ssize_t received = socket.Receive(chunk, sizeof chunk);
    if (received <= 0) break;
    answer.text.append(chunk, static_cast<size_t>(received));
  }
  if (answer.text.size() > maxBytes) answer.text.resize(maxBytes);
  ConvertLfToCrLf(answer.text);
  return answer;
}
