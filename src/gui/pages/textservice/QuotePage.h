#pragma once
// Quote of the day: reads a quote server's (TCP 17) whole answer.

#include "tools/textservice/SimpleServiceTools.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CResultEdit;
class QLabel;

class CQuotePage : public CToolPageOf<CQuoteTool> {
  Q_OBJECT
 public:
  explicit CQuotePage(QWidget* parent = nullptr);
  ~CQuotePage() override;

  void OnGo();
  void OnClear();

 protected:
  // The report names the host the combo shows now, as the page's label does.
  Input ReportInput() const override;

 private:
  COXHistoryCombo* m_hostCombo;  // 1018
  QLabel* m_hostLabel;           // 1066
  CResultEdit* m_resultEdit;     // 1012
  QLabel* m_statusLabel;         // under the result: why an answer is incomplete
  CRunButtons m_buttons;
};
