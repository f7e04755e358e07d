#pragma once
// Trace route: echo requests with a growing time to live, a row per hop.

#include "tools/icmp/IcmpRuns.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CResultList;
class QLabel;

class CTraceRoutePage : public CToolPageOf<CTraceRouteTool> {
  Q_OBJECT
 public:
  explicit CTraceRoutePage(QWidget* parent = nullptr);
  ~CTraceRoutePage() override;

  void OnGo();
  void OnClear();

 protected:
  // Closes the ICMP socket first, so no further echo goes out.
  void OnStop() override;
  QWidget* InputControl(const std::string& name) override;

 private:
  COXHistoryCombo* m_hostCombo;  // 1029
  QLabel* m_hostLabel;           // 1064
  CResultList* m_list;           // 1010
  CRunButtons m_buttons;
  CSystemIcmpServices m_services;
};
