#include "CharGenPage.h"

#include "pages/ToolTabs.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

#include "view/ReadoutPanel.h"
#include "view/ResultEdit.h"
#include "view/StatisticsDisplay.h"

CToolPage* CreateCharGenPage(QWidget* parent) { return new CCharGenPage(parent); }

CCharGenPage::CCharGenPage(QWidget* parent)
    : CToolPageOf(CharGenTool(), parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_hostLabel(MakeLabel(this, QText(UiText("190.1066")), m_hostCombo)),
      m_readouts(new CReadoutPanel(CCharGenTool::Readouts(), this)),
      m_resultEdit(new CResultEdit(this)),
      m_buttons(MakeRunButtons(this)) {
  m_hostCombo->setObjectName(QStringLiteral("1029"));
  m_resultEdit->setObjectName(QStringLiteral("1010"));

  // Room for the read-outs of a long fast stream ("4294967296 Bytes"), over the page's width.
  const std::pair<const char*, const char*> widest[] = {{"1030", "4294967296 Bytes"},
                                                        {"1031", "99999.999 sec"},
                                                        {"1032", "4294967296 bps"},
                                                        {"1033", "4294967296 bps"},
                                                        {"1034", "4294967296 bps"}};
  for (const auto& [id, text] : widest) {
    auto* display = m_readouts->findChild<CStatisticsDisplay*>(QString::fromLatin1(id));
    display->setMinimumWidth(display->fontMetrics().horizontalAdvance(QString::fromLatin1(text)) +
                             12);
  }
  auto* statistics = new QGroupBox(QText(UiText("190.group")), this);
  auto* statisticsLayout = new QVBoxLayout(statistics);
  statisticsLayout->addWidget(m_readouts);
  auto* result = new QWidget(this);
  auto* resultLayout = new QVBoxLayout(result);
  resultLayout->setContentsMargins(0, 0, 0, 0);
  resultLayout->addWidget(statistics);
  resultLayout->addWidget(m_resultEdit, 1);

  LayOutToolPage(this, FieldGrid({{m_hostLabel, m_hostCombo}}), m_buttons, result);
  SetRunControls(
      m_buttons, {m_hostCombo}, {.text = m_resultEdit, .readouts = m_readouts}, [this] { OnGo(); },
      [this] { OnClear(); });
  SetFixedPitchFont(m_resultEdit);
  AttachHostHistory(*m_hostCombo, QStringLiteral("CharGen"));
}

CCharGenPage::~CCharGenPage() { ShutdownRun(); }

QWidget* CCharGenPage::InputControl(const std::string& /*name*/) { return m_hostCombo; }

void CCharGenPage::OnGo() {
  if (IsRunning()) return;
  ClearOutputs();
  std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  settings->seconds = 0;  // the page runs until the server closes or stop
  const QString typed = m_hostCombo->EditText();
  m_hostCombo->AddNewItemToHistory(typed);  // blanks add nothing
  Input input{typed.toStdString()};
  if (!CheckInput(input, *settings)) return;
  // The normalised host goes to the top, replacing an entry that differs only in case.
  m_hostCombo->AddNewItemToHistory(QText(input.host));
  m_hostCombo->SetEditText(QText(input.host));
  Start(input, *settings, {});
}

void CCharGenPage::OnClear() { ClearOutputs(); }
