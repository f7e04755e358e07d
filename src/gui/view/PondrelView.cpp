#include "PondrelView.h"

#include "TabTable.h"
#include "ToolIcons.h"
#include "ToolPage.h"

CPondrelView::CPondrelView(const CToolTab* tabs, bool mibAvailable, QWidget* parent)
    : QTabWidget(parent), m_pages(kToolTabCount, nullptr) {
  setUsesScrollButtons(false);  // every tab stays visible, the strip wraps as needed
  setDocumentMode(false);
  for (int i = 0; i < kToolTabCount; ++i) {
    const CToolTab& tab = tabs[i];
    if (tab.needsMib && !mibAvailable) continue;
    if (!tab.create) continue;  // the tool is not built yet
    CToolPage* page = tab.create(this);
    m_pages[i] = page;
    addTab(page, ToolIcon(tab.templateId), page->Caption());
    m_tableIndexOfPosition.push_back(i);
  }
  connect(this, &QTabWidget::currentChanged, this, &CPondrelView::OnCurrentChanged);
}

CPondrelView::~CPondrelView() { ShutdownAllPages(); }

void CPondrelView::OnCurrentChanged(int position) {
  if (position < 0) return;
  CToolPage* page = PageAt(m_tableIndexOfPosition.value(position, -1));
  if (!page) return;
  page->setFocus();
  Q_EMIT PageSelected(page->Caption());
}

void CPondrelView::SelectTab(int tabIndex) {
  const qsizetype position = m_tableIndexOfPosition.indexOf(tabIndex);
  if (position < 0) return;
  if (position == currentIndex()) {
    OnCurrentChanged(currentIndex());  // a menu command retitles as a click would
  } else {
    setCurrentIndex(static_cast<int>(position));
  }
}

bool CPondrelView::HasTab(int tabIndex) const { return PageAt(tabIndex) != nullptr; }

int CPondrelView::CurrentTabIndex() const {
  return m_tableIndexOfPosition.value(currentIndex(), -1);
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
