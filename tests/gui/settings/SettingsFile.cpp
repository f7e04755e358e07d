#include "SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

QString SettingsFilePath(const QString& organisation, const QString& application) {
  return QStringLiteral("%1/%2/%3.conf")
      .arg(qEnvironmentVariable("XDG_CONFIG_HOME"), organisation, application);
}

QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ReadSettingsFile() { return ReadFileBytes(SettingsFilePath()); }

QStringList DamagedCopies() {
  const QFileInfo file(SettingsFilePath());
  QStringList copies;
  for (const QFileInfo& copy : file.dir().entryInfoList({file.fileName() + u".damaged*"_s},
                                                        QDir::Files | QDir::Hidden, QDir::Name))
    copies << copy.absoluteFilePath();
  return copies;
}

void RemoveDamagedCopies() {
  for (const QString& copy : DamagedCopies()) QVERIFY(QFile::remove(copy));
}

QByteArray StrayQuoteSettings() {
  return "[General]\ncx=700\n\n[Ping]\nNumPings=4\n\"\n[HistoryCombo]\nPing=a.example|b.example\n"
         "\n[Whois]\nServer=whois.example\n"_ba;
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
