#include "FingerPage.h"

#include "pages/ToolTabs.h"

#include <QLabel>
#include <QLineEdit>

#include "tools/textservice/TextQuery.h"
#include "view/ResultEdit.h"

CToolPage* CreateFingerPage(QWidget* parent) { return new CFingerPage(parent); }

CFingerPage::CFingerPage(QWidget* parent)
    : CToolPageOf(FingerTool(), parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_userEdit(new QLineEdit(this)),
      m_hostLabel(MakeLabel(this, QText(UiText("5003.1064")), m_hostCombo)),
      m_userLabel(MakeLabel(this, QText(UiText("5003.1110")), m_userEdit)),
      m_resultEdit(new CResultEdit(this)),
      m_statusLabel(new QLabel(this)),
      m_buttons(MakeRunButtons(this)) {
  m_hostCombo->setObjectName(QStringLiteral("1019"));
  m_userEdit->setObjectName(QStringLiteral("1020"));
  m_resultEdit->setObjectName(QStringLiteral("1005"));
  m_statusLabel->setObjectName(QStringLiteral("status"));
  LayOutToolPage(this, FieldGrid({{m_hostLabel, m_hostCombo}, {m_userLabel, m_userEdit}}),
                 m_buttons, m_resultEdit, m_statusLabel);
  SetRunControls(
      m_buttons, {m_hostCombo, m_userEdit}, {.text = m_resultEdit, .status = m_statusLabel},
      [this] { OnGo(); }, [this] { OnClear(); });

  LoadHostHistory(*m_hostCombo, QStringLiteral("Finger"));
  OfferBuiltInList(*m_hostCombo, kBuiltInFingerAddresses);
  SetFixedPitchFont(m_resultEdit);
}

CFingerPage::~CFingerPage() { ShutdownRun(); }

void CFingerPage::OnGo() {
  if (IsRunning()) return;
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  Input input{m_hostCombo->EditText().toStdString(), m_userEdit->text().toStdString(), {}};
  ClearOutputs();
  if (!CheckInput(input, *settings)) return;
  m_hostCombo->AddNewItemToHistory(QText(input.query));
  m_hostCombo->SetEditText(QText(input.host));
  m_userEdit->setText(QText(input.user));
  Start(input, *settings, {});
}

void CFingerPage::OnClear() { ClearOutputs(); }

void CFingerPage::SaveHistories() { SaveHostHistory(*m_hostCombo, QStringLiteral("Finger")); }
