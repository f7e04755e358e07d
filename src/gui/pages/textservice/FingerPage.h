#pragma once
// Finger: asks a finger server (TCP 79) about a user and shows the whole answer.

#include "tools/textservice/TextServiceTools.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CResultEdit;
class QLabel;
class QLineEdit;

class CFingerPage : public CToolPageOf<CFingerTool> {
  Q_OBJECT
 public:
  explicit CFingerPage(QWidget* parent = nullptr);
  ~CFingerPage() override;

  void OnGo();
  void OnClear();

 protected:
  void SaveHistories() override;

 private:
  COXHistoryCombo* m_hostCombo;  // 1019
  QLineEdit* m_userEdit;         // 1020
  QLabel* m_hostLabel;           // 1064
  QLabel* m_userLabel;           // 1110
  CResultEdit* m_resultEdit;
  QLabel* m_statusLabel;  // under the result: why an answer is incomplete     // 1005
  CRunButtons m_buttons;
};
