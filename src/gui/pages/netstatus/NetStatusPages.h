#pragma once
// The network status pages: statistics as text, the active connections list and the routing
// table's two lists. None has inputs beyond its settings; each run reads the stack afresh.

#include "tools/netstatus/NetStatusTools.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class CResultEdit;
class CResultList;

// What the three pages share: the agent and resolver of their runs, and a go that runs the
// tool with the settings the controls hold, on emptied outputs.
template <class TTool>
class CNetStatusPageOf : public CToolPageOf<TTool> {
 protected:
  CNetStatusPageOf(const CToolDescriptor& tool, QWidget* parent)
      : CToolPageOf<TTool>(tool, parent), m_system(this->m_stop) {}

  // Wires the buttons, the settings' controls as the inputs, and `outputs`.
  void SetRunControls(const CRunButtons& buttons, const CPageOutputs& outputs) {
    CToolPage::SetRunControls(
        buttons, this->m_settings.Controls(), outputs, [this] { Go(); },
        [this] { this->ClearOutputs(); });
  }

 private:
  void Go() {
    if (this->IsRunning()) return;
    const auto settings = this->TakeSettings();
    if (!settings) return;
    this->ClearOutputs();
    this->Start({}, *settings, m_system.Get());
  }

  CMibSystemServices m_system;
};

class CNetStatsPage : public CNetStatusPageOf<CNetStatsTool> {
 public:
  explicit CNetStatsPage(QWidget* parent = nullptr);
  ~CNetStatsPage() override;

 private:
  CResultEdit* m_resultEdit;  // 1005
  CRunButtons m_buttons;
};

class CConnectionsPage : public CNetStatusPageOf<CConnectionsTool> {
 public:
  explicit CConnectionsPage(QWidget* parent = nullptr);
  ~CConnectionsPage() override;

 private:
  CResultList* m_list;  // 1013
  CRunButtons m_buttons;
};

class CRouteTablePage : public CNetStatusPageOf<CRouteTableTool> {
 public:
  explicit CRouteTablePage(QWidget* parent = nullptr);
  ~CRouteTablePage() override;

 private:
  CResultList* m_interfaceList;  // 1107
  CResultList* m_routeList;      // 1013
  CRunButtons m_buttons;
};
