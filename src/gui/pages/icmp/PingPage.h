#pragma once
// Ping: a series of ICMP echo requests to one host, a row per request and five read-outs.

#include "tools/icmp/IcmpRuns.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CReadoutPanel;
class CResultList;
class QLabel;

class CPingPage : public CToolPageOf<CPingTool> {
  Q_OBJECT
 public:
  explicit CPingPage(QWidget* parent = nullptr);
  ~CPingPage() override;

  void OnGo();
  void OnClear();

 protected:
  QWidget* InputControl(const std::string& name) override;

 private:
  COXHistoryCombo* m_hostCombo;  // 1029
  QLabel* m_hostLabel;           // 1064
  CReadoutPanel* m_readouts;
  CResultList* m_list;  // 1010
  CRunButtons m_buttons;
  CSystemIcmpServices m_services;
};
