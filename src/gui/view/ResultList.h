#pragma once
// A page's result list: report-style rows on the result background, each column as wide as
// its heading plus a margin, the last column filling the rest.

#include <QTreeWidget>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct CListColumn {
  std::string heading;
  int margin;                    // pixels beyond the heading's width
  std::string widestValue = {};  // when given, the column is at least wide enough for it
};

// The widest dotted quad, for address columns.
inline const std::string kWidestAddress = "255.255.255.255";
// The widest IPv6 address in its compressed form, for columns that may show one.
inline const std::string kWidestIpv6Address = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";

class CResultList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CResultList(const std::vector<CListColumn>& columns, QWidget* parent = nullptr);

  // Adds rows at the end in one insertion; beyond kMaxListRows the oldest rows go. When the
  // list showed its end before, it shows its end again (one scroll for the lot); a user who
  // scrolled up to read stays where they are.
  void AddRows(std::vector<std::vector<std::string>> rows);
  void AddRow(const std::vector<std::string>& cells) { AddRows({cells}); }
  // Removes every row and forgets the rows dropped.
  void ClearRows();
  // Every row's cell texts.
  std::deque<std::vector<std::string>> Rows() const;
  // Rows added since the last ClearRows that the list no longer keeps.
  uint64_t RowsDropped() const { return m_rowsDropped; }

 private:
  void DropFirstRows(int count);

  uint64_t m_rowsDropped = 0;
};
