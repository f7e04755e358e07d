#include "gui/settings/ProfileStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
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

// What the last look at a settings file found; while its size and time stay, the answer holds.
struct CCheckedFile {
  qint64 size = -1;
  QDateTime modified;
  QString copy;
};

QMutex g_checkedMutex;
QHash<QString, CCheckedFile> g_checkedFiles;

// Qt parses a settings file once per process and reports a format error only to the QSettings
// object whose access hit it, so the bytes are parsed afresh from a private copy. A file that
// cannot be probed counts as clean: no copy, and no alarm.
bool ReadsCleanly(const QByteArray& contents) {
  const QTemporaryDir folder;
  if (!folder.isValid()) return true;
  const QString path = folder.filePath(QStringLiteral("probe.conf"));
  QFile probe(path);
  if (!probe.open(QIODevice::WriteOnly) || probe.write(contents) != contents.size()) return true;
  probe.close();
  QSettings settings(path, QSettings::IniFormat);
  settings.allKeys();  // sections are parsed on first access, and only then report their faults
  return settings.status() != QSettings::FormatError;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `contents` beside `path` under a name no file has yet; an identical earlier copy
// serves instead (`made` false). Empty when no copy could be written.
QString WriteDamagedCopy(const QString& path, const QByteArray& contents, bool* made = nullptr) {
  if (made != nullptr) *made = false;
  const QFileInfo file(path);
  const QDir folder = file.dir();
  const QString base = file.fileName() + QStringLiteral(".damaged");
  const QFileInfoList earlier =
      folder.entryInfoList({base + QLatin1Char('*')}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QFileInfo& copy : earlier) {
    if (copy.size() == contents.size() && ReadAll(copy.filePath()) == contents)
      return copy.absoluteFilePath();
  }
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int attempt = 0; attempt < 100; ++attempt) {
    QString name = base;
    if (attempt > 0) name += QLatin1Char('-') + stamp;
    if (attempt > 1) name += QLatin1Char('-') + QString::number(attempt);
    QFile copy(folder.filePath(name));
    // NewOnly: an earlier copy is never replaced, even one made by another process just now.
    if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      if (copy.write(contents) == contents.size() && copy.flush()) {
        if (made != nullptr) *made = true;
        return copy.fileName();
      }
      copy.remove();
      return {};
    }
    if (!copy.exists()) return {};  // not a name clash: the folder refuses new files
  }
  return {};
}

}  // namespace

QString KeepDamagedSettingsCopy(const QString& organisation, const QString& application) {
  const QString path = QSettings(organisation, application).fileName();
  const QFileInfo file(path);
  if (!file.isFile()) return {};
  const QMutexLocker lock(&g_checkedMutex);
  CCheckedFile& checked = g_checkedFiles[path];
  if (checked.size == file.size() && checked.modified == file.lastModified()) return checked.copy;
  const QByteArray contents = ReadAll(path);
  checked.size = file.size();
  checked.modified = file.lastModified();
  checked.copy = ReadsCleanly(contents) ? QString() : WriteDamagedCopy(path, contents);
  return checked.copy;
}

bool ChangeSettings(const QString& organisation, const QString& application,
                    const std::function<void(QSettings&)>& change) {
  KeepDamagedSettingsCopy(organisation, application);
  QSettings settings(organisation, application);
  change(settings);
  settings.sync();
  // The file as this write left it is Qt's clean rewrite: the next write need not read it
  // again to know it is sound.
  const QFileInfo written(settings.fileName());
  {
    const QMutexLocker lock(&g_checkedMutex);
    CCheckedFile& checked = g_checkedFiles[settings.fileName()];
    checked.size = written.size();
    checked.modified = written.lastModified();
    checked.copy.clear();
  }
  // A corrupt file reports FormatError yet is rewritten with what could be read, so only an
  // access error means the change was lost.
  return settings.status() != QSettings::AccessError;
}

QString KeepDamagedProfileCopy() {
  return KeepDamagedSettingsCopy(Root().organisation, Root().application);
}

QString KeepDamagedValueCopy(const QString& name, const QByteArray& contents, bool& made) {
  const QString path = QSettings(Root().organisation, Root().application).fileName();
  return WriteDamagedCopy(path + QLatin1Char('.') + name, contents, &made);
}

namespace {

bool WriteValue(QAnyStringView section, QAnyStringView name, const QVariant& value) {
  return ChangeSettings(Root().organisation, Root().application, [&](QSettings& settings) {
    settings.beginGroup(section);
    settings.setValue(name, value);
    settings.endGroup();
  });
}

}  // namespace

void SetProfileRoot(const QString& organisation, const QString& application) {
  Root() = {organisation, application};
}

bool ProfileValueExists(QAnyStringView section, QAnyStringView name) {
  return ReadValue(section, name).has_value();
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
