#include "ThroughputPage.h"

#include "pages/ToolTabs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include <iterator>
#include <vector>

#include "settings/OXHistoryCombo.h"
#include "settings/ProfileStore.h"
#include "settings/SecretStore.h"
#include "view/ReadoutPanel.h"
#include "view/ResultList.h"
#include "view/StatisticsDisplay.h"

CToolPage* CreateThroughputPage(QWidget* parent) { return new CThroughputPage(parent); }

namespace {

const QString kSection = QStringLiteral("Throughput");
const QString kUserValue = QStringLiteral("User");
// Where earlier versions kept the password, as plain text.
const QString kPasswordValue = QStringLiteral("Password");
const QString kPasswordKey = QStringLiteral("Throughput/Password");

// The panel's displays stand in one row; the page groups them as its dialog does: the six
// statistics in "통계", three rows of two pairs, and the status alone in "상태", whose title
// is its label. The displays keep their names (control ids), so the panel still fills them.
void GroupReadouts(CReadoutPanel& panel) {
  auto* row = qobject_cast<QGridLayout*>(panel.layout());
  if (row == nullptr) return;
  struct CPair {
    QLabel* label;
    CStatisticsDisplay* display;
  };
  const auto pair = [&](const char* id, const char* widest) {
    auto* display = panel.findChild<CStatisticsDisplay*>(QString::fromLatin1(id));
    int at = 0, column = 0, unused = 0;
    row->getItemPosition(row->indexOf(display), &at, &column, &unused, &unused);
    auto* label = qobject_cast<QLabel*>(row->itemAtPosition(at, column - 1)->widget());
    display->setMinimumWidth(display->fontMetrics().horizontalAdvance(QText(widest)) + 12);
    return CPair{label, display};
  };
  const CPair statistics[] = {
      pair("1020", "64000 ms"), pair("1103", "4294967295 bps"),
      pair("1021", "64000 ms"), pair("1101", "4294967.295 sec"),
      pair("1023", "64000 ms"), pair("1102", "4194304.000 Kb"),
  };
  const CPair status = pair("1104", "총 연결 시간: 9999.999 초      총 항목: 9999");
  const CPair finalUrl = pair("finalUrl", "http://web.test/");
  delete row;  // its widgets stay with the panel until the groups take them

  auto* statisticsBox = new QGroupBox(QText(UiText("5014.stats")), &panel);
  auto* grid = new QGridLayout(statisticsBox);
  for (int i = 0; i < static_cast<int>(std::size(statistics)); ++i) {
    const CPair& item = statistics[static_cast<size_t>(i)];
    const int column = (i % 2) * 2;
    grid->addWidget(item.label, i / 2, column, Qt::AlignRight);
    grid->addWidget(item.display, i / 2, column + 1);
    grid->setColumnStretch(column + 1, 1);
  }
  auto* statusBox = new QGroupBox(QText(UiText("5014.state")), &panel);
  // The status alone, and below it where a redirected page was found in the end.
  auto* statusLayout = new QGridLayout(statusBox);
  statusLayout->addWidget(status.display, 0, 0, 1, 2);
  statusLayout->addWidget(finalUrl.label, 1, 0, Qt::AlignRight);
  statusLayout->addWidget(finalUrl.display, 1, 1);
  statusLayout->setColumnStretch(1, 1);
  statusLayout->setRowStretch(2, 1);
  delete status.label;

  auto* groups = new QHBoxLayout(&panel);
  groups->setContentsMargins(0, 0, 0, 0);
  groups->addWidget(statisticsBox, 3);
  groups->addWidget(statusBox, 2);
}

// " # ", "파일 이름", "시간", "크기": each as wide as its heading and a margin.
std::vector<CListColumn> ListColumns() {
  const std::vector<std::string> headings = CThroughputTool::Columns();
  const int margins[] = {16, 150, 100, 100};
  std::vector<CListColumn> columns;
  for (size_t i = 0; i < headings.size() && i < std::size(margins); ++i) {
    columns.push_back({headings[i], margins[i]});
  }
  return columns;
}

// Removes a value from the settings file (the store itself never deletes one).
void RemoveSettingsValue(const QString& section, const QString& name) {
  ChangeSettings(kHistoryCompany, kHistoryApplication,
                 [&](QSettings& settings) { settings.remove(section + u'/' + name); });
}

}  // namespace

CThroughputPage::CThroughputPage(QWidget* parent)
    : CToolPageOf(ThroughputTool(), parent),
      m_urlCombo(new COXHistoryCombo(this)),
      m_userEdit(new QLineEdit(this)),
      m_passwordEdit(new QLineEdit(this)),
      m_passwordNote(new QLabel(QText(UiText("5014.passwordNotKept")), this)),
      m_readouts(new CReadoutPanel(CThroughputTool::Readouts(), this)),
      m_list(new CResultList(ListColumns(), this)),
      m_buttons(MakeRunButtons(this)) {
  m_urlCombo->setObjectName(QStringLiteral("1100"));
  m_userEdit->setObjectName(QStringLiteral("1011"));
  m_passwordEdit->setObjectName(QStringLiteral("1060"));
  m_passwordEdit->setEchoMode(QLineEdit::Password);
  m_passwordNote->setObjectName(QStringLiteral("passwordNote"));
  m_passwordNote->setWordWrap(true);
  m_passwordNote->hide();
  m_list->setObjectName(QStringLiteral("1013"));
  GroupReadouts(*m_readouts);

  auto* inputs = new QGridLayout;
  inputs->addWidget(MakeLabel(this, QText(UiText("5014.url")), m_urlCombo), 0, 0);
  inputs->addWidget(m_urlCombo, 0, 1, 1, 3);
  AddFieldRow(inputs, 1,
              {{MakeLabel(this, QText(UiText("5014.1011")), m_userEdit), m_userEdit},
               {MakeLabel(this, QText(UiText("5014.1060")), m_passwordEdit), m_passwordEdit}});
  inputs->addWidget(m_passwordNote, 2, 0, 1, 4);
  inputs->addWidget(m_readouts, 3, 0, 1, 4);
  inputs->setColumnStretch(1, 1);
  inputs->setColumnStretch(3, 1);
  LayOutToolPage(this, inputs, m_buttons, m_list);

  SetRunControls(
      m_buttons, QList<QWidget*>{m_urlCombo, m_userEdit, m_passwordEdit},
      {.list = m_list, .readouts = m_readouts}, [this] { OnGo(); }, [this] { OnClear(); });

  LoadCredentials();
  connect(m_passwordEdit, &QLineEdit::textChanged, this, [this] { UpdatePasswordNote(); });
  // Misspelt, but it is the name the history has always been stored under.
  AttachHostHistory(*m_urlCombo, QStringLiteral("Throughtput"));
  if (m_urlCombo->Count() > 0) m_urlCombo->ComboBox()->setCurrentIndex(0);
}

CThroughputPage::~CThroughputPage() { ShutdownRun(); }

void CThroughputPage::LoadCredentials() {
  QString user;
  ReadProfileValue(kSection, kUserValue, user);
  m_userEdit->setText(user);

  const CSecretStore secrets;
  QString password;
  if (ReadProfileValue(kSection, kPasswordValue, password)) {
    // Left by an earlier version: it goes into the secret service when one answers, and out
    // of the file then; until a service takes it, the file keeps it.
    m_passwordEdit->setText(password);
    const ESecretOutcome moved =
        password.isEmpty() ? secrets.Delete(kPasswordKey) : secrets.Write(kPasswordKey, password);
    m_secretServiceMissing = moved == ESecretOutcome::kUnavailable;
    if (m_secretServiceMissing) {
      m_plainPassword = password;
    } else {
      m_storedPassword = password;
      RemoveSettingsValue(kSection, kPasswordValue);
    }
    UpdatePasswordNote();
    return;
  }
  switch (secrets.Read(kPasswordKey, password)) {
    case ESecretOutcome::kDone:
      m_passwordEdit->setText(password);
      m_storedPassword = password;
      break;
    case ESecretOutcome::kNotFound:
      m_storedPassword = QString();
      break;
    case ESecretOutcome::kUnavailable:
      m_secretServiceMissing = true;
      break;
  }
  UpdatePasswordNote();
}

void CThroughputPage::UpdatePasswordNote() {
  const QString password = m_passwordEdit->text();
  m_passwordNote->setVisible(m_secretServiceMissing && !password.isEmpty() &&
                             password != m_plainPassword);
}

bool CThroughputPage::SaveSettings() {
  CToolPageOf::SaveSettings();
  WriteProfileValue(kSection, kUserValue, m_userEdit->text());
  const QString password = m_passwordEdit->text();
  // Each call may wait on the service.
  if (m_storedPassword == password && !m_plainPassword) return true;
  const CSecretStore secrets;
  const ESecretOutcome outcome =
      password.isEmpty() ? secrets.Delete(kPasswordKey) : secrets.Write(kPasswordKey, password);
  m_secretServiceMissing = outcome == ESecretOutcome::kUnavailable;
  if (!m_secretServiceMissing) m_storedPassword = password;
  // The earlier version's password leaves the file once the service has the password, or
  // when the user emptied it; a new one that cannot be kept does not replace it there.
  if (m_plainPassword && (!m_secretServiceMissing || password.isEmpty())) {
    RemoveSettingsValue(kSection, kPasswordValue);
    m_plainPassword.reset();
  }
  UpdatePasswordNote();
  return true;
}

QWidget* CThroughputPage::InputControl(const std::string& name) {
  return name == "URL" ? m_urlCombo : CToolPageOf::InputControl(name);
}

void CThroughputPage::OnGo() {
  if (IsRunning()) return;
  OnClear();
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  QString typed = m_urlCombo->EditText();
  if (!m_lastShownUrl.isEmpty() && typed == m_lastShownUrl) typed = m_lastUrl;
  Input input{typed.toStdString(), m_userEdit->text().toStdString(),
              m_passwordEdit->text().toStdString()};
  if (!CheckInput(input, *settings)) return;
  // The URL as it runs, "http://" put in front where it had no scheme, is what the history
  // keeps and the combo shows, without a password written into it.
  m_lastUrl = QText(input.url);
  m_lastShownUrl = QText(UrlWithoutPassword(input.url));
  m_urlCombo->AddNewItemToHistory(m_lastShownUrl);
  m_urlCombo->ComboBox()->lineEdit()->deselect();
  Start(input, *settings, {});
}

void CThroughputPage::OnClear() { ClearOutputs(); }
