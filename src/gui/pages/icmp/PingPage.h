#pragma once
// Ping: a series of ICMP echo requests to one host, a row per request and five read-outs.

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

class CPingPage : public CToolPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 5001;

  explicit CPingPage(QWidget* parent = nullptr);
  ~CPingPage() override;

  bool GetResults(std::string& results) override;
  bool SaveSettings() override;

  void OnGo();
  void OnClear();

 private:
  CPingSettings SettingsFromControls() const;

  COXHistoryCombo* m_hostCombo;  // 1029
  QSpinBox* m_timeoutSpin;       // 1001
  QSpinBox* m_delaySpin;         // 1004
  QSpinBox* m_packetSizeSpin;    // 1007
  QSpinBox* m_numPingsSpin;      // 1003
  QCheckBox* m_nsLookupBox;      // 1028
  QPushButton* m_endlessButton;  // 1038
  QLabel* m_hostLabel;           // 1064
  QLabel* m_timeoutLabel;        // 1065
  QLabel* m_delayLabel;          // 1066
  QLabel* m_packetSizeLabel;     // 1067
  QLabel* m_numPingsLabel;       // 1068
  CPingReadoutPanel* m_readouts;
  CResultList* m_list;  // 1010
  CRunButtons m_buttons;
  CPageSettings m_settings;

  std::string m_strHost;
  CPingSettings m_runSettings;  // as of the last start, for the report
  CIcmpEcho m_icmp;
  CSystemHostNames m_names;
};
