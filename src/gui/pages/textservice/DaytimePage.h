#pragma once
// Daytime: one answer of a daytime server (port 13, TCP or UDP) in a large green display.

#include "tools/textservice/SimpleServiceTools.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CReadoutPanel;
class QLabel;
class QRadioButton;

class CDaytimePage : public CToolPageOf<CDaytimeTool> {
  Q_OBJECT
 public:
  explicit CDaytimePage(QWidget* parent = nullptr);
  ~CDaytimePage() override;

  void OnGo();
  void OnClear();
  // Also stores "SocketType", which the radio buttons hold.
  bool SaveSettings() override;

 protected:
  QWidget* InputControl(const std::string& name) override;

 private:
  uint32_t SocketType() const;

  COXHistoryCombo* m_hostCombo;  // 1029
  QLabel* m_hostLabel;           // 1066
  QRadioButton* m_udpButton;     // 1008
  QRadioButton* m_tcpButton;     // 1009
  CReadoutPanel* m_display;      // the time display 1033
  CRunButtons m_buttons;
};
