#pragma once
// Ping scan: one echo request to every address of a range, a row per address, five read-outs.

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

class CPingScanPage : public CToolPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 5016;

  explicit CPingScanPage(QWidget* parent = nullptr);
  ~CPingScanPage() override;

  bool GetResults(std::string& results) override;
  bool SaveSettings() override;

  void OnGo();
  void OnClear();

 private:
  CPingScanSettings SettingsFromControls() const;
  // Normalises a host combo's text; on refusal tells the user and focuses the combo.
  bool TakeHost(COXHistoryCombo* combo, std::string& host);

  COXHistoryCombo* m_startCombo;  // 1029
  COXHistoryCombo* m_endCombo;    // 1030
  QSpinBox* m_timeoutSpin;        // 1001
  QSpinBox* m_delaySpin;          // 1004
  QSpinBox* m_packetSizeSpin;     // 1007
  QCheckBox* m_nsLookupBox;       // 1028
  QLabel* m_startLabel;           // 1064
  QLabel* m_endLabel;
  QLabel* m_timeoutLabel;     // 1065
  QLabel* m_delayLabel;       // 1066
  QLabel* m_packetSizeLabel;  // 1067
  CPingReadoutPanel* m_readouts;
  CResultList* m_list;  // 1010
  CRunButtons m_buttons;
  CPageSettings m_settings;

  std::string m_strStartHost;
  std::string m_strEndHost;
  CPingScanSettings m_runSettings;
  CIcmpEcho m_icmp;
  CSystemHostNames m_names;
};
