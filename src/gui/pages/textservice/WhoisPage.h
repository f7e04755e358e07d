#pragma once
// Whois: asks a whois server (TCP 43) about a domain or handle and shows the whole answer.

#include <string>

#include "TextServicePage.h"
#include "view/PageLayout.h"

class COXHistoryCombo;
class CResultEdit;
class QLabel;
class QLineEdit;

class CWhoisPage : public CTextServicePage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 5004;

  explicit CWhoisPage(QWidget* parent = nullptr);

  bool GetResults(std::string& results) override;
  bool SaveSettings() override;

  void OnGo();
  void OnClear();

 private:
  COXHistoryCombo* m_domainCombo;  // 1019
  QLineEdit* m_userEdit;           // 1020
  COXHistoryCombo* m_serverCombo;  // 1021
  QLabel* m_domainLabel;           // 1064
  QLabel* m_userLabel;             // 1110
  QLabel* m_serverLabel;           // 1075
  CResultEdit* m_resultEdit;       // 1005
  CRunButtons m_buttons;

  // The last run's inputs, for the report.
  std::string m_strUser;
  std::string m_strHost;
  std::string m_strServer;
  std::string m_strQuery;
};
