#include "tools/RunListener.h"

#include <gtest/gtest.h>

namespace {

// An endless ping must not grow without bound: the latest rows are kept, and how many went.
TEST(RunListenerTest, RecordingKeepsTheLatestRowsOnly) {
  CRecordingListener listener;
  for (size_t i = 0; i < kMaxListRows + 5; ++i) listener.OnRow({std::to_string(i)});
  const CRunOutput& output = listener.Output();
  EXPECT_EQ(output.rows.size(), kMaxListRows);
  EXPECT_EQ(output.rowsDropped, 5u);
  EXPECT_EQ(output.rows.front(), std::vector<std::string>{"5"});
  EXPECT_EQ(output.rows.back(), std::vector<std::string>{std::to_string(kMaxListRows + 4)});
}

TEST(RunListenerTest, RecordingCountsTheSecondListsRowsLeftOut) {
  CRecordingListener listener;
  for (size_t i = 0; i < kMaxListRows + 3; ++i) listener.OnSecondListRow({std::to_string(i)});
  const CRunOutput& output = listener.Output();
  EXPECT_EQ(output.secondListRows.size(), kMaxListRows);
  EXPECT_EQ(output.secondListRowsDropped, 3u);
  EXPECT_EQ(output.rowsDropped, 0u);
  EXPECT_EQ(output.secondListRows.front(), std::vector<std::string>{"3"});
}

// The line a report ends with when its lists left rows out, after an empty line that ends
// the list; nothing when none were.
TEST(RunListenerTest, ReportsSayHowManyRowsTheirListsLeftOut) {
  struct CCase {
    const char* report;
    uint64_t dropped, secondDropped;
    bool printedAbove;
    const char* expected;
  };
  const CCase cases[] = {
      {"T\r\nrow\t\r\n", 0, 0, false, "T\r\nrow\t\r\n"},
      {"T\r\nrow\t\r\n", 7, 0, false,
       "T\r\nrow\t\r\n\r\n7 earlier rows are left out of this report: a list keeps the latest "
       "65536 rows.\r\n"},
      {"T\r\nrow\t\r\n", 7, 2, true,
       "T\r\nrow\t\r\n\r\n9 earlier rows are left out of this report and printed above it: a "
       "list keeps the latest 65536 rows.\r\n"},
      {"T\r\ntext", 0, 1, false,
       "T\r\ntext\r\n\r\n1 earlier rows are left out of this report: a list keeps the latest "
       "65536 rows.\r\n"},
  };
  for (const CCase& c : cases) {
    CRunOutput output;
    output.rowsDropped = c.dropped;
    output.secondListRowsDropped = c.secondDropped;
    std::string report = c.report;
    AppendLeftOutRows(report, output, c.printedAbove);
    EXPECT_EQ(report, c.expected) << c.dropped << " " << c.secondDropped;
  }
}

}  // namespace
