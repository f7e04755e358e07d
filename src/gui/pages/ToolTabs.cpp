#include "ToolTabs.h"

#include "dns/DnsLookupPage.h"
#include "icmp/PingPage.h"
#include "icmp/PingScanPage.h"
#include "icmp/TraceRoutePage.h"
#include "textservice/FingerPage.h"
#include "textservice/WhoisPage.h"

namespace {
template <typename Page>
CToolPage* Create(QWidget* parent) {
  return new Page(parent);
}
}  // namespace

const CToolTab* ToolTabs() {
  static const CToolTab tabs[kToolTabCount] = {
      {0, 5001, 32783, false, Create<CPingPage>},
      {1, 5002, 32784, false, Create<CTraceRoutePage>},
      {2, 5009, 32789, false, Create<CDnsLookupPage>},
      {3, 5003, 32785, false, Create<CFingerPage>},
      {4, 5004, 32786, false, Create<CWhoisPage>},
      {5, 5006, 32787, false, {}},
      {6, 5017, 32796, false, {}},
      {7, 190, 32797, false, {}},
      {8, 5008, 32788, false, {}},
      {9, 5015, 32806, false, {}},
      {10, 5016, 32790, false, Create<CPingScanPage>},
      {11, 5011, 32791, false, {}},
      {12, 5012, 32792, false, {}},
      {13, 5013, 32793, false, {}},
      {14, 5014, 32807, false, {}},
      {15, 5018, 32798, false, {}},
      {16, 5022, 32810, false, {}},
      {17, 5019, 32799, true, {}},
      {18, 5020, 32800, true, {}},
      {19, 5021, 32809, true, {}},
  };
  return tabs;
}
