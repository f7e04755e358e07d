#include "PingScanPage.h"

#include <QApplication>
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

namespace {
void Refuse(QWidget* page, unsigned message, COXHistoryCombo* combo) {
  QApplication::beep();
  ShowAppMessage(page, message);
  combo->ComboBox()->setFocus();
}
}  // namespace

CPingScanPage::CPingScanPage(QWidget* parent)
    : CToolPage(kTemplateId, parent),
      m_startCombo(new COXHistoryCombo(this)),
      m_endCombo(new COXHistoryCombo(this)),
      m_timeoutSpin(MakeNumberField(this, 0, 360)),
      m_delaySpin(MakeNumberField(this, 0, 32000)),
      m_packetSizeSpin(MakeNumberField(this, 0, 4096)),
      m_nsLookupBox(new QCheckBox(PageText(kTemplateId, "1028"), this)),
      m_startLabel(MakeLabel(this, PageText(kTemplateId, "1064"), m_startCombo)),
      m_endLabel(MakeLabel(this, PageText(kTemplateId, "end"), m_endCombo)),
      m_timeoutLabel(MakeLabel(this, PageText(kTemplateId, "1065"), m_timeoutSpin)),
      m_delayLabel(MakeLabel(this, PageText(kTemplateId, "1066"), m_delaySpin)),
      m_packetSizeLabel(MakeLabel(this, PageText(kTemplateId, "1067"), m_packetSizeSpin)),
      m_readouts(new CPingReadoutPanel(kTemplateId, this)),
      m_list(new CResultList({{LoadString(140), 16},
                              {LoadString(142), 25, kWidestAddress},
                              {LoadString(141), 100},
                              {LoadString(143), 10},
                              {LoadString(152), 10, kWidestAddress}},
                             this)),
      m_buttons(MakeRunButtons(this)),
      m_settings(u"PingScan", {{u"NSLookup", m_nsLookupBox, 0},
                               {u"PacketSize", m_packetSizeSpin, 32},
                               {u"Delay", m_delaySpin, 1000},
                               {u"Timeout", m_timeoutSpin, 10}}),
      m_icmp(EIcmpSocketKind::Automatic, &m_stop) {
  m_startCombo->setObjectName(QStringLiteral("1029"));
  m_endCombo->setObjectName(QStringLiteral("1030"));
  m_timeoutSpin->setObjectName(QStringLiteral("1001"));
  m_delaySpin->setObjectName(QStringLiteral("1004"));
  m_packetSizeSpin->setObjectName(QStringLiteral("1007"));
  m_nsLookupBox->setObjectName(QStringLiteral("1028"));
  m_list->setObjectName(QStringLiteral("1010"));

  auto* inputs = new QGridLayout;
  AddFieldRow(inputs, 0, {{m_startLabel, m_startCombo}, {m_endLabel, m_endCombo}});
  inputs->addWidget(m_nsLookupBox, 0, 5);
  AddFieldRow(inputs, 1,
              {{m_timeoutLabel, m_timeoutSpin},
               {m_delayLabel, m_delaySpin},
               {m_packetSizeLabel, m_packetSizeSpin}});
  inputs->addWidget(m_readouts, 2, 0, 1, 6);
  for (int column : {1, 3, 5}) inputs->setColumnStretch(column, 1);
  LayOutToolPage(this, inputs, m_buttons, m_list);

  SetRunControls(
      m_buttons,
      {m_startCombo, m_endCombo, m_timeoutSpin, m_delaySpin, m_packetSizeSpin, m_nsLookupBox},
      [this] { OnGo(); }, [this] { OnClear(); });

  m_settings.Load();
  m_runSettings = SettingsFromControls();
  AttachHostHistory(*m_startCombo, QStringLiteral("PingScan-Start"));
  AttachHostHistory(*m_endCombo, QStringLiteral("PingScan-End"));
}

CPingScanPage::~CPingScanPage() { ShutdownRun(); }

CPingScanSettings CPingScanPage::SettingsFromControls() const {
  CPingScanSettings settings;
  settings.nsLookup = m_nsLookupBox->isChecked();
  settings.packetSize = CPageSettings::Value(m_packetSizeSpin);
  settings.delay = CPageSettings::Value(m_delaySpin);
  settings.timeout = CPageSettings::Value(m_timeoutSpin);
  return settings;
}

bool CPingScanPage::TakeHost(COXHistoryCombo* combo, std::string& host) {
  if (NormalizeHostInput(host)) return true;
  Refuse(this, kHostInvalidMessage, combo);
  return false;
}

void CPingScanPage::OnGo() {
  if (IsRunning()) return;
  OnClear();
  if (!m_settings.CheckInputs(this)) return;
  m_runSettings = SettingsFromControls();
  std::string start = m_startCombo->EditText().toStdString();
  std::string end = m_endCombo->EditText().toStdString();
  if (end.empty()) end = start;
  if (start.empty()) {
    Refuse(this, kServerMissingMessage, m_startCombo);
    return;
  }
  if (!TakeHost(m_startCombo, start) || !TakeHost(m_endCombo, end)) return;
  m_strStartHost = start;
  m_strEndHost = end;
  m_startCombo->AddNewItemToHistory(QText(start));
  m_endCombo->AddNewItemToHistory(QText(end));
  m_startCombo->ComboBox()->lineEdit()->deselect();
  m_endCombo->ComboBox()->lineEdit()->deselect();

  StartRun([this, start, end, settings = m_runSettings] {
    CIcmpPageListener listener(*this, *m_list, m_readouts);
    RunPingScan(start, end, settings, m_icmp, m_names, m_stop, listener);
  });
}

void CPingScanPage::OnClear() {
  m_list->clear();
  m_readouts->Show(CPingStatistics::ClearedReadouts());
}

bool CPingScanPage::GetResults(std::string& results) {
  const auto labels = m_readouts->Labels();
  results = FormatPingScanReport(
      {m_strCaption.toStdString(), m_startLabel->text().toStdString(), m_strStartHost,
       m_endLabel->text().toStdString(), m_strEndHost, m_timeoutLabel->text().toStdString(),
       m_delayLabel->text().toStdString(), m_packetSizeLabel->text().toStdString(), m_runSettings,
       labels[0], labels[1], labels[2], labels[3], labels[4], m_readouts->Shown(), m_list->Text()});
  return true;
}

bool CPingScanPage::SaveSettings() {
  m_settings.Save();
  return true;
}
