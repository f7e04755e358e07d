#include "PageSettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

#include "MessageBox.h"
#include "core/StringTable.h"
#include "settings/ProfileStore.h"

namespace {
constexpr unsigned kRangeMessage = 61713;  // "%1에서 %2 사이의 정수를 입력하십시오."

void SetValue(QWidget* control, uint32_t value) {
  if (auto* spin = qobject_cast<QSpinBox*>(control)) {
    // Out-of-range stored values are clamped by the spin box.
    spin->setValue(value > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(value));
  } else if (auto* box = qobject_cast<QAbstractButton*>(control)) {
    box->setChecked(value != 0);
  } else if (auto* list = qobject_cast<QComboBox*>(control)) {
    // A stored row the list does not have selects the first.
    list->setCurrentIndex(value < static_cast<uint32_t>(list->count()) ? static_cast<int>(value)
                                                                       : 0);
  }
}
}  // namespace

CPageSettings::CPageSettings(const char16_t* section, QList<CPageSetting> settings)
    : m_section(section), m_settings(std::move(settings)) {}

uint32_t CPageSettings::Value(const QWidget* control) {
  if (const auto* spin = qobject_cast<const QSpinBox*>(control)) {
    return static_cast<uint32_t>(spin->value());
  }
  if (const auto* box = qobject_cast<const QAbstractButton*>(control)) {
    return box->isChecked() ? 1u : 0u;
  }
  if (const auto* list = qobject_cast<const QComboBox*>(control)) {
    return static_cast<uint32_t>(std::max(0, list->currentIndex()));
  }
  return 0;
}

void CPageSettings::Load() const {
  for (const CPageSetting& setting : m_settings) {
    quint32 value = setting.defaultValue;
    ReadProfileValue(QStringView(m_section), QStringView(setting.name), value);
    SetValue(setting.control, value);
  }
}

void CPageSettings::Save() const {
  for (const CPageSetting& setting : m_settings) {
    WriteProfileValue(QStringView(m_section), QStringView(setting.name), Value(setting.control));
  }
}

bool CPageSettings::CheckInputs(QWidget* page) const {
  for (const CPageSetting& setting : m_settings) {
    auto* spin = qobject_cast<QSpinBox*>(setting.control);
    if (!spin || spin->hasAcceptableInput()) continue;
    ShowMessageBox(page,
                   QText(FormatString(kRangeMessage, {std::to_string(spin->minimum()),
                                                      std::to_string(spin->maximum())})),
                   QText(LoadString(kApplicationTitle)));
    spin->setFocus();
    spin->selectAll();
    return false;
  }
  return true;
}
