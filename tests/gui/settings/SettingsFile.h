#pragma once
// The settings file the tests read and corrupt behind the store's back. main() points
// XDG_CONFIG_HOME at a temporary directory, so this is never the user's file.

#include <QByteArray>
#include <QString>
#include <QStringList>

// $XDG_CONFIG_HOME/<organisation>/<application>.conf
QString SettingsFilePath(const QString& organisation = QStringLiteral("Haldrick Software"),
                         const QString& application = QStringLiteral("Morvane"));

QByteArray ReadSettingsFile();
// Replaces the file (or the directory standing in its place) with `contents`.
void WriteSettingsFile(const QByteArray& contents);
// Puts a directory where the file belongs, so it can be neither read nor written (even by
// root, who ignores file permissions).
void BlockSettingsFile();
void RemoveSettingsFile();
// Makes the next QSettings parse the file again instead of using the values this process
// wrote, which Qt keeps with their original types.
void ReloadSettingsFromDisk();

// The copies kept of damaged settings files beside the file, oldest name first, and their removal.
QStringList DamagedCopies();
void RemoveDamagedCopies();
QByteArray ReadFileBytes(const QString& path);
// A file Qt's reader cuts short without a format error on opening: the stray quote swallows
// every later line, two sections with their values among them.
QByteArray StrayQuoteSettings();

// One test class per file, run by main().
int RunProfileStoreTests(int argc, char** argv);
int RunHistoryComboTests(int argc, char** argv);
int RunMessageDlgTests(int argc, char** argv);
int RunRegistryValFileTests(int argc, char** argv);
