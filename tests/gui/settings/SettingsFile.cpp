#include "SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

QString SettingsFilePath(const QString& organisation, const QString& application) {
  return QStringLiteral("%1/%2/%3.conf")
      .arg(qEnvironmentVariable("XDG_CONFIG_HOME"), organisation, application);
}

QByteArray ReadSettingsFile() {
  QFile file(SettingsFilePath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteSettingsFile(const QByteArray& contents) {
  RemoveSettingsFile();
  const QString path = SettingsFilePath();
  QVERIFY(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(contents), contents.size());
  file.close();
  ReloadSettingsFromDisk();
}

void BlockSettingsFile() {
  RemoveSettingsFile();
  QVERIFY(QDir().mkpath(SettingsFilePath()));
}

void RemoveSettingsFile() {
  const QString path = SettingsFilePath();
  if (QFileInfo(path).isDir())
    QVERIFY(QDir(path).removeRecursively());
  else if (QFileInfo::exists(path))
    QVERIFY(QFile::remove(path));
}

void ReloadSettingsFromDisk() {
  // QSettings parses the file again when its size or modification time differs from what it
  // last saw; a time that steps backwards each call always differs.
  static int step = 0;
  QFile file(SettingsFilePath());
  if (!file.open(QIODevice::ReadWrite)) return;
  QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-100 - ++step),
                           QFileDevice::FileModificationTime));
}
