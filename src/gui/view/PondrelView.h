#pragma once
// The one view: a tab strip with one page per tool, in tab order.

#include <QTabWidget>
#include <QVector>

#include <string>

struct CToolTab;
class CToolPage;

class CPondrelView : public QTabWidget {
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

 private:
  void OnCurrentChanged(int position);

  QVector<int> m_tableIndexOfPosition;  // tab position -> table index
  QVector<CToolPage*> m_pages;          // table index -> page or null
};
