#pragma once
// DNS lookup: the platform resolver's view of a host, or one query of a chosen record type to
// a chosen name server, shown as a report.

#include "net/dns/DnsResolver.h"
#include "tools/dns/DnsLookup.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CResultEdit;
class QComboBox;
class QLabel;

class CDnsLookupPage : public CToolPageOf<CDnsLookupTool> {
  Q_OBJECT
 public:
  explicit CDnsLookupPage(QWidget* parent = nullptr);
  ~CDnsLookupPage() override;

  void OnGo();
  void OnClear();

 protected:
  // Also cancels the resolver's query.
  void OnStop() override;
  QWidget* InputControl(const std::string& name) override;
  // The report shows what the controls hold now.
  Input ReportInput() const override;
  Settings ReportSettings() const override;
  // A failed platform lookup beeps before its message.
  void ShowRunFailure(const CResult& result) override;

 private:
  void OnSearchTypeChanged(int row);

  COXHistoryCombo* m_hostCombo;    // 1029
  COXHistoryCombo* m_serverCombo;  // 1097
  QComboBox* m_typeList;           // 1096
  QLabel* m_hostLabel;             // 1064
  QLabel* m_serverLabel;           // 1076
  CResultEdit* m_resultEdit;       // 1012
  CRunButtons m_buttons;
  CDnsResolver m_resolver;  // name servers discovered once, with the page
};
