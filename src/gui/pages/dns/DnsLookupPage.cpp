#include "DnsLookupPage.h"

#include "pages/ToolTabs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "view/ResultEdit.h"

CToolPage* CreateDnsLookupPage(QWidget* parent) { return new CDnsLookupPage(parent); }

namespace {
// Offered when no server is configured and none was used before: root name servers.
const char* const kRootServers[] = {"198.41.0.4", "b.root-servers.net", "c.root-servers.net",
                                    "d.root-servers.net", "e.root-servers.net"};
}  // namespace

CDnsLookupPage::CDnsLookupPage(QWidget* parent)
    : CToolPageOf(DnsLookupTool(), parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_serverCombo(new COXHistoryCombo(this)),
      m_typeList(m_settings.Control<QComboBox>("SearchType")),
      m_hostLabel(MakeLabel(this, QText(UiText("5009.1064")), m_hostCombo)),
      m_serverLabel(MakeLabel(this, QText(UiText("5009.1076")), m_serverCombo)),
      m_resultEdit(new CResultEdit(this)),
      m_buttons(MakeRunButtons(this)),
      m_resolver(m_stop) {
  m_hostCombo->setObjectName(QStringLiteral("1029"));
  m_serverCombo->setObjectName(QStringLiteral("1097"));
  m_resultEdit->setObjectName(QStringLiteral("1012"));

  auto* inputs = FieldGrid({{m_hostLabel, m_hostCombo},
                            {m_settings.MakeLabel("SearchType", this), m_typeList},
                            {m_serverLabel, m_serverCombo},
                            {nullptr, m_settings.Control("Verbose")},
                            {nullptr, m_settings.Control("DNSSEC")}});
  LayOutToolPage(this, inputs, m_buttons, m_resultEdit);
  SetRunControls(
      m_buttons,
      QList<QWidget*>{m_hostCombo, m_typeList, m_serverCombo, m_settings.Control("Verbose"),
                      m_settings.Control("DNSSEC")},
      {.text = m_resultEdit}, [this] { OnGo(); }, [this] { OnClear(); });
  connect(m_typeList, &QComboBox::currentIndexChanged, this, &CDnsLookupPage::OnSearchTypeChanged);
  // The server field follows the search type again once a run has re-enabled the inputs.
  connect(this, &CToolPage::RunFinished, this,
          [this] { OnSearchTypeChanged(m_typeList->currentIndex()); });
  OnSearchTypeChanged(m_typeList->currentIndex());

  AttachHostHistory(*m_hostCombo, QStringLiteral("NSLookup-Domain"));
  AttachHostHistory(*m_serverCombo, QStringLiteral("NSLookup-Server"));
  if (m_serverCombo->Count() == 0) {
    QStringList servers;
    for (const std::string& server : m_resolver.Servers()) servers << QText(server);
    if (servers.isEmpty()) {
      for (const char* server : kRootServers) servers << QString::fromLatin1(server);
    }
    m_serverCombo->AddEntries(servers);
    m_serverCombo->ComboBox()->setCurrentIndex(0);
  }
  SetFixedPitchFont(m_resultEdit);
}

CDnsLookupPage::~CDnsLookupPage() { ShutdownRun(); }

void CDnsLookupPage::OnSearchTypeChanged(int row) {
  if (!IsRunning()) m_serverCombo->setEnabled(row > 0);
}

QWidget* CDnsLookupPage::InputControl(const std::string& name) {
  if (name == "SERVER") return m_serverCombo;
  return name == "HOST" ? m_hostCombo : CToolPageOf::InputControl(name);
}

CDnsLookupTool::Input CDnsLookupPage::ReportInput() const {
  return {m_hostCombo->EditText().toStdString(), m_serverCombo->EditText().toStdString()};
}

CDnsLookupTool::Settings CDnsLookupPage::ReportSettings() const {
  return CToolTypes<CDnsLookupTool>::SettingsFrom(m_settings.Values());
}

void CDnsLookupPage::OnGo() {
  if (IsRunning()) return;
  m_resultEdit->ClearResult();
  const std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  Input input{m_hostCombo->EditText().toStdString(), m_serverCombo->EditText().toStdString()};
  if (!CheckInput(input, *settings)) return;
  m_hostCombo->AddNewItemToHistory(QText(input.host));
  m_serverCombo->AddNewItemToHistory(QText(input.server));
  m_hostCombo->ComboBox()->lineEdit()->deselect();
  m_serverCombo->ComboBox()->lineEdit()->deselect();
  Start(input, *settings, {m_resolver});
}

void CDnsLookupPage::OnStop() {
  m_resolver.Cancel();
  CToolPage::OnStop();
}

void CDnsLookupPage::ShowRunFailure(const CResult& result) {
  if (!result.Text().empty()) QApplication::beep();
  CToolPageOf::ShowRunFailure(result);
}

void CDnsLookupPage::OnClear() { m_resultEdit->ClearResult(); }
