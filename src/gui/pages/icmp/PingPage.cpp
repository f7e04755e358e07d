#include "PingPage.h"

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

CPingPage::CPingPage(QWidget* parent)
    : CToolPage(kTemplateId, parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_timeoutSpin(MakeNumberField(this, 0, 360)),
      m_delaySpin(MakeNumberField(this, 1, 32000)),
      m_packetSizeSpin(MakeNumberField(this, 0, 4096)),
      m_numPingsSpin(MakeNumberField(this, 0, 999)),
      m_nsLookupBox(new QCheckBox(PageText(kTemplateId, "1028"), this)),
      m_endlessButton(new QPushButton(PageText(kTemplateId, "1038"), this)),
      m_hostLabel(MakeLabel(this, PageText(kTemplateId, "1064"), m_hostCombo)),
      m_timeoutLabel(MakeLabel(this, PageText(kTemplateId, "1065"), m_timeoutSpin)),
      m_delayLabel(MakeLabel(this, PageText(kTemplateId, "1066"), m_delaySpin)),
      m_packetSizeLabel(MakeLabel(this, PageText(kTemplateId, "1067"), m_packetSizeSpin)),
      m_numPingsLabel(MakeLabel(this, PageText(kTemplateId, "1068"), m_numPingsSpin)),
      m_readouts(new CPingReadoutPanel(kTemplateId, this)),
      m_list(new CResultList({{LoadString(140), 16},
                              {LoadString(142), 25, kWidestAddress},
                              {LoadString(141), 100},
                              {LoadString(143), 20}},
                             this)),
      m_buttons(MakeRunButtons(this)),
      m_settings(u"Ping", {{u"NSLookup", m_nsLookupBox, 0},
                           {u"NumPings", m_numPingsSpin, 5},
                           {u"PacketSize", m_packetSizeSpin, 32},
                           {u"Delay", m_delaySpin, 1000},
                           {u"Timeout", m_timeoutSpin, 10},
                           {u"Endless", m_endlessButton, 0}}),
      m_icmp(EIcmpSocketKind::Automatic, &m_stop) {
  m_endlessButton->setCheckable(true);
  m_hostCombo->setObjectName(QStringLiteral("1029"));
  m_timeoutSpin->setObjectName(QStringLiteral("1001"));
  m_delaySpin->setObjectName(QStringLiteral("1004"));
  m_packetSizeSpin->setObjectName(QStringLiteral("1007"));
  m_numPingsSpin->setObjectName(QStringLiteral("1003"));
  m_nsLookupBox->setObjectName(QStringLiteral("1028"));
  m_endlessButton->setObjectName(QStringLiteral("1038"));
  m_list->setObjectName(QStringLiteral("1010"));

  QGridLayout* inputs =
      HostAndEchoGrid({m_hostLabel, m_hostCombo}, {m_timeoutLabel, m_timeoutSpin},
                      {m_delayLabel, m_delaySpin}, {m_packetSizeLabel, m_packetSizeSpin});
  AddFieldRow(inputs, 2, {{m_numPingsLabel, m_numPingsSpin}});
  inputs->addWidget(m_nsLookupBox, 2, 3);
  inputs->addWidget(m_endlessButton, 2, 5);
  inputs->addWidget(m_readouts, 3, 0, 1, 6);
  LayOutToolPage(this, inputs, m_buttons, m_list);

  SetRunControls(
      m_buttons,
      {m_hostCombo, m_timeoutSpin, m_delaySpin, m_packetSizeSpin, m_numPingsSpin, m_nsLookupBox,
       m_endlessButton},
      [this] { OnGo(); }, [this] { OnClear(); });

  m_settings.Load();
  m_runSettings = SettingsFromControls();
  AttachHostHistory(*m_hostCombo, QStringLiteral("Ping"));
}

CPingPage::~CPingPage() { ShutdownRun(); }

CPingSettings CPingPage::SettingsFromControls() const {
  CPingSettings settings;
  settings.nsLookup = m_nsLookupBox->isChecked();
  settings.numPings = CPageSettings::Value(m_numPingsSpin);
  settings.packetSize = CPageSettings::Value(m_packetSizeSpin);
  settings.delay = CPageSettings::Value(m_delaySpin);
  settings.timeout = CPageSettings::Value(m_timeoutSpin);
  settings.endless = m_endlessButton->isChecked();
  return settings;
}

void CPingPage::OnGo() {
  if (IsRunning()) return;
  if (!m_settings.CheckInputs(this)) return;
  m_runSettings = SettingsFromControls();
  OnClear();

  std::string host = m_hostCombo->EditText().toStdString();
  m_hostCombo->AddNewItemToHistory(QText(host));
  if (host.empty()) {
    ShowAppMessage(this, kServerMissingMessage);
    return;
  }
  if (!NormalizeHostInput(host)) return;
  m_strHost = host;
  m_hostCombo->AddNewItemToHistory(QText(host));
  m_hostCombo->SetEditText(QText(host));

  StartRun([this, host, settings = m_runSettings] {
    CIcmpPageListener listener(*this, *m_list, m_readouts);
    RunPing(host, settings, m_icmp, m_names, m_stop, listener);
  });
}

void CPingPage::OnClear() {
  m_list->clear();
  m_readouts->Show(CPingStatistics::ClearedReadouts());
}

bool CPingPage::GetResults(std::string& results) {
  const auto labels = m_readouts->Labels();
  results = FormatPingReport(
      {m_strCaption.toStdString(), m_hostLabel->text().toStdString(), m_strHost,
       m_timeoutLabel->text().toStdString(), m_delayLabel->text().toStdString(),
       m_packetSizeLabel->text().toStdString(), m_runSettings, labels[0], labels[1], labels[2],
       labels[3], labels[4], m_readouts->Shown(), m_list->Text()});
  return true;
}

bool CPingPage::SaveSettings() {
  m_settings.Save();
  return true;
}
