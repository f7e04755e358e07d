#include "ResultList.h"

#include <QFontMetrics>
#include <QHeaderView>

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

void CResultList::AddRow(const std::vector<std::string>& cells) {
  if (static_cast<size_t>(topLevelItemCount()) >= kMaxListRows) delete takeTopLevelItem(0);
  auto* item = new QTreeWidgetItem(this);
  for (int i = 0; i < static_cast<int>(cells.size()) && i < columnCount(); ++i) {
    item->setText(i, QText(cells[static_cast<size_t>(i)]));
  }
  scrollToItem(item);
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
