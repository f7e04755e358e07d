#include "FingerPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "core/StringTable.h"
#include "settings/OXHistoryCombo.h"
#include "tools/textservice/TextQuery.h"
#include "view/MessageBox.h"
#include "view/ResultEdit.h"

CFingerPage::CFingerPage(QWidget* parent)
    : CTextServicePage(kTemplateId, parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_userEdit(new QLineEdit(this)),
      m_hostLabel(MakeLabel(this, PageText(kTemplateId, "1064"), m_hostCombo)),
      m_userLabel(MakeLabel(this, PageText(kTemplateId, "1110"), m_userEdit)),
      m_resultEdit(new CResultEdit(this)),
      m_buttons(MakeRunButtons(this)) {
  m_hostCombo->setObjectName(QStringLiteral("1019"));
  m_userEdit->setObjectName(QStringLiteral("1020"));
  m_resultEdit->setObjectName(QStringLiteral("1005"));
  LayOutToolPage(this, FieldGrid({{m_hostLabel, m_hostCombo}, {m_userLabel, m_userEdit}}),
                 m_buttons, m_resultEdit);
  SetRunControls(
      m_buttons, {m_hostCombo, m_userEdit}, [this] { OnGo(); }, [this] { OnClear(); });

  LoadHostHistory(*m_hostCombo, QStringLiteral("Finger"));
  OfferBuiltInList(*m_hostCombo, kBuiltInFingerAddresses);
  SetFixedPitchFont(m_resultEdit);
}

void CFingerPage::OnGo() {
  if (IsRunning()) return;
  const CQueryParts parts =
      SplitFingerQuery(m_hostCombo->EditText().toStdString(), m_userEdit->text().toStdString());
  m_strUser = parts.user;
  m_strHost = parts.host;
  m_strQuery = parts.query;
  m_resultEdit->ClearResult();
  if (m_strUser.empty() && m_strHost.empty()) return;

  m_hostCombo->AddNewItemToHistory(QText(m_strQuery));
  m_hostCombo->SetEditText(QText(m_strHost));
  m_userEdit->setText(QText(m_strUser));
  StartTextQuery(FingerTarget(m_strHost), kFingerPort, QueryLine(m_strUser), m_resultEdit);
}

void CFingerPage::OnClear() { m_resultEdit->ClearResult(); }

bool CFingerPage::GetResults(std::string& results) {
  results = FormatFingerReport(
      {m_strCaption.toStdString(), m_strQuery, m_hostLabel->text().toStdString(), m_strHost,
       m_userLabel->text().toStdString(), m_strUser, m_resultEdit->ResultText()});
  return true;
}

bool CFingerPage::SaveSettings() {
  SaveHostHistory(*m_hostCombo, QStringLiteral("Finger"));
  return true;
}
