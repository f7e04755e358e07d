#include "ListViewText.h"

#include <QTreeWidget>

#include "core/TextHelpers.h"

namespace {
constexpr int kMaxHeaderText = 255;
}

std::string ListToText(const QTreeWidget& list) {
  std::vector<std::string> headers;
  const QTreeWidgetItem* header = list.headerItem();
  const int columns = list.columnCount();
  for (int c = 0; c < columns; ++c) {
    headers.push_back(header->text(c).left(kMaxHeaderText).toStdString());
  }
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < list.topLevelItemCount(); ++r) {
    const QTreeWidgetItem* item = list.topLevelItem(r);
    std::vector<std::string> cells;
    for (int c = 0; c < columns; ++c) cells.push_back(item->text(c).toStdString());
    rows.push_back(std::move(cells));
  }
  return ListToText(headers, rows);
}
