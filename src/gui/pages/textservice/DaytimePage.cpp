#include "DaytimePage.h"

#include "pages/ToolTabs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/ProfileStore.h"
#include "tools/textservice/SimpleServices.h"
#include "view/ReadoutPanel.h"
#include "view/StatisticsDisplay.h"

CToolPage* CreateDaytimePage(QWidget* parent) { return new CDaytimePage(parent); }

namespace {
const QString kSection = QStringLiteral("Daytime");
const QString kSocketTypeValue = QStringLiteral("SocketType");
}  // namespace

CDaytimePage::CDaytimePage(QWidget* parent)
    : CToolPageOf(DaytimeTool(), parent),
      m_hostCombo(new COXHistoryCombo(this)),
      m_hostLabel(MakeLabel(this, QText(UiText("5017.1066")), m_hostCombo)),
      m_udpButton(new QRadioButton(QText(UiText("5017.1008")), this)),
      m_tcpButton(new QRadioButton(QText(UiText("5017.1009")), this)),
      m_display(new CReadoutPanel(CDaytimeTool::Readouts(), this)),
      m_buttons(MakeRunButtons(this)) {
  m_hostCombo->setObjectName(QStringLiteral("1029"));
  m_udpButton->setObjectName(QStringLiteral("1008"));
  m_tcpButton->setObjectName(QStringLiteral("1009"));

  quint32 socketType = kSocketTypeTcp;
  ReadProfileValue(kSection, kSocketTypeValue, socketType);
  (socketType == kSocketTypeUdp ? m_udpButton : m_tcpButton)->setChecked(true);

  auto* protocol = new QGroupBox(QText(UiText("5017.group")), this);
  auto* radios = new QHBoxLayout(protocol);
  radios->addWidget(m_udpButton);
  radios->addWidget(m_tcpButton);
  radios->addStretch();

  // The display stands alone: large, without the label a read-out has elsewhere.
  for (QLabel* label : m_display->findChildren<QLabel*>()) {
    if (qobject_cast<CStatisticsDisplay*>(label) == nullptr) label->hide();
  }
  if (auto* display = m_display->findChild<CStatisticsDisplay*>(QStringLiteral("1033"))) {
    QFont font = display->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setBold(true);
    display->setFont(font);
    display->setAlignment(Qt::AlignCenter);
    display->setMinimumHeight(display->fontMetrics().height() * 2);
  }

  QGridLayout* inputs = FieldGrid({{m_hostLabel, m_hostCombo}});
  inputs->addWidget(protocol, 1, 0, 1, 2);
  // The display keeps its height at the top of the result area.
  auto* result = new QWidget(this);
  auto* resultLayout = new QVBoxLayout(result);
  resultLayout->setContentsMargins(0, 0, 0, 0);
  resultLayout->addWidget(m_display);
  resultLayout->addStretch(1);
  LayOutToolPage(this, inputs, m_buttons, result);
  SetRunControls(
      m_buttons, {m_hostCombo, m_udpButton, m_tcpButton}, {.readouts = m_display},
      [this] { OnGo(); }, [this] { OnClear(); });

  AttachHostHistory(*m_hostCombo, QStringLiteral("Daytime"));
  if (m_hostCombo->Count() == 0) {
    QStringList servers;
    for (const std::string_view server : kBuiltInDaytimeServers) {
      servers << QString::fromLatin1(server.data(), static_cast<qsizetype>(server.size()));
    }
    m_hostCombo->AddEntries(servers);
    // None selected: the user picks one.
    m_hostCombo->ComboBox()->setCurrentIndex(-1);
    m_hostCombo->SetEditText(QString());
  }
}

CDaytimePage::~CDaytimePage() { ShutdownRun(); }

uint32_t CDaytimePage::SocketType() const {
  return m_udpButton->isChecked() ? kSocketTypeUdp : kSocketTypeTcp;
}

bool CDaytimePage::SaveSettings() {
  WriteProfileValue(kSection, kSocketTypeValue, quint32{SocketType()});
  return CToolPageOf::SaveSettings();
}

QWidget* CDaytimePage::InputControl(const std::string& /*name*/) { return m_hostCombo; }

void CDaytimePage::OnGo() {
  if (IsRunning()) return;
  ClearOutputs();
  std::optional<Settings> settings = TakeSettings();
  if (!settings) return;
  settings->socketType = SocketType();
  const QString typed = m_hostCombo->EditText();
  Input input{typed.toStdString()};
  if (!CheckInput(input, *settings)) return;
  m_hostCombo->AddNewItemToHistory(typed);
  Start(input, *settings, {});
}

void CDaytimePage::OnClear() { ClearOutputs(); }
