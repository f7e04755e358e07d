#include "EmailVerifyPage.h"

#include "pages/ToolTabs.h"

#include <QLabel>
#include <QLineEdit>

#include "net/dns/DnsResolver.h"
#include "view/ResultEdit.h"

CToolPage* CreateEmailVerifyPage(QWidget* parent) { return new CEmailVerifyPage(parent); }

namespace {
const QString kAddressHistory = QStringLiteral("EMailVerify");
}  // namespace

CEmailVerifyPage::CEmailVerifyPage(QWidget* parent)
    : CToolPageOf(EmailVerifyTool(), parent),
      m_addressCombo(new COXHistoryCombo(this)),
      m_userEdit(new QLineEdit(this)),
      m_serverCombo(new COXHistoryCombo(this)),
      m_serverLabel(MakeLabel(this, QText(UiText("5018.1076")), m_serverCombo)),
      m_resultEdit(new CResultEdit(this)),
      m_buttons(MakeRunButtons(this)) {
  m_addressCombo->setObjectName(QStringLiteral("1019"));
  m_userEdit->setObjectName(QStringLiteral("1020"));
  m_serverCombo->setObjectName(QStringLiteral("1097"));
  m_serverLabel->setObjectName(QStringLiteral("1076"));
  m_resultEdit->setObjectName(QStringLiteral("1005"));

  QWidget* verbose = m_settings.Control("Verbose");
  QWidget* useVrfy = m_settings.Control("UseVrfy");
  auto* inputs =
      FieldGrid({{MakeLabel(this, QText(UiText("5018.domain")), m_addressCombo), m_addressCombo},
                 {MakeLabel(this, QText(UiText("5018.user")), m_userEdit), m_userEdit},
                 {m_serverLabel, m_serverCombo},
                 {nullptr, verbose},
                 {nullptr, useVrfy}});
  LayOutToolPage(this, inputs, m_buttons, m_resultEdit);
  SetRunControls(
      m_buttons, QList<QWidget*>{m_addressCombo, m_userEdit, m_serverCombo, verbose, useVrfy},
      {.text = m_resultEdit}, [this] { OnGo(); }, [this] { OnClear(); });

  LoadHostHistory(*m_addressCombo, kAddressHistory);
  if (m_addressCombo->Count() > 0) m_addressCombo->ComboBox()->setCurrentIndex(0);
  AttachHostHistory(*m_serverCombo, QStringLiteral("EMailVerifyNS"));
  // The server typed is the only one asked: by default the system's own first server (the
  // built-in one when the system names none), as on the command line.
  if (m_serverCombo->Count() == 0) {
    m_serverCombo->AddEntries({QText(CDnsResolver().CurrentServer())});
  }
  m_serverCombo->ComboBox()->setCurrentIndex(0);
}

CEmailVerifyPage::~CEmailVerifyPage() { ShutdownRun(); }

void CEmailVerifyPage::OnGo() {
  if (IsRunning()) return;
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  Input input{m_addressCombo->EditText().toStdString(),
              m_userEdit->text().toStdString(),
              m_serverCombo->EditText().toStdString(),
              {}};
  if (!CheckInput(input, *settings)) return;  // nothing typed: nothing happens
  m_addressCombo->AddNewItemToHistory(QText(input.address));
  m_addressCombo->SetEditText(QText(input.domain));
  m_userEdit->setText(QText(input.user));
  m_addressCombo->ComboBox()->lineEdit()->deselect();
  m_serverCombo->ComboBox()->lineEdit()->deselect();
  ClearOutputs();  // the dialogue arrives piece by piece
  Start(input, *settings, {m_stop});
}

void CEmailVerifyPage::OnClear() { ClearOutputs(); }

void CEmailVerifyPage::SaveHistories() { SaveHostHistory(*m_addressCombo, kAddressHistory); }
