#pragma once
// A page's coloured read-outs in one row, each with its label, as the tool declares them.

#include <QWidget>

#include <string>
#include <vector>

#include "tools/ToolDefinition.h"

class CStatisticsDisplay;
class QLabel;

class CReadoutPanel : public QWidget {
  Q_OBJECT
 public:
  CReadoutPanel(const std::vector<CReadoutDeclaration>& readouts, QWidget* parent);

  // Read-out `name` shows `text` in `color`; an unknown name changes nothing.
  void Show(const std::string& name, const std::string& text, EReadoutColor color);
  // Every read-out back to its first text and colour.
  void Reset();
  // What the read-outs show, in declaration order.
  std::vector<CReadout> Shown() const;

 private:
  std::vector<CReadoutDeclaration> m_declared;
  std::vector<CStatisticsDisplay*> m_displays;
  std::vector<CReadout> m_shown;
};
