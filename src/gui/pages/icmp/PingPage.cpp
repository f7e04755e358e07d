#include "PingPage.h"

#include "pages/ToolTabs.h"

#include <QGridLayout>
#include <QLabel>

#include "IcmpPageLayout.h"
#include "view/ReadoutPanel.h"
#include "view/ResultList.h"

CToolPage* CreatePingPage(QWidget* parent) { return new CPingPage(parent); }

CPingPage::CPingPage(QWidget* parent)
    : CToolPageOf(PingTool(), parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_hostLabel(MakeLabel(this, QText(UiText("5001.1064")), m_hostCombo)),
      m_readouts(new CReadoutPanel(CPingTool::Readouts(), this)),
      m_list(new CResultList({{LoadString(ids::kColumnOrdinal), 16},
                              {LoadString(ids::kColumnAddress), 25, kWidestIpv6Address},
                              {LoadString(ids::kColumnHostName), 100},
                              {LoadString(ids::kColumnResponseTime), 20}},
                             this)),
      m_buttons(MakeRunButtons(this)),
      m_services(m_stop) {
  m_hostCombo->setObjectName(QStringLiteral("1029"));
  m_list->setObjectName(QStringLiteral("1010"));

  QGridLayout* inputs = HostAndEchoGrid({m_hostLabel, m_hostCombo}, m_settings, this);
  AddFieldRow(inputs, 2,
              {{m_settings.MakeLabel("NumPings", this), m_settings.Control("NumPings")}});
  inputs->addWidget(m_settings.Control("NSLookup"), 2, 3);
  inputs->addWidget(m_settings.Control("Endless"), 2, 5);
  inputs->addWidget(m_readouts, 3, 0, 1, 6);
  LayOutToolPage(this, inputs, m_buttons, m_list);

  SetRunControls(
      m_buttons, QList<QWidget*>{m_hostCombo} + m_settings.Controls(),
      {.list = m_list, .readouts = m_readouts}, [this] { OnGo(); }, [this] { OnClear(); });
  AttachHostHistory(*m_hostCombo, QStringLiteral("Ping"));
}

CPingPage::~CPingPage() { ShutdownRun(); }

QWidget* CPingPage::InputControl(const std::string& name) {
  return name.empty() ? m_hostCombo : CToolPageOf::InputControl(name);
}

void CPingPage::OnGo() {
  if (IsRunning()) return;
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  OnClear();
  Input input{m_hostCombo->EditText().toStdString()};
  if (!CheckInput(input, *settings)) return;
  m_hostCombo->AddNewItemToHistory(QText(input.host));
  m_hostCombo->SetEditText(QText(input.host));
  Start(input, *settings, m_services.Get());
}

void CPingPage::OnClear() { ClearOutputs(); }
