#include "DnsLookupPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "core/StringTable.h"
#include "settings/OXHistoryCombo.h"
#include "tools/dns/DnsLookup.h"
#include "view/MessageBox.h"
#include "view/ResultEdit.h"

namespace {
constexpr unsigned kHostUnresolved = 144;

// Offered when no server is configured and none was used before: root name servers.
const char* const kRootServers[] = {"198.41.0.4", "b.root-servers.net", "c.root-servers.net",
                                    "d.root-servers.net", "e.root-servers.net"};
}  // namespace

CDnsLookupPage::CDnsLookupPage(QWidget* parent)
    : CToolPage(kTemplateId, parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_typeList(new QComboBox(this)),
      m_serverCombo(new COXHistoryCombo(this)),
      m_verboseBox(new QCheckBox(PageText(kTemplateId, "1098"), this)),
      m_hostLabel(MakeLabel(this, PageText(kTemplateId, "1064"), m_hostCombo)),
      m_typeLabel(MakeLabel(this, PageText(kTemplateId, "1099"), m_typeList)),
      m_serverLabel(MakeLabel(this, PageText(kTemplateId, "1076"), m_serverCombo)),
      m_resultEdit(new CResultEdit(this)),
      m_buttons(MakeRunButtons(this)),
      m_settings(u"NSLookup", {{u"Verbose", m_verboseBox, 0}, {u"SearchType", m_typeList, 0}}) {
  m_hostCombo->setObjectName(QStringLiteral("1029"));
  m_typeList->setObjectName(QStringLiteral("1096"));
  m_serverCombo->setObjectName(QStringLiteral("1097"));
  m_verboseBox->setObjectName(QStringLiteral("1098"));
  m_resultEdit->setObjectName(QStringLiteral("1012"));
  for (int row = 0; row < kSearchTypeCount; ++row) {
    m_typeList->addItem(QString::fromLatin1(SearchType(row).text));
  }

  auto* inputs = FieldGrid({{m_hostLabel, m_hostCombo},
                            {m_typeLabel, m_typeList},
                            {m_serverLabel, m_serverCombo},
                            {nullptr, m_verboseBox}});
  LayOutToolPage(this, inputs, m_buttons, m_resultEdit);
  SetRunControls(
      m_buttons, {m_hostCombo, m_typeList, m_serverCombo, m_verboseBox}, [this] { OnGo(); },
      [this] { OnClear(); });
  connect(m_typeList, &QComboBox::currentIndexChanged, this, &CDnsLookupPage::OnSearchTypeChanged);
  // The server field follows the search type again once a run has re-enabled the inputs.
  connect(this, &CToolPage::RunFinished, this,
          [this] { OnSearchTypeChanged(m_typeList->currentIndex()); });

  m_settings.Load();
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

void CDnsLookupPage::OnGo() {
  if (IsRunning()) return;
  m_resultEdit->ClearResult();
  std::string host = m_hostCombo->EditText().toStdString();
  std::string server = m_serverCombo->EditText().toStdString();
  const int row = m_typeList->currentIndex();
  const unsigned message =
      CheckDnsLookupInput(host, row < 0 ? std::nullopt : std::optional(row), server);
  if (message != 0) {
    QApplication::beep();
    ShowAppMessage(this, message);
    switch (message) {
      case 104:
        m_typeList->setFocus();
        break;
      case 105:
      case 107:
        m_serverCombo->ComboBox()->setFocus();
        break;
      default:
        m_hostCombo->ComboBox()->setFocus();
    }
    return;
  }
  m_hostCombo->AddNewItemToHistory(QText(host));
  m_serverCombo->AddNewItemToHistory(QText(server));
  m_hostCombo->ComboBox()->lineEdit()->deselect();
  m_serverCombo->ComboBox()->lineEdit()->deselect();
  if (row == 0) {
    StartPlatformLookup(host);
  } else {
    StartDnsQuery(host, server, row, m_verboseBox->isChecked());
  }
}

void CDnsLookupPage::StartPlatformLookup(const std::string& host) {
  StartRun([this, host] {
    const std::optional<std::string> text = PlatformLookupText(host, m_stop);
    if (m_stop.IsStopped()) return;  // a stopped lookup shows nothing
    if (!text) {
      QApplication::beep();
      ShowPageMessage(FormatString(kHostUnresolved, {host}));
      return;
    }
    RunOnUi([this, &text] { m_resultEdit->SetResultText(*text); });
  });
}

void CDnsLookupPage::StartDnsQuery(const std::string& host, const std::string& server, int row,
                                   bool verbose) {
  StartRun([this, host, server, row, verbose] {
    std::string report = DnsQueryText(m_resolver, server, host, row, verbose);
    RunOnUi([this, &report] { m_resultEdit->SetResultText(std::move(report)); });
  });
}

void CDnsLookupPage::OnStop() {
  m_resolver.Cancel();
  CToolPage::OnStop();
}

void CDnsLookupPage::OnClear() { m_resultEdit->ClearResult(); }

bool CDnsLookupPage::GetResults(std::string& results) {
  const int row = m_typeList->currentIndex();
  results = FormatDnsLookupReport(
      {m_strCaption.toStdString(), m_hostLabel->text().toStdString(),
       m_hostCombo->EditText().toStdString(), m_typeLabel->text().toStdString(),
       m_typeList->currentText().toStdString(), row > 0, m_serverLabel->text().toStdString(),
       m_serverCombo->EditText().toStdString(), m_resultEdit->ResultText()});
  return true;
}

bool CDnsLookupPage::SaveSettings() {
  m_settings.Save();
  return true;
}
