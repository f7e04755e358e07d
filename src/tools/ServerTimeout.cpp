#include "ServerTimeout.h"

#include <vector>

#include "core/StringTable.h"

CResult NoAnswerWithin(const std::string& server, uint32_t seconds) {
  return CResult::FailedWithText(FormatMessageText(
      UiText("server.noAnswer"), std::vector<std::string>{server, std::to_string(seconds)}));
}
