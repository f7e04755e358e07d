#include "Result.h"

#include "StringTable.h"

std::string CResult::Text() const {
  if (messageId == 0) return detail;
  return FormatString(messageId, {detail});
}
