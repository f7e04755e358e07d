#pragma once
// The tab table with the pages that exist.

#include "view/TabTable.h"

// All twenty rows, in tab order.
const CToolTab* ToolTabs();
