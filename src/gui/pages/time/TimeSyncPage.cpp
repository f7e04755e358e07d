#include "TimeSyncPage.h"

#include "pages/ToolTabs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/StringIds.h"
#include "view/ReadoutPanel.h"

CToolPage* CreateTimeSyncPage(QWidget* parent) { return new CTimeSyncPage(parent); }

namespace {
constexpr int kClockTickMs = 1000;
}

CTimeSyncPage::CTimeSyncPage(QWidget* parent, ISystemClock* clock)
    : CToolPageOf(TimeSyncTool(), parent),
      m_systemClock(clock ? nullptr : std::make_unique<CSystemClock>()),
      m_clock(clock ? clock : m_systemClock.get()),
      m_serverCombo(new COXHistoryCombo(this)),
      m_serverLabel(MakeLabel(this, QText(UiText("5006.1066")), m_serverCombo)),
      m_readouts(new CReadoutPanel(CTimeSyncTool::Readouts(), this)),
      m_setButton(new QPushButton(QText(UiText("5006.1013")), this)),
      m_timer(new QTimer(this)),
      m_buttons(MakeRunButtons(this, false)) {
  m_serverCombo->setObjectName(QStringLiteral("1026"));
  m_setButton->setObjectName(QStringLiteral("1013"));

  // A stored protocol outside 0..2 checks no button; it is kept and runs as SNTP.
  auto* protocolBox = m_settings.Control<CRadioGroup>("Protocol");
  protocolBox->KeepUnlistedValues();
  protocolBox->LayOutInRow();

  auto* timeBox = new QGroupBox(QText(UiText("5006.time")), this);
  auto* timeLayout = new QVBoxLayout(timeBox);
  timeLayout->addWidget(m_readouts);

  auto* inputs = FieldGrid({{m_serverLabel, m_serverCombo}});
  inputs->addWidget(protocolBox, 1, 0, 1, 2);
  inputs->addWidget(timeBox, 2, 0, 1, 2);

  // The set button stands below stop, where the other pages have clear; the page has no
  // result area, so the space below stays empty.
  CRunButtons column = m_buttons;
  column.clear = m_setButton;
  LayOutToolPage(this, inputs, column, new QWidget(this));
  SetRunControls(
      m_buttons, QList<QWidget*>{m_serverCombo, m_setButton} + m_settings.Controls(),
      {.readouts = m_readouts}, [this] { OnGo(); }, [] {});
  connect(m_setButton, &QPushButton::clicked, this, &CTimeSyncPage::OnSet);

  AttachHostHistory(*m_serverCombo, QStringLiteral("Time"));
  OfferBuiltInList(*m_serverCombo, kBuiltInTimeServers);

  connect(m_timer, &QTimer::timeout, this, &CTimeSyncPage::OnTimer);
  m_timer->start(kClockTickMs);
  OnTimer();
}

CTimeSyncPage::~CTimeSyncPage() { ShutdownRun(); }

void CTimeSyncPage::OnTimer() {
  const int64_t now = m_clock->NowMicroseconds();
  const int64_t seconds = now / 1000000 - (now % 1000000 < 0 ? 1 : 0);
  m_readouts->Show(kSystemReadout, FormatLocalTime(seconds), EReadoutColor::kYellow);
}

QWidget* CTimeSyncPage::InputControl(const std::string& name) {
  return name == "SERVER" ? m_serverCombo : CToolPageOf::InputControl(name);
}

// A server without an answer is the red read-out alone; a refused clock and a server silent
// past the time-out also say why in a box.
void CTimeSyncPage::ShowRunFailure(const CResult& result) {
  if (result.messageId == ids::kTimeUnavailable) return;
  CToolPageOf::ShowRunFailure(result);
}

void CTimeSyncPage::OnGo() {
  if (IsRunning()) return;
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  m_readouts->Show(kServerReadout, {}, EReadoutColor::kGreen);
  m_readouts->Show(kDifferenceReadout, {}, EReadoutColor::kRed);
  const QString typed = m_serverCombo->EditText();
  m_serverCombo->AddNewItemToHistory(typed);
  Input input{typed.toStdString()};
  if (!CheckInput(input, *settings)) return;
  StartWith(input, {settings->protocol, false, settings->timeout});
}

void CTimeSyncPage::OnSet() {
  if (IsRunning()) return;
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  Input input{m_serverCombo->EditText().toStdString()};
  // No server, no message: the check's refusal is not shown here.
  if (!CTimeSyncTool::Check(input, *settings).IsOk()) return;
  m_serverCombo->AddNewItemToHistory(QText(input.server));
  m_serverCombo->SetEditText(QText(input.server));
  StartWith(input, {settings->protocol, true, settings->timeout});
}

void CTimeSyncPage::StartWith(Input input, Settings settings) {
  Start(input, settings, {m_clock, 0});
}
