#include "TextServicePage.h"
#include <QComboBox>

#include "core/StringTable.h"
#include "settings/OXHistoryCombo.h"
#include "tools/textservice/TextServiceClient.h"
#include "view/MessageBox.h"
#include "view/ResultEdit.h"

namespace {
constexpr unsigned kCannotConnect = 112;
}

void OfferBuiltInList(COXHistoryCombo& combo, std::span<const std::string_view> builtIn) {
  if (combo.Count() == 0) {
    QStringList entries;
    for (const std::string_view entry : builtIn) entries << QText(std::string(entry));
    combo.AddEntries(entries);
  }
  if (combo.Count() > 0) combo.ComboBox()->setCurrentIndex(0);
}

void CTextServicePage::StartTextQuery(std::string target, uint16_t port, std::string request,
                                      CResultEdit* result) {
  StartRun([this, target = std::move(target), port, request = std::move(request), result] {
    CTextAnswer answer = AskTextService(m_stop, target, port, request);
    if (!answer.connected) {
      ShowPageMessage(FormatString(kCannotConnect, {target}));
      return;
    }
    RunOnUi([result, &answer] { result->SetResultText(std::move(answer.text)); });
  });
}
