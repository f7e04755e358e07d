#pragma once
// The app_tests cases: the Qt-free system queries (SystemInfoTest.cpp) and the main frame
// with its document, export, splash and dialogs, and the start-up (MainFrameTest.cpp). main()
// runs them under LANG=C.

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

class CAppTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void versionWord_data();
  void versionWord();
  void addressOrder_data();
  void addressOrder();
  void lockLeds();
  void socketsRecord();

  void windowRectPersists();
  void storedRectFitsTheScreen_data();
  void storedRectFitsTheScreen();
  void longHistoryEntryKeepsTheWindowOnScreen();
  void fileMenuGetsOneSend();
  void tabSwitchRetitles();
  void copyPutsReportOnClipboard();
  void saveTwiceOverwritesSameFile();
  void saveFailureIsReported();
  void eachSendHasItsOwnAttachment();
  void closeWhileRunningEndsTheRun();
  void splashShowsOnceAndEatsFirstKey();
  void winsockDialogShowsRecord();
  void qtTranslationFollowsTheLocale_data();
  void qtTranslationFollowsTheLocale();
  void startUpSpeaksKoreanInTheCLocale();
  void startUpKeepsADamagedSettingsFile();
  void startUpShowsTheNetworkStatusTabsOnlyWithAReadableStack();

 private:
  QTemporaryDir m_home;
  QStringList m_unexpectedMessages;  // message boxes no test asked for
};
