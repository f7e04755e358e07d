#include "ResultList.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

#include "MessageBox.h"
#include "ResultEdit.h"
#include "tools/RunListener.h"

CResultList::CResultList(const std::vector<CListColumn>& columns, QWidget* parent)
    : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  ApplyResultColors(this);
  setColumnCount(static_cast<int>(columns.size()));
  QStringList headings;
  for (const CListColumn& column : columns) headings << QText(column.heading);
  setHeaderLabels(headings);
  header()->setStretchLastSection(true);
  const QFontMetrics metrics(font());
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const CListColumn& column = columns[static_cast<size_t>(i)];
    const int valueWidth =
        column.widestValue.empty() ? 0 : metrics.horizontalAdvance(QText(column.widestValue)) + 12;
    setColumnWidth(i, std::max(metrics.horizontalAdvance(headings[i]) + column.margin, valueWidth));
  }
}

void CResultList::AddRows(std::vector<std::vector<std::string>> rows) {
  if (rows.empty()) return;
  const QScrollBar* bar = verticalScrollBar();
  const bool followsEnd = topLevelItemCount() == 0 || bar->value() >= bar->maximum();
  const size_t kept = static_cast<size_t>(topLevelItemCount());
  if (rows.size() > kMaxListRows) {
    // Rows of this batch that would go at once are never made.
    const size_t skipped = rows.size() - kMaxListRows;
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(skipped));
    m_rowsDropped += skipped;
  }
  if (kept + rows.size() > kMaxListRows) DropFirstRows(static_cast<int>(kept + rows.size() - kMaxListRows));
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  const int columns = columnCount();
  for (const std::vector<std::string>& cells : rows) {
    QStringList texts;
    texts.reserve(columns);
    for (int i = 0; i < static_cast<int>(cells.size()) && i < columns; ++i) {
      texts << QText(cells[static_cast<size_t>(i)]);
    }
    items << new QTreeWidgetItem(texts);
  }
  addTopLevelItems(items);
  if (followsEnd) scrollToBottom();
}

void CResultList::DropFirstRows(int count) {
  m_rowsDropped += static_cast<uint64_t>(count);
  // Taking rows off the top one by one moves every later row each time; many at once go
  // by taking all and putting back the rest, two changes of the model in all.
  if (count < 256) {
    for (int i = 0; i < count; ++i) delete takeTopLevelItem(0);
    return;
  }
  QList<QTreeWidgetItem*> all = invisibleRootItem()->takeChildren();
  for (int i = 0; i < count && i < all.size(); ++i) delete all[i];
  all.remove(0, std::min<qsizetype>(count, all.size()));
  addTopLevelItems(all);
}

void CResultList::ClearRows() {
  clear();
  m_rowsDropped = 0;
}

std::deque<std::vector<std::string>> CResultList::Rows() const {
  std::deque<std::vector<std::string>> rows;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = topLevelItem(i);
    std::vector<std::string>& row = rows.emplace_back();
    for (int column = 0; column < columnCount(); ++column) {
      row.push_back(item->text(column).toStdString());
    }
  }
  return rows;
}
