#include "TraceRoutePage.h"

#include "pages/ToolTabs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "IcmpPageLayout.h"
#include "net/IcmpEcho.h"
#include "view/ResultList.h"

CToolPage* CreateTraceRoutePage(QWidget* parent) { return new CTraceRoutePage(parent); }

CTraceRoutePage::CTraceRoutePage(QWidget* parent)
    : CToolPageOf(TraceRouteTool(), parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_hostLabel(MakeLabel(this, QText(UiText("5002.1064")), m_hostCombo)),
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
  AddFieldRow(inputs, 2, {{m_settings.MakeLabel("MaxHops", this), m_settings.Control("MaxHops")}});
  inputs->addWidget(m_settings.Control("NSLookup"), 2, 3);
  LayOutToolPage(this, inputs, m_buttons, m_list);

  SetRunControls(
      m_buttons, QList<QWidget*>{m_hostCombo} + m_settings.Controls(), {.list = m_list},
      [this] { OnGo(); }, [this] { OnClear(); });
  AttachHostHistory(*m_hostCombo, QStringLiteral("TraceRoute"));
}

CTraceRoutePage::~CTraceRoutePage() { ShutdownRun(); }

QWidget* CTraceRoutePage::InputControl(const std::string& name) {
  return name.empty() ? m_hostCombo : CToolPageOf::InputControl(name);
}

void CTraceRoutePage::OnGo() {
  if (IsRunning()) return;
  OnClear();
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  Input input{m_hostCombo->EditText().toStdString()};
  if (!CheckInput(input, *settings)) return;
  m_hostCombo->AddNewItemToHistory(QText(input.host));
  m_hostCombo->ComboBox()->lineEdit()->deselect();
  Start(input, *settings, m_services.Get());
}

void CTraceRoutePage::OnStop() {
  m_services.Get().icmp.Close();
  CToolPage::OnStop();
}

void CTraceRoutePage::OnClear() { ClearOutputs(); }
