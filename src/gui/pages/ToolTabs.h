#pragma once
// The tab table: every row of the tool registry with the page factory of its built tools.

#include "view/TabTable.h"

// All twenty rows, in tab order.
const CToolTab* ToolTabs();

// The page factories of the built tools, one per TOOL row of tools/Tools.def, each defined
// beside its page.
#define TOOL(Name) CToolPage* Create##Name##Page(QWidget* parent);
#define PLANNED(templateId, commandId, needsMib)
#include "tools/Tools.def"
#undef TOOL
#undef PLANNED
