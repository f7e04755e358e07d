#include "PondrelView.h"

#include <QEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

#include "TabTable.h"
#include "ToolIcons.h"
#include "ToolPage.h"
#include "ToolTabStrip.h"

CPondrelView::CPondrelView(const CToolTab* tabs, bool mibAvailable, QWidget* parent)
    : QWidget(parent),
      m_strip(new CToolTabStrip(this)),
      m_scroll(new QScrollArea(this)),
      m_stack(new QStackedWidget),
      m_pages(kToolTabCount, nullptr) {
  // A window smaller than a page (a small screen, a large scale factor) scrolls the page
  // instead of pushing the window past the screen's edge.
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from the strip straight into the page
  m_scroll->setWidget(m_stack);
  m_scroll->setAutoFillBackground(false);
  m_scroll->viewport()->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_strip);
  layout->addWidget(m_scroll, 1);
  m_strip->AddNavigationShortcuts(this);
  UpdatePaneMargins();

  for (int i = 0; i < kToolTabCount; ++i) {
    const CToolTab& tab = tabs[i];
    if (tab.needsMib && !mibAvailable) continue;
    if (!tab.create) continue;  // the tool is not built yet
    AddPage(i, ToolIcon(tab.templateId), tab.create(m_stack));
  }
  connect(m_strip, &CToolTabStrip::CurrentChanged, this, &CPondrelView::OnCurrentChanged);
}

CPondrelView::~CPondrelView() { ShutdownAllPages(); }

void CPondrelView::AddPage(int tabIndex, const QIcon& icon, CToolPage* page) {
  m_pages[tabIndex] = page;
  m_stack->addWidget(page);
  m_strip->AddTab(icon, page->Caption());
  m_tableIndexOfPosition.push_back(tabIndex);
}

void CPondrelView::OnCurrentChanged(int position) {
  if (position < 0) return;
  CToolPage* page = PageAt(m_tableIndexOfPosition.value(position, -1));
  if (!page) return;
  m_stack->setCurrentWidget(page);
  update();  // the pane's frame may leave a gap under the selected tab
  page->setFocus();
  Q_EMIT PageSelected(page->Caption());
}

void CPondrelView::SelectTab(int tabIndex) {
  const qsizetype position = m_tableIndexOfPosition.indexOf(tabIndex);
  if (position < 0) return;
  if (position == m_strip->CurrentIndex()) {
    OnCurrentChanged(m_strip->CurrentIndex());  // a menu command retitles as a click would
  } else {
    m_strip->SetCurrentIndex(static_cast<int>(position));
  }
}

int CPondrelView::PaneOverlap() const {
  QStyleOptionTab option;
  option.shape = QTabBar::RoundedNorth;
  return style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, &option, m_strip);
}

void CPondrelView::UpdatePaneMargins() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  m_scroll->setContentsMargins(frame, std::max(0, frame - PaneOverlap()), frame, frame);
}

void CPondrelView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) UpdatePaneMargins();
  QWidget::changeEvent(event);
}

void CPondrelView::paintEvent(QPaintEvent*) {
  // The pages' pane as a tab widget draws it: its top edge runs under the last row of tabs,
  // which the strip leaves see-through, so that the selected tab can join the pane.
  const QRect strip = m_strip->geometry();
  QStyleOptionTabWidgetFrame option;
  option.initFrom(this);
  option.shape = QTabBar::RoundedNorth;
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  option.rect = QRect(0, strip.bottom() + 1 - PaneOverlap(), width(), height());
  option.rect.setBottom(rect().bottom());
  option.tabBarSize = strip.size();
  option.tabBarRect = strip;
  option.selectedTabRect = m_strip->TabRect(m_strip->CurrentIndex()).translated(strip.topLeft());
  QStylePainter painter(this);
  painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

bool CPondrelView::HasTab(int tabIndex) const { return PageAt(tabIndex) != nullptr; }

int CPondrelView::CurrentTabIndex() const {
  return m_tableIndexOfPosition.value(m_strip->CurrentIndex(), -1);
}

CToolPage* CPondrelView::PageAt(int tabIndex) const {
  return tabIndex >= 0 && tabIndex < m_pages.size() ? m_pages[tabIndex] : nullptr;
}

CToolPage* CPondrelView::CurrentPage() const { return PageAt(CurrentTabIndex()); }

bool CPondrelView::GetCurrentResults(std::string& results) const {
  CToolPage* page = CurrentPage();
  return page != nullptr && page->GetResults(results);
}

bool CPondrelView::SaveAllPages() {
  for (CToolPage* page : std::as_const(m_pages)) {
    if (page) page->SaveSettings();
  }
  return true;
}

void CPondrelView::ShutdownAllPages() {
  for (CToolPage* page : std::as_const(m_pages)) {
    if (page) page->ShutdownRun();
  }
}
