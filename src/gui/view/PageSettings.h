#pragma once
// A page's settings as its tool declares them: the page asks for each setting's control and
// label, and this object loads them from the tool's settings section, writes them back in
// SaveSettings, checks the number fields and hands the values to the run.

#include <QGroupBox>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/ToolDefinition.h"

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QWidget;

// The control of a kRadioGroup setting: a group box titled with the setting's label holding one
// exclusive radio button per declared value (each named by its control id), one above the
// other unless the page lays them out in a row.
class CRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  CRadioGroup(const CSettingDeclaration& declared, QWidget* parent);

  // The checked button's value; with none checked, the unlisted value kept (see
  // KeepUnlistedValues), else the default.
  uint32_t Value() const;
  // Checks the button of `value`; a value no button has checks the default's button.
  void SetValue(uint32_t value);
  // A value no button has, the one loaded already included, then checks no button and is kept
  // (Value returns it, so it is stored back unchanged) until a button is checked.
  void KeepUnlistedValues();

  // The buttons side by side, left to right.
  void LayOutInRow();
  // Puts `field` right beside the button of `value` (a field that belongs to that choice).
  void AddBeside(uint32_t value, QWidget* field);

 private:
  // The button of `value`; nullptr when there is none.
  QAbstractButton* Button(uint32_t value) const;

  QButtonGroup* m_buttons;
  QBoxLayout* m_rows;  // one row per button, so a field can follow it
  uint32_t m_default;
  bool m_keepUnlisted = false;
  std::optional<uint32_t> m_unlisted;
};

// The control of a kBitGroup setting: a group box titled with the setting's label holding a
// check box per declared set of bits, the first for all of them. Each box sets or clears its
// bits; checking the first sets every bit and checks and disables the others, unchecking it
// clears every bit and unchecks and enables them. Checking the others one by one does not
// check the first: only a value with every bit, when set, does.
class CBitGroup : public QGroupBox {
  Q_OBJECT
 public:
  CBitGroup(const CSettingDeclaration& declared, QWidget* parent);

  uint32_t Value() const { return m_value; }
  void SetValue(uint32_t value);

 private:
  void OnAllToggled(bool checked);

  QList<QAbstractButton*> m_boxes;  // parallel to the declaration's radios
  std::vector<uint32_t> m_bits;
  uint32_t m_value = 0;
};

class CPageSettings {
 public:
  // Creates every setting's control (a number field with its range, a check box, a toggle
  // button, a list, a CRadioGroup, a CBitGroup or a minutes:seconds field) as a child of `page`, named by its control id, and loads
  // the stored values (or the defaults).
  CPageSettings(const CToolDescriptor& tool, QWidget* page);

  // The control of setting `name` (as the page lays it out); fatal when there is none.
  QWidget* Control(const char* name) const;
  template <class TControl>
  TControl* Control(const char* name) const {
    return static_cast<TControl*>(Control(name));
  }
  // A label for setting `name` with its declared text, its buddy the control (a radio group
  // needs none: its title is the label).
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
