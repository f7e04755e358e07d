#include "gui/settings/ProfileStore.h"

#include <QSettings>
#include <QVariant>

#include <optional>

namespace {

struct CProfileRoot {
  QString organisation = QStringLiteral("Haldrick Software");
  QString application = QStringLiteral("Morvane");
};

CProfileRoot& Root() {
  static CProfileRoot root;
  return root;
}

// The stored value, or nothing when it is missing or the file is unreadable or corrupt.
std::optional<QVariant> ReadValue(QAnyStringView section, QAnyStringView name) {
  QSettings settings(Root().organisation, Root().application);
  if (settings.status() != QSettings::NoError) return std::nullopt;
  settings.beginGroup(section);
  QVariant value = settings.value(name);
  if (!value.isValid()) return std::nullopt;
  return value;
}

bool WriteValue(QAnyStringView section, QAnyStringView name, const QVariant& value) {
  QSettings settings(Root().organisation, Root().application);
  settings.beginGroup(section);
  settings.setValue(name, value);
  settings.endGroup();
  settings.sync();
  // A corrupt file reports FormatError yet is rewritten with what could be read, so only an
  // access error means the value was lost.
  return settings.status() != QSettings::AccessError;
}

}  // namespace

void SetProfileRoot(const QString& organisation, const QString& application) {
  Root() = {organisation, application};
}

bool ReadProfileValue(QAnyStringView section, QAnyStringView name, quint32& value) {
  const std::optional<QVariant> stored = ReadValue(section, name);
  if (!stored) return false;
  bool ok = false;
  qulonglong number = 0;
  switch (stored->typeId()) {
    case QMetaType::QString:  // as read from the file
      number = stored->toString().toULongLong(&ok, 10);
      break;
    case QMetaType::UInt:  // written by this process: the shared cache keeps the type
      number = stored->toUInt(&ok);
      break;
    default:
      break;
  }
  if (!ok || number > 0xFFFFFFFFu) return false;
  value = static_cast<quint32>(number);
  return true;
}

bool ReadProfileValue(QAnyStringView section, QAnyStringView name, QString& value) {
  const std::optional<QVariant> stored = ReadValue(section, name);
  if (!stored || stored->typeId() != QMetaType::QString) return false;
  value = stored->toString();
  return true;
}

bool ReadProfileValue(QAnyStringView section, QAnyStringView name, QByteArray& value) {
  const std::optional<QVariant> stored = ReadValue(section, name);
  if (!stored || stored->typeId() != QMetaType::QByteArray) return false;
  value = stored->toByteArray();
  return true;
}

bool WriteProfileValue(QAnyStringView section, QAnyStringView name, quint32 value) {
  return WriteValue(section, name, QVariant::fromValue(value));
}

bool WriteProfileValue(QAnyStringView section, QAnyStringView name, const QString& value) {
  return WriteValue(section, name, value);
}

bool WriteProfileValue(QAnyStringView section, QAnyStringView name, const QByteArray& value) {
  return WriteValue(section, name, value);
}
