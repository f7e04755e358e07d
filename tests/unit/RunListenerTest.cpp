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

}  // namespace
