#pragma once
// Driving a page as a user would: find its controls by id, press go, wait for the run's end,
// and answer its message boxes.

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <QElapsedTimer>

#include <memory>
#include <vector>

#include "view/MessageBox.h"
#include "view/ToolPage.h"

struct CSeenMessage {
  QString text;
  QString title;
};

template <typename T>
T* Control(QWidget& page, const char* name) {
  T* control = page.findChild<T*>(QString::fromLatin1(name));
  if (!control) qFatal("no control %s", name);
  return control;
}

// Presses go and waits (up to `timeoutMs`) until the run has ended.
inline bool RunToEnd(CToolPage& page, int timeoutMs = 10000) {
  QSignalSpy finished(&page, &CToolPage::RunFinished);
  Control<QPushButton>(page, "go")->click();
  return page.IsRunning() && finished.wait(timeoutMs);
}

inline void ExpectIdle(QWidget& page) {
  QVERIFY(Control<QPushButton>(page, "go")->isEnabled());
  QVERIFY(!Control<QPushButton>(page, "stop")->isEnabled());
  QVERIFY(!Control<QPushButton>(page, "stop")->isChecked());
}

// Destroys a running page, as closing the window does, and returns how long that took in ms:
// every wait of the run must end at once, however long the server would keep it.
inline qint64 CloseWhileRunning(std::unique_ptr<CToolPage> page) {
  QTest::qWait(200);  // well into the wait
  if (!page->IsRunning()) qFatal("the run ended before the page was closed");
  QElapsedTimer closing;
  closing.start();
  page.reset();
  return closing.elapsed();
}

// The folder page pictures are asked for in (MORVANE_SCREENSHOT_DIR); empty when none is.
inline QString ScreenshotFolder() { return qEnvironmentVariable("MORVANE_SCREENSHOT_DIR"); }

// Shows `page` at `size` and writes its picture as NAME.png into the screenshot folder.
inline bool SaveScreenshot(QWidget& page, const QString& name, QSize size) {
  const QString folder = ScreenshotFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  page.resize(size);
  page.show();
  if (!QTest::qWaitForWindowExposed(&page)) return false;
  QTest::qWait(100);
  return page.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Writes a picture of `page` as NAME.png when pictures are asked for (MORVANE_SCREENSHOT_DIR).
inline void ScreenshotIfAsked(QWidget& page, const QString& name, QSize size = QSize(790, 440)) {
  if (!ScreenshotFolder().isEmpty()) QVERIFY(SaveScreenshot(page, name, size));
}

// Records every message box instead of showing it.
inline void CollectMessages(std::vector<CSeenMessage>& messages) {
  messages.clear();
  SetMessageBoxObserver([&messages](const QString& text, const QString& title, QMessageBox::Icon) {
    messages.push_back({text, title});
    return int(QMessageBox::Ok);
  });
}

// main() of a page test: settings in a folder of their own, then the test object.
#define MORVANE_PAGE_TEST_MAIN(TestClass)               \
  int main(int argc, char** argv) {                     \
    QTemporaryDir config;                               \
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); \
    QApplication app(argc, argv);                       \
    TestClass test;                                     \
    return QTest::qExec(&test, argc, argv);             \
  }
