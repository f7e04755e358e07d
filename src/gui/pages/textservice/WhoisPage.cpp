#include "WhoisPage.h"

#include "pages/ToolTabs.h"

#include <QLabel>
#include <QLineEdit>

#include "tools/textservice/TextQuery.h"
#include "view/ResultEdit.h"

CToolPage* CreateWhoisPage(QWidget* parent) { return new CWhoisPage(parent); }

CWhoisPage::CWhoisPage(QWidget* parent)
    : CToolPageOf(WhoisTool(), parent),
      m_domainCombo(new COXHistoryCombo(this)),
      m_userEdit(new QLineEdit(this)),
      m_serverCombo(new COXHistoryCombo(this)),
      m_domainLabel(MakeLabel(this, QText(UiText("5004.1064")), m_domainCombo)),
      m_userLabel(MakeLabel(this, QText(UiText("5004.1110")), m_userEdit)),
      m_serverLabel(MakeLabel(this, QText(UiText("5004.1075")), m_serverCombo)),
      m_resultEdit(new CResultEdit(this)),
      m_statusLabel(new QLabel(this)),
      m_buttons(MakeRunButtons(this)) {
  m_domainCombo->setObjectName(QStringLiteral("1019"));
  m_userEdit->setObjectName(QStringLiteral("1020"));
  m_serverCombo->setObjectName(QStringLiteral("1021"));
  m_resultEdit->setObjectName(QStringLiteral("1005"));
  m_statusLabel->setObjectName(QStringLiteral("status"));
  LayOutToolPage(this,
                 FieldGrid({{m_domainLabel, m_domainCombo},
                            {m_userLabel, m_userEdit},
                            {m_serverLabel, m_serverCombo}}),
                 m_buttons, m_resultEdit, m_statusLabel);
  SetRunControls(
      m_buttons, {m_domainCombo, m_userEdit, m_serverCombo},
      {.text = m_resultEdit, .status = m_statusLabel}, [this] { OnGo(); }, [this] { OnClear(); });

  SetFixedPitchFont(m_resultEdit);
  AttachHostHistory(*m_serverCombo, QStringLiteral("WhoisServers"));
  LoadHostHistory(*m_domainCombo, QStringLiteral("Whois"));
  OfferBuiltInList(*m_serverCombo, kBuiltInWhoisServers);
  if (m_domainCombo->Count() > 0) m_domainCombo->ComboBox()->setCurrentIndex(0);
}

CWhoisPage::~CWhoisPage() { ShutdownRun(); }

QWidget* CWhoisPage::InputControl(const std::string& /*name*/) { return m_serverCombo; }

void CWhoisPage::OnGo() {
  if (IsRunning()) return;
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  Input input{m_domainCombo->EditText().toStdString(),
              m_userEdit->text().toStdString(),
              m_serverCombo->EditText().toStdString(),
              {}};
  if (!CheckInput(input, *settings)) return;
  m_serverCombo->AddNewItemToHistory(QText(input.server));
  m_domainCombo->AddNewItemToHistory(QText(input.query));
  m_domainCombo->SetEditText(QText(input.host));
  m_userEdit->setText(QText(input.user));
  m_domainCombo->ComboBox()->lineEdit()->deselect();
  m_serverCombo->ComboBox()->lineEdit()->deselect();
  ClearOutputs();  // the answer arrives piece by piece
  Start(input, *settings, {});
}

void CWhoisPage::OnClear() {
  ClearOutputs();
  m_domainCombo->SetEditText(QString());
  m_userEdit->clear();
}

void CWhoisPage::SaveHistories() { SaveHostHistory(*m_domainCombo, QStringLiteral("Whois")); }
