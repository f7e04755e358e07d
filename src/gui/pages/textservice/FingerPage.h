#pragma once
// Finger: asks a finger server (TCP 79) about a user and shows the whole answer.

#include <string>

#include "TextServicePage.h"
#include "view/PageLayout.h"

class COXHistoryCombo;
class CResultEdit;
class QLabel;
class QLineEdit;

class CFingerPage : public CTextServicePage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 5003;

  explicit CFingerPage(QWidget* parent = nullptr);

  bool GetResults(std::string& results) override;
  bool SaveSettings() override;

  void OnGo();
  void OnClear();

 private:
  COXHistoryCombo* m_hostCombo;  // 1019
  QLineEdit* m_userEdit;         // 1020
  QLabel* m_hostLabel;           // 1064
  QLabel* m_userLabel;           // 1110
  CResultEdit* m_resultEdit;     // 1005
  CRunButtons m_buttons;

  // The last run's inputs, for the report.
  std::string m_strQuery;
  std::string m_strUser;
  std::string m_strHost;
};
