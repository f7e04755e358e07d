#pragma once
// The pages that ask a TCP text service one question and show the whole answer.

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "view/ToolPage.h"

class COXHistoryCombo;
class CResultEdit;

// Adds `builtIn` to a history that holds nothing, then selects its first entry.
void OfferBuiltInList(COXHistoryCombo& combo, std::span<const std::string_view> builtIn);

class CTextServicePage : public CToolPage {
  Q_OBJECT
 public:
  using CToolPage::CToolPage;

 protected:
  // Starts a run that connects to `target`:`port`, sends `request` and puts the answer into
  // `result`; a failed connection shows "연결할 수 없음: <target>".
  void StartTextQuery(std::string target, uint16_t port, std::string request, CResultEdit* result);
};
