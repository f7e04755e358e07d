#include "NetStatusPages.h"

#include "pages/ToolTabs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <string>
#include <utility>
#include <vector>

#include "view/ResultEdit.h"
#include "view/ResultList.h"

CToolPage* CreateNetStatsPage(QWidget* parent) { return new CNetStatsPage(parent); }
CToolPage* CreateConnectionsPage(QWidget* parent) { return new CConnectionsPage(parent); }
CToolPage* CreateRouteTablePage(QWidget* parent) { return new CRouteTablePage(parent); }

namespace {

// A result list whose columns are `headings`, each as wide as its heading and its margin, and
// at least as wide as its widest value when one is given.
CResultList* MakeList(const std::vector<std::string>& headings,
                      const std::vector<std::pair<int, std::string>>& margins,
                      const char* objectName, QWidget* parent) {
  std::vector<CListColumn> columns;
  for (size_t i = 0; i < headings.size(); ++i) {
    const auto& [margin, widest] = i < margins.size() ? margins[i] : std::pair<int, std::string>{};
    columns.push_back({headings[i], margin, widest});
  }
  auto* list = new CResultList(columns, parent);
  list->setObjectName(QString::fromLatin1(objectName));
  return list;
}

// A list under its caption, as one result area.
QWidget* CaptionedList(const char* captionKey, CResultList* list, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QText(UiText(captionKey)), box));
  layout->addWidget(list, 1);
  return box;
}

}  // namespace

CNetStatsPage::CNetStatsPage(QWidget* parent)
    : CNetStatusPageOf(NetStatsTool(), parent),
      m_resultEdit(new CResultEdit(this)),
      m_buttons(MakeRunButtons(this)) {
  m_resultEdit->setObjectName(QStringLiteral("1005"));
  SetFixedPitchFont(m_resultEdit);
  auto* inputs = new QVBoxLayout;
  inputs->addWidget(m_settings.Control("Check"));
  LayOutToolPage(this, inputs, m_buttons, m_resultEdit);
  SetRunControls(m_buttons, {.text = m_resultEdit});
}

CNetStatsPage::~CNetStatsPage() { ShutdownRun(); }

CConnectionsPage::CConnectionsPage(QWidget* parent)
    : CNetStatusPageOf(ConnectionsTool(), parent),
      m_list(MakeList(ConnectionsTool().columns, {{12, "TCPv6"}, {125, ""}, {50, ""}}, "1013", this)),
      m_buttons(MakeRunButtons(this)) {
  // "폴링": repeat every [mm:ss] seconds, clear between polls; beside it the protocols.
  auto* polling = new QGroupBox(QText(UiText("5019.poll")), this);
  auto* pollingGrid = new QGridLayout(polling);
  pollingGrid->addWidget(m_settings.Control("Retry"), 0, 0);
  pollingGrid->addWidget(m_settings.Control("RetryTime"), 0, 1);
  pollingGrid->addWidget(new QLabel(QText(UiText("5019.seconds")), polling), 0, 2);
  pollingGrid->addWidget(m_settings.Control("ClearPoll"), 1, 0, 1, 3);
  pollingGrid->addWidget(m_settings.Control("IPv6"), 2, 0, 1, 3);
  pollingGrid->setColumnStretch(3, 1);
  auto* protocols = m_settings.Control<CRadioGroup>("Proto");
  protocols->LayOutInRow();
  auto* inputs = new QHBoxLayout;
  inputs->addWidget(polling);
  inputs->addWidget(protocols);
  LayOutToolPage(this, inputs, m_buttons, CaptionedList("5019.list", m_list, this));
  SetRunControls(m_buttons, {.list = m_list});
}

CConnectionsPage::~CConnectionsPage() { ShutdownRun(); }

CRouteTablePage::CRouteTablePage(QWidget* parent)
    : CNetStatusPageOf(RouteTableTool(), parent),
      m_interfaceList(MakeList(RouteTableTool().secondListColumns, {{60, "00-00-00-00-00-00"}}, "1107",
                               this)),
      m_routeList(MakeList(RouteTableTool().columns,
                           {{12, kWidestAddress}, {50, ""}, {50, ""}, {50, "00-00-00-00-00-00"}},
                           "1013", this)),
      m_buttons(MakeRunButtons(this)) {
  auto* lists = new QWidget(this);
  auto* layout = new QVBoxLayout(lists);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(CaptionedList("5021.1108", m_interfaceList, lists), 1);
  layout->addWidget(CaptionedList("5021.1109", m_routeList, lists), 2);
  auto* inputs = new QVBoxLayout;
  inputs->addWidget(m_settings.Control("IPv6"));
  inputs->addWidget(m_settings.Control("AllTables"));
  LayOutToolPage(this, inputs, m_buttons, lists);
  SetRunControls(m_buttons, {.list = m_routeList, .secondList = m_interfaceList});
}

CRouteTablePage::~CRouteTablePage() { ShutdownRun(); }
