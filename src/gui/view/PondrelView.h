#pragma once
// The one view: a tab strip with one page per tool, in tab order, above the current page.

#include <QVector>
#include <QWidget>

#include <string>

struct CToolTab;
class CToolPage;
class CToolTabStrip;
class QIcon;
class QScrollArea;
class QStackedWidget;

class CPondrelView : public QWidget {
  Q_OBJECT
 public:
  // Builds a page for every row of `tabs` (kToolTabCount rows, tab order) that has one; the
  // rows that need the network status agent only when `mibAvailable`.
  CPondrelView(const CToolTab* tabs, bool mibAvailable, QWidget* parent = nullptr);
  ~CPondrelView() override;

  // Selects the tab with table index `tabIndex`; an index with no tab changes nothing.
  void SelectTab(int tabIndex);
  // True when the tool of table index `tabIndex` has a tab.
  bool HasTab(int tabIndex) const;
  // Table index of the current tab, -1 when none.
  int CurrentTabIndex() const;
  CToolPage* CurrentPage() const;
  CToolPage* PageAt(int tabIndex) const;

  // The selected page's report.
  bool GetCurrentResults(std::string& results) const;
  // Every page's SaveSettings, in tab order.
  bool SaveAllPages();
  // Stops every run and waits for its worker.
  void ShutdownAllPages();

 Q_SIGNALS:
  // A page became current; the document takes its caption as title.
  void PageSelected(const QString& caption);

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void AddPage(int tabIndex, const QIcon& icon, CToolPage* page);
  void OnCurrentChanged(int position);
  // Room for the pane's frame around the pages.
  void UpdatePaneMargins();
  int PaneOverlap() const;

  CToolTabStrip* m_strip;
  QScrollArea* m_scroll;  // holds m_stack
  QStackedWidget* m_stack;              // the pages, by tab position
  QVector<int> m_tableIndexOfPosition;  // tab position -> table index
  QVector<CToolPage*> m_pages;          // table index -> page or null
};
