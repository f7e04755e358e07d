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
      m_buttons(MakeRunButtons(this)) {
  m_hostCombo->setObjectName(QStringLiteral("1019"));
  m_userEdit->setObjectName(QStringLiteral("1020"));
  m_resultEdit->setObjectName(QStringLiteral("1005"));
  LayOutToolPage(this, FieldGrid({{m_hostLabel, m_hostCombo}, {m_userLabel, m_userEdit}}),
                 m_buttons, m_resultEdit);
  SetRunControls(
      m_buttons, {m_hostCombo, m_userEdit}, {.text = m_resultEdit}, [this] { OnGo(); },
      [this] { OnClear(); });

  LoadHostHistory(*m_hostCombo, QStringLiteral("Finger"));
  OfferBuiltInList(*m_hostCombo, kBuiltInFingerAddresses);
  SetFixedPitchFont(m_resultEdit);
}

CFingerPage::~CFingerPage() { ShutdownRun(); }

void CFingerPage::OnGo() {
  if (IsRunning()) return;
  Input input{m_hostCombo->EditText().toStdString(), m_userEdit->text().toStdString(), {}};
  m_resultEdit->ClearResult();
  if (!CheckInput(input, {})) return;
  m_hostCombo->AddNewItemToHistory(QText(input.query));
  m_hostCombo->SetEditText(QText(input.host));
  m_userEdit->setText(QText(input.user));
  Start(input, {}, {});
}

void CFingerPage::OnClear() { m_resultEdit->ClearResult(); }

void CFingerPage::SaveHistories() { SaveHostHistory(*m_hostCombo, QStringLiteral("Finger")); }
