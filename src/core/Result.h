#pragma once
// How services and runs report how they ended: a status, the string-table message the user
// should see (0 for none) and a detail (the text inserted into the message, or a system
// reason). Core code never shows anything; the page or the command line decides how.

#include <string>
#include <utility>

enum class EStatus {
  kOk,       // done as asked
  kStopped,  // the user stopped it; not reported as a failure
  kFailed,   // did not work; the message says why
};

struct CResult {
  EStatus status = EStatus::kOk;
  unsigned messageId = 0;  // string-table message, 0 when `detail` is the whole text
  std::string detail;      // inserted as %1, or the message itself when messageId is 0

  static CResult Ok() { return {}; }
  static CResult Stopped() { return {EStatus::kStopped, 0, {}}; }
  static CResult Failed(unsigned messageId, std::string detail = {}) {
    return {EStatus::kFailed, messageId, std::move(detail)};
  }
  // A failure whose whole text is `text` (a system reason already written for the user).
  static CResult FailedWithText(std::string text) { return {EStatus::kFailed, 0, std::move(text)}; }

  bool IsOk() const { return status == EStatus::kOk; }
  bool IsFailed() const { return status == EStatus::kFailed; }
  // The text for the user: the message with the detail inserted, or the detail alone.
  std::string Text() const;
};
