#pragma once
// The small pictures of the tools: tab icons, toolbar buttons and Window menu items.

#include <QIcon>

// The icon of the tool whose page template (caption string) is `templateId`; a null icon
// for an id that is no tool.
QIcon ToolIcon(unsigned templateId);
