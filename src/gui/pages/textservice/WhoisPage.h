#pragma once
// Whois: asks a whois server (TCP 43) about a domain or handle and shows the whole answer.

#include "tools/textservice/TextServiceTools.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CResultEdit;
class QLabel;
class QLineEdit;

class CWhoisPage : public CToolPageOf<CWhoisTool> {
  Q_OBJECT
 public:
  explicit CWhoisPage(QWidget* parent = nullptr);
  ~CWhoisPage() override;

  void OnGo();
  void OnClear();

 protected:
  QWidget* InputControl(const std::string& name) override;
  void SaveHistories() override;

 private:
  COXHistoryCombo* m_domainCombo;  // 1019
  QLineEdit* m_userEdit;           // 1020
  COXHistoryCombo* m_serverCombo;  // 1021
  QLabel* m_domainLabel;           // 1064
  QLabel* m_userLabel;             // 1110
  QLabel* m_serverLabel;           // 1075
  CResultEdit* m_resultEdit;
  QLabel* m_statusLabel;  // under the result: why an answer is incomplete       // 1005
  CRunButtons m_buttons;
};
