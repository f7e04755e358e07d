#include "WhoisPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "settings/OXHistoryCombo.h"
#include "tools/textservice/TextQuery.h"
#include "view/MessageBox.h"
#include "view/ResultEdit.h"

CWhoisPage::CWhoisPage(QWidget* parent)
    : CTextServicePage(kTemplateId, parent),
      m_domainCombo(new COXHistoryCombo(this)),
      m_userEdit(new QLineEdit(this)),
      m_serverCombo(new COXHistoryCombo(this)),
      m_domainLabel(MakeLabel(this, PageText(kTemplateId, "1064"), m_domainCombo)),
      m_userLabel(MakeLabel(this, PageText(kTemplateId, "1110"), m_userEdit)),
      m_serverLabel(MakeLabel(this, PageText(kTemplateId, "1075"), m_serverCombo)),
      m_resultEdit(new CResultEdit(this)),
      m_buttons(MakeRunButtons(this)) {
  m_domainCombo->setObjectName(QStringLiteral("1019"));
  m_userEdit->setObjectName(QStringLiteral("1020"));
  m_serverCombo->setObjectName(QStringLiteral("1021"));
  m_resultEdit->setObjectName(QStringLiteral("1005"));
  LayOutToolPage(this,
                 FieldGrid({{m_domainLabel, m_domainCombo},
                            {m_userLabel, m_userEdit},
                            {m_serverLabel, m_serverCombo}}),
                 m_buttons, m_resultEdit);
  SetRunControls(
      m_buttons, {m_domainCombo, m_userEdit, m_serverCombo}, [this] { OnGo(); },
      [this] { OnClear(); });

  SetFixedPitchFont(m_resultEdit);
  AttachHostHistory(*m_serverCombo, QStringLiteral("WhoisServers"));
  LoadHostHistory(*m_domainCombo, QStringLiteral("Whois"));
  OfferBuiltInList(*m_serverCombo, kBuiltInWhoisServers);
  if (m_domainCombo->Count() > 0) m_domainCombo->ComboBox()->setCurrentIndex(0);
}

void CWhoisPage::OnGo() {
  if (IsRunning()) return;
  const CQueryParts parts =
      SplitWhoisQuery(m_domainCombo->EditText().toStdString(), m_userEdit->text().toStdString());
  m_strUser = parts.user;
  m_strHost = parts.host;
  m_strQuery = parts.query;
  m_strServer = TrimBlanks(m_serverCombo->EditText().toStdString());
  if (m_strServer.empty()) {
    ShowAppMessage(this, kServerMissingMessage);
    m_serverCombo->ComboBox()->setFocus();
    return;
  }

  m_serverCombo->AddNewItemToHistory(QText(m_strServer));
  m_domainCombo->AddNewItemToHistory(QText(m_strQuery));
  m_domainCombo->SetEditText(QText(m_strHost));
  m_userEdit->setText(QText(m_strUser));
  m_domainCombo->ComboBox()->lineEdit()->deselect();
  m_serverCombo->ComboBox()->lineEdit()->deselect();
  StartTextQuery(m_strServer, kWhoisPort, QueryLine(m_strQuery), m_resultEdit);
}

void CWhoisPage::OnClear() {
  m_resultEdit->ClearResult();
  m_domainCombo->SetEditText(QString());
  m_userEdit->clear();
}

bool CWhoisPage::GetResults(std::string& results) {
  results = FormatWhoisReport(
      {m_strCaption.toStdString(), m_strQuery, m_domainLabel->text().toStdString(), m_strHost,
       m_userLabel->text().toStdString(), m_strUser, m_serverLabel->text().toStdString(),
       m_strServer, m_resultEdit->ResultText()});
  return true;
}

bool CWhoisPage::SaveSettings() {
  SaveHostHistory(*m_domainCombo, QStringLiteral("Whois"));
  return true;
}
