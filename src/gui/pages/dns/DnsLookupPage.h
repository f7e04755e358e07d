#pragma once
// DNS lookup: the platform resolver's view of a host, or one query of a chosen record type to
// a chosen name server, shown as a report.

#include <string>

#include "net/dns/DnsResolver.h"
#include "view/PageLayout.h"
#include "view/PageSettings.h"
#include "view/ToolPage.h"

class COXHistoryCombo;
class CResultEdit;
class QCheckBox;
class QComboBox;
class QLabel;

class CDnsLookupPage : public CToolPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 5009;

  explicit CDnsLookupPage(QWidget* parent = nullptr);
  ~CDnsLookupPage() override;

  bool GetResults(std::string& results) override;
  bool SaveSettings() override;

  void OnGo();
  void OnClear();

 protected:
  // Also cancels the resolver's query.
  void OnStop() override;

 private:
  void OnSearchTypeChanged(int row);
  void StartPlatformLookup(const std::string& host);
  void StartDnsQuery(const std::string& host, const std::string& server, int row, bool verbose);

  COXHistoryCombo* m_hostCombo;    // 1029
  QComboBox* m_typeList;           // 1096
  COXHistoryCombo* m_serverCombo;  // 1097
  QCheckBox* m_verboseBox;         // 1098
  QLabel* m_hostLabel;             // 1064
  QLabel* m_typeLabel;             // 1099
  QLabel* m_serverLabel;           // 1076
  CResultEdit* m_resultEdit;       // 1012
  CRunButtons m_buttons;
  CPageSettings m_settings;
  CDnsResolver m_resolver;  // name servers discovered once, with the page
};
