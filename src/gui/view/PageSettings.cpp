#include "PageSettings.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QGridLayout>
#include <QSpinBox>
#include <QTimeEdit>

#include <algorithm>
#include <climits>

#include "MessageBox.h"
#include "PageLayout.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "settings/ProfileStore.h"

CRadioGroup::CRadioGroup(const CSettingDeclaration& declared, QWidget* parent)
    : QGroupBox(QText(UiText(declared.labelKey)), parent),
      m_buttons(new QButtonGroup(this)),
      m_rows(new QBoxLayout(QBoxLayout::TopToBottom, this)),
      m_default(declared.defaultValue) {
  for (const CSettingRadio& radio : declared.radios) {
    // The button's id in the group is its value.
    Q_ASSERT(radio.value <= static_cast<uint32_t>(INT_MAX));
    auto* button = new QRadioButton(QText(UiText(radio.labelKey)), this);
    button->setObjectName(QString::fromLatin1(radio.controlId));
    m_buttons->addButton(button, static_cast<int>(radio.value));
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    m_rows->addLayout(row);
  }
  m_rows->addStretch(1);
  connect(m_buttons, &QButtonGroup::idToggled, this, [this](int /*id*/, bool checked) {
    if (checked) m_unlisted.reset();
  });
}

uint32_t CRadioGroup::Value() const {
  const int checked = m_buttons->checkedId();
  if (checked >= 0) return static_cast<uint32_t>(checked);
  return m_unlisted.value_or(m_default);
}

QAbstractButton* CRadioGroup::Button(uint32_t value) const {
  return value <= static_cast<uint32_t>(INT_MAX) ? m_buttons->button(static_cast<int>(value))
                                                 : nullptr;
}

void CRadioGroup::SetValue(uint32_t value) {
  if (QAbstractButton* button = Button(value)) {
    button->setChecked(true);
    return;
  }
  if (m_keepUnlisted) {
    // An exclusive group keeps its checked button: lift that for the moment.
    m_buttons->setExclusive(false);
    if (QAbstractButton* checked = m_buttons->checkedButton()) checked->setChecked(false);
    m_buttons->setExclusive(true);
  } else if (QAbstractButton* fallback = Button(m_default)) {
    fallback->setChecked(true);
  }
  m_unlisted = value;  // after the check, which forgets it
}

void CRadioGroup::KeepUnlistedValues() {
  m_keepUnlisted = true;
  if (m_unlisted) SetValue(*m_unlisted);
}

void CRadioGroup::LayOutInRow() { m_rows->setDirection(QBoxLayout::LeftToRight); }

void CRadioGroup::AddBeside(uint32_t value, QWidget* field) {
  QAbstractButton* button = Button(value);
  if (!button) qFatal("radio group %s has no button for %u", qPrintable(objectName()), value);
  for (int i = 0; i < m_rows->count(); ++i) {
    auto* row = qobject_cast<QHBoxLayout*>(m_rows->itemAt(i)->layout());
    if (row && row->indexOf(button) >= 0) {
      field->setParent(this);
      row->addWidget(field);
      return;
    }
  }
}

CBitGroup::CBitGroup(const CSettingDeclaration& declared, QWidget* parent)
    : QGroupBox(QText(UiText(declared.labelKey)), parent) {
  auto* grid = new QGridLayout(this);
  constexpr int kColumns = 3;
  for (const CSettingRadio& box : declared.radios) {
    auto* button = new QCheckBox(QText(UiText(box.labelKey)), this);
    button->setObjectName(QString::fromLatin1(box.controlId));
    const auto index = static_cast<int>(m_boxes.size());
    grid->addWidget(button, index / kColumns, index % kColumns);
    m_boxes.push_back(button);
    m_bits.push_back(box.value);
    // clicked, not toggled: SetValue's own checks must not change the value.
    if (index == 0) {
      connect(button, &QAbstractButton::clicked, this, &CBitGroup::OnAllToggled);
    } else {
      connect(button, &QAbstractButton::clicked, this, [this, bits = box.value](bool checked) {
        m_value = checked ? (m_value | bits) : (m_value & ~bits);
      });
    }
  }
  SetValue(declared.defaultValue);
}

void CBitGroup::OnAllToggled(bool checked) {
  if (m_boxes.empty()) return;
  m_value = checked ? (m_value | m_bits[0]) : (m_value & ~m_bits[0]);
  for (qsizetype i = 1; i < m_boxes.size(); ++i) {
    m_boxes[i]->setChecked(checked);
    m_boxes[i]->setEnabled(!checked);
  }
}

void CBitGroup::SetValue(uint32_t value) {
  m_value = value;
  if (m_boxes.empty()) return;
  const bool all = (value & m_bits[0]) == m_bits[0];
  m_boxes[0]->setChecked(all);
  for (qsizetype i = 1; i < m_boxes.size(); ++i) {
    const uint32_t bits = m_bits[static_cast<size_t>(i)];
    m_boxes[i]->setChecked(all || (value & bits) == bits);
    m_boxes[i]->setEnabled(!all);
  }
}

namespace {

// Seconds up to 59:59, the most a minutes:seconds field shows.
constexpr uint32_t kMaxMinutesSeconds = 59 * 60 + 59;

QWidget* MakeControl(const CSettingDeclaration& declared, QWidget* page) {
  QWidget* control = nullptr;
  switch (declared.control) {
    case ESettingControl::kNumberField:
      control = MakeNumberField(page, static_cast<int>(declared.minimum),
                                static_cast<int>(std::min<uint32_t>(declared.maximum, INT32_MAX)));
      break;
    case ESettingControl::kCheckBox:
      control = new QCheckBox(QText(UiText(declared.labelKey)), page);
      break;
    case ESettingControl::kToggleButton: {
      auto* button = new QPushButton(QText(UiText(declared.labelKey)), page);
      button->setCheckable(true);
      control = button;
      break;
    }
    case ESettingControl::kList: {
      auto* list = new QComboBox(page);
      if (declared.choices != nullptr) {
        for (const std::string& choice : declared.choices()) list->addItem(QText(choice));
      }
      control = list;
      break;
    }
    case ESettingControl::kRadioGroup:
      control = new CRadioGroup(declared, page);
      break;
    case ESettingControl::kBitGroup:
      control = new CBitGroup(declared, page);
      break;
    case ESettingControl::kMinutesSeconds: {
      auto* field = new QTimeEdit(page);
      field->setDisplayFormat(QStringLiteral("mm:ss"));
      field->setTimeRange(QTime(0, 0, 0), QTime(0, 59, 59));
      control = field;
      break;
    }
    case ESettingControl::kNone:
      return nullptr;  // the command line's alone: the page runs with the default
  }
  control->setObjectName(QString::fromLatin1(declared.controlId));
  return control;
}

void SetValue(QWidget* control, uint32_t value) {
  if (auto* group = qobject_cast<CRadioGroup*>(control)) {
    group->SetValue(value);
  } else if (auto* bits = qobject_cast<CBitGroup*>(control)) {
    bits->SetValue(value);
  } else if (auto* time = qobject_cast<QTimeEdit*>(control)) {
    const auto seconds = static_cast<int>(std::min(value, kMaxMinutesSeconds));
    time->setTime(QTime(0, seconds / 60, seconds % 60));
  } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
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

uint32_t ValueOf(const QWidget* control) {
  if (const auto* group = qobject_cast<const CRadioGroup*>(control)) return group->Value();
  if (const auto* bits = qobject_cast<const CBitGroup*>(control)) return bits->Value();
  if (const auto* time = qobject_cast<const QTimeEdit*>(control)) {
    return static_cast<uint32_t>(time->time().minute() * 60 + time->time().second());
  }
  if (const auto* spin = qobject_cast<const QSpinBox*>(control)) {
    return static_cast<uint32_t>(spin->value());
  }
  if (const auto* box = qobject_cast<const QAbstractButton*>(control)) {
    return box->isChecked() ? 1u : 0u;
  }
  if (const auto* list = qobject_cast<const QComboBox*>(control)) {
    // No row selected reads as a row the list does not have, which the check refuses.
    return list->currentIndex() < 0 ? UINT32_MAX : static_cast<uint32_t>(list->currentIndex());
  }
  return 0;
}

}  // namespace

CPageSettings::CPageSettings(const CToolDescriptor& tool, QWidget* page) : m_tool(tool) {
  for (const CSettingDeclaration& declared : m_tool.settings)
    m_controls.push_back(MakeControl(declared, page));
  Load();
}

QWidget* CPageSettings::Control(const char* name) const {
  for (size_t i = 0; i < m_controls.size(); ++i) {
    if (std::string_view(m_tool.settings[i].name) == name && m_controls[i]) return m_controls[i];
  }
  qFatal("no control for setting %s", name);
}

QLabel* CPageSettings::MakeLabel(const char* name, QWidget* page) const {
  const CSettingDeclaration* declared = m_tool.Setting(name);
  return ::MakeLabel(page, QText(declared ? UiText(declared->labelKey) : std::string()),
                     Control(name));
}

QList<QWidget*> CPageSettings::Controls() const {
  QList<QWidget*> controls;
  for (QWidget* control : m_controls) {
    if (control) controls.push_back(control);
  }
  return controls;
}

CSettingValues CPageSettings::Values() const {
  CSettingValues values;
  for (size_t i = 0; i < m_controls.size(); ++i) {
    values.push_back(m_controls[i] ? ValueOf(m_controls[i]) : m_tool.settings[i].defaultValue);
  }
  return values;
}

void CPageSettings::Load() const {
  const QString section = QString::fromLatin1(m_tool.identity.section);
  for (size_t i = 0; i < m_controls.size(); ++i) {
    if (!m_controls[i]) continue;
    const CSettingDeclaration& declared = m_tool.settings[i];
    quint32 value = declared.defaultValue;
    ReadProfileValue(section, QString::fromLatin1(declared.name), value);
    SetValue(m_controls[i], value);
  }
}

void CPageSettings::Save() const {
  const QString section = QString::fromLatin1(m_tool.identity.section);
  for (size_t i = 0; i < m_controls.size(); ++i) {
    if (!m_controls[i]) continue;
    WriteProfileValue(section, QString::fromLatin1(m_tool.settings[i].name),
                      ValueOf(m_controls[i]));
  }
}

bool CPageSettings::CheckInputs(QWidget* page) const {
  for (QWidget* control : m_controls) {
    auto* spin = qobject_cast<QSpinBox*>(control);
    if (!spin || spin->hasAcceptableInput()) continue;
    ShowMessageBox(page,
                   QText(FormatString(ids::kNumberRange, {std::to_string(spin->minimum()),
                                                          std::to_string(spin->maximum())})),
                   QText(LoadString(ids::kAppTitle)));
    spin->setFocus();
    spin->selectAll();
    return false;
  }
  return true;
}
