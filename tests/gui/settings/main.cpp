// Runs every settings test class against a private settings directory.

#include <QApplication>
#include <QTemporaryDir>

#include "SettingsFile.h"

int main(int argc, char** argv) {
  // Before anything makes a QSettings: Qt fixes the settings directory on first use.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  int failures = 0;
  failures += RunProfileStoreTests(argc, argv);
  failures += RunHistoryComboTests(argc, argv);
  failures += RunMessageDlgTests(argc, argv);
  failures += RunRegistryValFileTests(argc, argv);
  return failures == 0 ? 0 : 1;
}
