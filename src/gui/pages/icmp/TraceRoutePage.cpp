#include "TraceRoutePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "core/HostInput.h"
#include "core/StringTable.h"
#include "settings/OXHistoryCombo.h"
#include "view/MessageBox.h"
#include "view/ResultList.h"

CTraceRoutePage::CTraceRoutePage(QWidget* parent)
    : CToolPage(kTemplateId, parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_timeoutSpin(MakeNumberField(this, 0, 360)),
      m_delaySpin(MakeNumberField(this, 0, 32000)),
      m_packetSizeSpin(MakeNumberField(this, 0, 4096)),
      m_maxHopsSpin(MakeNumberField(this, 0, 999)),
      m_nsLookupBox(new QCheckBox(PageText(kTemplateId, "1028"), this)),
      m_hostLabel(MakeLabel(this, PageText(kTemplateId, "1064"), m_hostCombo)),
      m_timeoutLabel(MakeLabel(this, PageText(kTemplateId, "1065"), m_timeoutSpin)),
      m_delayLabel(MakeLabel(this, PageText(kTemplateId, "1066"), m_delaySpin)),
      m_packetSizeLabel(MakeLabel(this, PageText(kTemplateId, "1067"), m_packetSizeSpin)),
      m_maxHopsLabel(MakeLabel(this, PageText(kTemplateId, "1074"), m_maxHopsSpin)),
      m_list(new CResultList({{LoadString(140), 16},
                              {LoadString(142), 25, kWidestAddress},
                              {LoadString(141), 100},
                              {LoadString(143), 20}},
                             this)),
      m_buttons(MakeRunButtons(this)),
      m_settings(u"TraceRoute", {{u"NSLookup", m_nsLookupBox, 0},
                                 {u"PacketSize", m_packetSizeSpin, 32},
                                 {u"Delay", m_delaySpin, 1000},
                                 {u"Timeout", m_timeoutSpin, 10},
                                 {u"MaxHops", m_maxHopsSpin, 30}}),
      m_icmp(EIcmpSocketKind::Automatic, &m_stop) {
  m_hostCombo->setObjectName(QStringLiteral("1029"));
  m_timeoutSpin->setObjectName(QStringLiteral("1001"));
  m_delaySpin->setObjectName(QStringLiteral("1006"));
  m_packetSizeSpin->setObjectName(QStringLiteral("1007"));
  m_maxHopsSpin->setObjectName(QStringLiteral("1003"));
  m_nsLookupBox->setObjectName(QStringLiteral("1028"));
  m_list->setObjectName(QStringLiteral("1010"));

  QGridLayout* inputs =
      HostAndEchoGrid({m_hostLabel, m_hostCombo}, {m_timeoutLabel, m_timeoutSpin},
                      {m_delayLabel, m_delaySpin}, {m_packetSizeLabel, m_packetSizeSpin});
  AddFieldRow(inputs, 2, {{m_maxHopsLabel, m_maxHopsSpin}});
  inputs->addWidget(m_nsLookupBox, 2, 3);
  LayOutToolPage(this, inputs, m_buttons, m_list);

  SetRunControls(
      m_buttons,
      {m_hostCombo, m_timeoutSpin, m_delaySpin, m_packetSizeSpin, m_maxHopsSpin, m_nsLookupBox},
      [this] { OnGo(); }, [this] { OnClear(); });

  m_settings.Load();
  m_runSettings = SettingsFromControls();
  AttachHostHistory(*m_hostCombo, QStringLiteral("TraceRoute"));
}

CTraceRoutePage::~CTraceRoutePage() { ShutdownRun(); }

CTraceSettings CTraceRoutePage::SettingsFromControls() const {
  CTraceSettings settings;
  settings.nsLookup = m_nsLookupBox->isChecked();
  settings.packetSize = CPageSettings::Value(m_packetSizeSpin);
  settings.delay = CPageSettings::Value(m_delaySpin);
  settings.timeout = CPageSettings::Value(m_timeoutSpin);
  settings.maxHops = CPageSettings::Value(m_maxHopsSpin);
  return settings;
}

void CTraceRoutePage::OnGo() {
  if (IsRunning()) return;
  m_list->clear();
  if (!m_settings.CheckInputs(this)) return;
  m_runSettings = SettingsFromControls();
  std::string host = m_hostCombo->EditText().toStdString();
  if (host.empty()) {
    ShowAppMessage(this, kServerMissingMessage);
    return;
  }
  if (!NormalizeHostInput(host)) return;
  m_strHost = host;
  m_hostCombo->AddNewItemToHistory(QText(host));
  m_hostCombo->ComboBox()->lineEdit()->deselect();

  StartRun([this, host, settings = m_runSettings] {
    CIcmpPageListener listener(*this, *m_list, nullptr);
    RunTraceRoute(host, settings, m_icmp, m_names, m_stop, listener);
  });
}

void CTraceRoutePage::OnStop() {
  m_icmp.Close();
  CToolPage::OnStop();
}

void CTraceRoutePage::OnClear() { m_list->clear(); }

bool CTraceRoutePage::GetResults(std::string& results) {
  results =
      FormatTraceReport({m_strCaption.toStdString(), m_hostLabel->text().toStdString(), m_strHost,
                         m_timeoutLabel->text().toStdString(), m_delayLabel->text().toStdString(),
                         m_packetSizeLabel->text().toStdString(),
                         m_maxHopsLabel->text().toStdString(), m_runSettings, m_list->Text()});
  return true;
}

bool CTraceRoutePage::SaveSettings() {
  m_settings.Save();
  return true;
}
