#pragma once
// A page's settings as its tool declares them: the page asks for each setting's control and
// label, and this object loads them from the tool's settings section, writes them back in
// SaveSettings, checks the number fields and hands the values to the run.

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

#include "tools/ToolDefinition.h"

class QLabel;
class QWidget;

class CPageSettings {
 public:
  // Creates every setting's control (a number field with its range, a check box, a toggle
  // button or a list) as a child of `page`, named by its control id, and loads the stored
  // values (or the defaults).
  CPageSettings(const CToolDescriptor& tool, QWidget* page);

  // The control of setting `name` (as the page lays it out); fatal when there is none.
  QWidget* Control(const char* name) const;
  template <class TControl>
  TControl* Control(const char* name) const {
    return static_cast<TControl*>(Control(name));
  }
  // A label for setting `name` with its declared text, its buddy the control.
  QLabel* MakeLabel(const char* name, QWidget* page) const;
  const CToolDescriptor& Tool() const { return m_tool; }
  // The controls in declaration order (the page disables them while it runs).
  QList<QWidget*> Controls() const;

  // The controls' values, in declaration order.
  CSettingValues Values() const;
  // Writes the controls' values.
  void Save() const;
  // False, after telling the user the allowed range, when one of the number fields holds
  // text that is not a number in its range; that field then has the focus.
  bool CheckInputs(QWidget* page) const;

 private:
  void Load() const;

  const CToolDescriptor& m_tool;
  std::vector<QWidget*> m_controls;  // parallel to m_tool.settings
};
