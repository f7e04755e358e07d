#include "QuotePage.h"

#include "pages/ToolTabs.h"

#include <QComboBox>
#include <QLabel>

#include "view/ResultEdit.h"

CToolPage* CreateQuotePage(QWidget* parent) { return new CQuotePage(parent); }

CQuotePage::CQuotePage(QWidget* parent)
    : CToolPageOf(QuoteTool(), parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_hostLabel(MakeLabel(this, QText(UiText("5008.1066")), m_hostCombo)),
      m_resultEdit(new CResultEdit(this)),
      m_statusLabel(new QLabel(this)),
      m_buttons(MakeRunButtons(this)) {
  m_hostCombo->setObjectName(QStringLiteral("1018"));
  m_resultEdit->setObjectName(QStringLiteral("1012"));
  m_statusLabel->setObjectName(QStringLiteral("status"));
  LayOutToolPage(this, FieldGrid({{m_hostLabel, m_hostCombo}}), m_buttons, m_resultEdit,
                 m_statusLabel);
  SetRunControls(
      m_buttons, {m_hostCombo}, {.text = m_resultEdit, .status = m_statusLabel}, [this] { OnGo(); },
      [this] { OnClear(); });
  AttachHostHistory(*m_hostCombo, QStringLiteral("QOTD"));
  if (m_hostCombo->Count() > 0) m_hostCombo->ComboBox()->setCurrentIndex(0);
}

CQuotePage::~CQuotePage() { ShutdownRun(); }

void CQuotePage::OnGo() {
  if (IsRunning()) return;
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  Input input{m_hostCombo->EditText().toStdString()};
  if (!CheckInput(input, *settings)) return;  // nothing typed: nothing happens
  m_hostCombo->AddNewItemToHistory(QText(input.host));
  m_hostCombo->SetEditText(QText(input.host));
  ClearOutputs();  // the answer arrives piece by piece
  Start(input, *settings, {});
}

void CQuotePage::OnClear() {
  ClearOutputs();
  m_hostCombo->SetEditText(QString());
}

CQuotePage::Input CQuotePage::ReportInput() const {
  return Input{m_hostCombo->EditText().toStdString()};
}
