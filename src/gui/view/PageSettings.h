#pragma once
// A page's numeric and on/off settings: each bound to its control, read from the page's
// settings section when the page is made and written back by SaveSettings.

#include <QAnyStringView>
#include <QList>

#include <cstdint>

class QAbstractButton;
class QSpinBox;
class QWidget;

struct CPageSetting {
  const char16_t* name;  // value name in the section
  QWidget* control;      // a QSpinBox, a checkable button or a list (its row)
  uint32_t defaultValue;
};

class CPageSettings {
 public:
  CPageSettings(const char16_t* section, QList<CPageSetting> settings);

  // Puts the stored values (or the defaults) into the controls.
  void Load() const;
  // Writes the controls' values.
  void Save() const;
  // The control's current value.
  static uint32_t Value(const QWidget* control);
  // False, after telling the user the allowed range, when one of the number fields holds
  // text that is not a number in its range; that field then has the focus.
  bool CheckInputs(QWidget* page) const;

 private:
  const char16_t* m_section;
  QList<CPageSetting> m_settings;
};
