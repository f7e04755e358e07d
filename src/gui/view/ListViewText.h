#pragma once
// A page's result list as report text (header line, then the rows; TAB after every cell).

#include <string>

class QTreeWidget;

std::string ListToText(const QTreeWidget& list);
