#pragma once
// Trace route: echo requests with a growing time to live, a row per hop.

#include <string>

#include "IcmpPageParts.h"
#include "net/HostNames.h"
#include "net/IcmpEcho.h"
#include "view/PageLayout.h"
#include "view/PageSettings.h"
#include "view/ToolPage.h"

class COXHistoryCombo;
class CResultList;
class QCheckBox;
class QLabel;
class QSpinBox;

class CTraceRoutePage : public CToolPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 5002;

  explicit CTraceRoutePage(QWidget* parent = nullptr);
  ~CTraceRoutePage() override;

  bool GetResults(std::string& results) override;
  bool SaveSettings() override;

  void OnGo();
  void OnClear();

 protected:
  // Closes the ICMP socket first, so no further echo goes out.
  void OnStop() override;

 private:
  CTraceSettings SettingsFromControls() const;

  COXHistoryCombo* m_hostCombo;  // 1029
  QSpinBox* m_timeoutSpin;       // 1001
  QSpinBox* m_delaySpin;         // 1006
  QSpinBox* m_packetSizeSpin;    // 1007
  QSpinBox* m_maxHopsSpin;       // 1003
  QCheckBox* m_nsLookupBox;      // 1028
  QLabel* m_hostLabel;           // 1064
  QLabel* m_timeoutLabel;        // 1065
  QLabel* m_delayLabel;          // 1066
  QLabel* m_packetSizeLabel;     // 1067
  QLabel* m_maxHopsLabel;        // 1074
  CResultList* m_list;           // 1010
  CRunButtons m_buttons;
  CPageSettings m_settings;

  std::string m_strHost;
  CTraceSettings m_runSettings;
  CIcmpEcho m_icmp;
  CSystemHostNames m_names;
};
