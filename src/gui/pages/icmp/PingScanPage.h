#pragma once
// Ping scan: one echo request to every address of a range, a row per address, five read-outs.

#include "tools/icmp/IcmpRuns.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CReadoutPanel;
class CResultList;
class QLabel;

class CPingScanPage : public CToolPageOf<CPingScanTool> {
  Q_OBJECT
 public:
  explicit CPingScanPage(QWidget* parent = nullptr);
  ~CPingScanPage() override;

  void OnGo();
  void OnClear();

 protected:
  QWidget* InputControl(const std::string& name) override;

 private:
  COXHistoryCombo* m_startCombo;  // 1029
  COXHistoryCombo* m_endCombo;    // 1030
  QLabel* m_startLabel;           // 1064
  QLabel* m_endLabel;
  CReadoutPanel* m_readouts;
  CResultList* m_list;  // 1010
  CRunButtons m_buttons;
  CSystemIcmpServices m_services;
};
