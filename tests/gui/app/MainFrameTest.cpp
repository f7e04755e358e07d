#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "AppTests.h"
#include "app/MainFrame.h"
#include "app/PondrelApp.h"
#include "app/PondrelDoc.h"
#include "app/SplashWnd.h"
#include "app/SystemInfo.h"
#include "app/WinsockInfoDlg.h"
#include "core/StringTable.h"
#include "pages/ToolTabs.h"
#include "settings/MessageDlg.h"
#include "settings/OXHistoryCombo.h"
#include "settings/ProfileStore.h"
#include "tools/ToolRegistry.h"
#include "view/MessageBox.h"
#include "view/PondrelView.h"
#include "view/ToolPage.h"

namespace {
constexpr int kFingerTab = 3;
constexpr int kWhoisTab = 4;
constexpr unsigned kFileSave = 57603;
constexpr unsigned kEditCopy = 57634;

CSocketsInfo Sockets() {
  CSocketsInfo sockets;
  StartupSockets(sockets);
  return sockets;
}

QString Caption(int tabIndex) { return QText(LoadString(ToolTabs()[tabIndex].templateId)); }

std::string CurrentReport(const CMainFrame& frame) {
  std::string report;
  frame.View()->GetCurrentResults(report);
  return report;
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the next modal file dialog with `answer` as soon as it is up.
void AnswerFileDialog(QObject* context, std::function<void(QFileDialog*)> answer) {
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, context, [poll, answer = std::move(answer)] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    answer(dialog);
  });
  poll->start(10);
}

void PressSave(CMainFrame& frame) { QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier); }

QString SettingsPath() {
  return QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane")).fileName();
}

QStringList DamagedCopies() {
  const QFileInfo settings(SettingsPath());
  QStringList copies;
  for (const QFileInfo& copy : settings.dir().entryInfoList(
           {settings.fileName() + QStringLiteral(".damaged*")}, QDir::Files, QDir::Name))
    copies << copy.absoluteFilePath();
  return copies;
}

QRect FreeScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

constexpr QFileDevice::Permissions kGroupOrOther =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Runs the application's start-up as main() does, then closes the splash it shows.
void StartUp(CPondrelApp& app) {
  QVERIFY(app.InitInstance());
  QVERIFY(app.MainFrame());
  if (CSplashWnd::IsShowing()) QTest::keyClick(app.MainFrame(), Qt::Key_Escape);
  QVERIFY(!CSplashWnd::IsShowing());
  CSplashWnd::EnableSplashScreen(false);
}
}  // namespace

void CAppTest::initTestCase() {
  // Settings and send folders of our own, even outside the isolated runner; nothing has read
  // the settings yet.
  qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toLocal8Bit());
}

void CAppTest::init() {
  QApplication::clipboard()->clear();
  m_unexpectedMessages.clear();
  SetMessageBoxObserver([this](const QString& text, const QString&, QMessageBox::Icon) {
    m_unexpectedMessages << text;
    return int(QMessageBox::Ok);
  });
}

void CAppTest::cleanup() {
  QVERIFY2(m_unexpectedMessages.isEmpty(), qPrintable(m_unexpectedMessages.join(u'\n')));
}

void CAppTest::windowRectPersists() {
  const QRect normal(40, 50, 700, 500);
  QRect outer;
  {
    CMainFrame frame(Sockets(), false);
    frame.show();
    frame.setGeometry(normal);
    QTRY_COMPARE(frame.geometry(), normal);
    outer = frame.frameGeometry();
    frame.close();
  }
  // Stored as the outer rectangle, the window frame included.
  for (const auto& [name, expected] : {std::pair{"cx", outer.width()},
                                       {"cy", outer.height()},
                                       {"x", outer.left()},
                                       {"y", outer.top()}}) {
    quint32 stored = 0;
    QVERIFY(ReadProfileValue(QStringLiteral("General"), QString::fromLatin1(name), stored));
    QCOMPARE(static_cast<int>(stored), expected);
  }
  {
    CMainFrame frame(Sockets(), false);
    frame.show();
    QTRY_COMPARE(frame.geometry(), normal);
    frame.showMaximized();
    QTRY_VERIFY(frame.isMaximized() && frame.geometry() != normal);
    frame.close();
  }
  CMainFrame frame(Sockets(), false);
  frame.show();
  QTRY_COMPARE(frame.geometry(), normal);  // the maximised close left the normal rectangle
}

void CAppTest::storedRectFitsTheScreen_data() {
  QTest::addColumn<quint32>("cx");
  QTest::addColumn<quint32>("cy");
  QTest::addColumn<quint32>("x");
  QTest::addColumn<quint32>("y");
  QTest::addColumn<QRect>("expected");  // the outer rectangle shown
  const QRect area = FreeScreenArea();
  QVERIFY(area.width() >= 700 && area.height() >= 500);
  const auto word = [](qint64 value) { return static_cast<quint32>(static_cast<qint32>(value)); };
  const QRect fallback(area.topLeft(), QSize(800, 600).boundedTo(area.size()));
  QTest::newRow("normal") << 700u << 500u << word(area.left() + 40) << word(area.top() + 50)
                          << QRect(area.left() + 40, area.top() + 50, 700, 500);
  QTest::newRow("near 2^31") << 0x7FFFFFFFu << 0x7FFFFFFFu << 0x7FFFFFF0u << 0x7FFFFFF0u << area;
  QTest::newRow("words read as negative sizes")
      << word(-256) << word(-1) << word(area.left()) << word(area.top()) << fallback;
  QTest::newRow("zero") << 0u << 0u << word(area.left()) << word(area.top()) << fallback;
  QTest::newRow("larger than the screen")
      << 100000u << 100000u << word(area.left()) << word(area.top()) << area;
  QTest::newRow("far left and above")
      << 700u << 500u << word(-5000) << word(-5000) << QRect(area.topLeft(), QSize(700, 500));
  QTest::newRow("hanging past the bottom right")
      << 700u << 500u << word(area.right() - 100) << word(area.bottom() - 100)
      << QRect(area.right() + 1 - 700, area.bottom() + 1 - 500, 700, 500);
}

void CAppTest::storedRectFitsTheScreen() {
  QFETCH(quint32, cx);
  QFETCH(quint32, cy);
  QFETCH(quint32, x);
  QFETCH(quint32, y);
  QFETCH(QRect, expected);
  const QString general = QStringLiteral("General");
  QVERIFY(WriteProfileValue(general, QStringLiteral("cx"), cx));
  QVERIFY(WriteProfileValue(general, QStringLiteral("cy"), cy));
  QVERIFY(WriteProfileValue(general, QStringLiteral("x"), x));
  QVERIFY(WriteProfileValue(general, QStringLiteral("y"), y));
  CMainFrame frame(Sockets(), false);
  frame.show();
  QVERIFY(QTest::qWaitForWindowExposed(&frame));
  QTRY_COMPARE(frame.frameGeometry(), expected);
}

// A pasted URL in the histories: the window still fits the screen, and is stored so.
void CAppTest::longHistoryEntryKeepsTheWindowOnScreen() {
  const QString url = QStringLiteral("https://www.example.com/") + QString(476, u'a');
  {
    QSettings settings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane"));
    for (const char* history : {"Ping", "TraceRoute", "Finger", "Whois", "NSLookup-Domain"})
      settings.setValue(QStringLiteral("HistoryCombo/") + QString::fromLatin1(history), url);
  }
  const QRect area = FreeScreenArea();
  {
    CMainFrame frame(Sockets(), false);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY2(frame.minimumSizeHint().width() <= area.width(),
             qPrintable(QString::number(frame.minimumSizeHint().width())));
    QVERIFY(frame.frameGeometry().width() <= area.width());
    frame.close();
  }
  quint32 stored = 0;
  QVERIFY(ReadProfileValue(QStringLiteral("General"), QStringLiteral("cx"), stored));
  QVERIFY2(stored <= quint32(area.width()), qPrintable(QString::number(stored)));
  QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane"))
      .remove(QStringLiteral("HistoryCombo"));
}

void CAppTest::fileMenuGetsOneSend() {
  CMainFrame frame(Sockets(), false);
  CPondrelApp::AddSendMenuItem(&frame);
  CPondrelApp::AddSendMenuItem(&frame);  // already there: no second one
  QStringList items;
  for (const QAction* item : frame.menuBar()->actions().constFirst()->menu()->actions()) {
    items << (item->isSeparator() ? QStringLiteral("-") : item->text());
  }
  QCOMPARE(items, QStringList({QStringLiteral("다른 이름으로 저장(&A)"), QStringLiteral("-"),
                               QStringLiteral("Sen&d..."), QStringLiteral("-"),
                               QStringLiteral("종료(&X)")}));
  QCOMPARE(frame.CommandAction(57612)->data().toUInt(), 57612u);
}

void CAppTest::tabSwitchRetitles() {
  CMainFrame frame(Sockets(), false);
  CPondrelView* view = frame.View();
  QCOMPARE(frame.Document()->Title(), Caption(view->CurrentTabIndex()));
  QCOMPARE(frame.windowTitle(), QStringLiteral("Morvane - ") + Caption(view->CurrentTabIndex()));
  QVERIFY(view->HasTab(kFingerTab));
  QVERIFY(!view->HasTab(19));  // no MIB agent: no network status tabs

  for (int i = 0; i < kToolTabCount; ++i) {
    // Every built tool has its page, and gets its tab unless it needs the missing agent.
    const bool built = ToolRegistry()[static_cast<size_t>(i)].tool != nullptr;
    QCOMPARE(static_cast<bool>(ToolTabs()[i].create), built);
    QCOMPARE(view->HasTab(i), built && !ToolTabs()[i].needsMib);
    QAction* command = frame.CommandAction(ToolTabs()[i].commandId);
    QVERIFY(command);
    QCOMPARE(command->isEnabled(), view->HasTab(i));
    const QString before = frame.windowTitle();
    view->SelectTab(i);
    if (view->HasTab(i)) {
      QCOMPARE(frame.Document()->Title(), Caption(i));
      QCOMPARE(frame.windowTitle(), QStringLiteral("Morvane - ") + Caption(i));
    } else {
      QCOMPARE(frame.windowTitle(), before);
    }
  }

  // The Window menu command retitles as SelectTab does, also for the tab already current.
  view->SelectTab(kWhoisTab);
  frame.CommandAction(ToolTabs()[kFingerTab].commandId)->trigger();
  QCOMPARE(frame.windowTitle(), QStringLiteral("Morvane - 핑거"));
  frame.Document()->SetTitle(QStringLiteral("x.txt"));
  frame.CommandAction(ToolTabs()[kFingerTab].commandId)->trigger();
  QCOMPARE(frame.windowTitle(), QStringLiteral("Morvane - 핑거"));
}

void CAppTest::copyPutsReportOnClipboard() {
  CMainFrame frame(Sockets(), false);
  frame.View()->SelectTab(kFingerTab);
  const std::string report = CurrentReport(frame);
  QVERIFY(report.find("\r\n") != std::string::npos);
  frame.CommandAction(kEditCopy)->trigger();
  QCOMPARE(QApplication::clipboard()->text(), QText(report));
}

void CAppTest::saveTwiceOverwritesSameFile() {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("report.txt"));
  CMainFrame frame(Sockets(), false);
  frame.show();
  QVERIFY(QTest::qWaitForWindowActive(&frame));
  frame.View()->SelectTab(kFingerTab);

  QString proposed;
  QStringList filters;
  AnswerFileDialog(this, [&](QFileDialog* dialog) {
    proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
    filters = dialog->nameFilters();
    // As typed: selectFile() leaves the name field alone once it has the focus.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    static_cast<QDialog*>(dialog)->accept();  // public in the base, dispatched to the override
  });
  PressSave(frame);
  QCOMPARE(proposed, QStringLiteral("핑거.txt"));
  QCOMPARE(filters, QStringList(QStringLiteral("Text Files (*.txt)")));
  const std::string fingerReport = CurrentReport(frame);
  QCOMPARE(FileBytes(path), QByteArray::fromStdString(fingerReport));
  QCOMPARE(frame.windowTitle(), QStringLiteral("Morvane - report.txt"));

  // The second save asks nothing and replaces the file with the page selected now.
  frame.View()->SelectTab(kWhoisTab);
  QCOMPARE(frame.windowTitle(), QStringLiteral("Morvane - 도메인 조회"));
  frame.activateWindow();  // back from the file dialog
  QVERIFY(QTest::qWaitForWindowActive(&frame));
  bool asked = false;
  AnswerFileDialog(&frame, [&](QFileDialog* dialog) {
    asked = true;
    dialog->reject();
  });
  PressSave(frame);
  QVERIFY(!asked);
  const QByteArray saved = FileBytes(path);
  QCOMPARE(saved, QByteArray::fromStdString(CurrentReport(frame)));
  QVERIFY(saved.contains("\r\n"));
  QVERIFY(saved != QByteArray::fromStdString(fingerReport));
  QCOMPARE(frame.Document()->PathName(), QFileInfo(path).absoluteFilePath());
}

void CAppTest::saveFailureIsReported() {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("missing/report.txt"));
  CMainFrame frame(Sockets(), false);
  frame.Document()->SetPathName(path);
  QStringList messages;
  SetMessageBoxObserver([&](const QString& text, const QString& title, QMessageBox::Icon) {
    messages << title + QLatin1Char('|') + text;
    return int(QMessageBox::Ok);
  });
  frame.CommandAction(kFileSave)->trigger();
  QCOMPARE(messages.size(), 1);
  QVERIFY(messages.first().startsWith(QStringLiteral("Morvane|")));
  QVERIFY2(messages.first().contains(path), qPrintable(messages.first()));
  QVERIFY(!QFile::exists(path));
}

// A mail draft may read its attachment long after the Send: a second Send under the same
// title must leave the first file as it was.
void CAppTest::eachSendHasItsOwnAttachment() {
  QTemporaryDir bin;
  const QString log = bin.filePath(QStringLiteral("attached"));
  {
    QFile mailer(bin.filePath(QStringLiteral("xdg-email")));
    QVERIFY(mailer.open(QIODevice::WriteOnly));
    mailer.write("#!/bin/sh\n[ \"$1\" = --attach ] && printf '%s\\n' \"$2\" >> '" +
                 log.toLocal8Bit() + "'\n");
    mailer.close();
    QVERIFY(mailer.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  }
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
  const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

  CMainFrame frame(Sockets(), false);
  QAction* send = frame.CommandAction(57612);
  QVERIFY(send->isEnabled());
  QList<QByteArray> reports;
  for (const int tab : {kFingerTab, kWhoisTab}) {
    frame.View()->SelectTab(tab);
    frame.Document()->SetTitle(QStringLiteral("report"));
    reports << QByteArray::fromStdString(CurrentReport(frame));
    send->trigger();
  }
  QCOMPARE_NE(reports[0], reports[1]);
  const auto attached = [&] {
    return QString::fromLocal8Bit(FileBytes(log)).split(u'\n', Qt::SkipEmptyParts);
  };
  QTRY_COMPARE(attached().size(), 2);
  const QStringList files = attached();
  QCOMPARE_NE(files[0], files[1]);
  // The two mailers may log in either order; each report must still be in a file of its own.
  QList<QByteArray> contents;
  for (const QString& attachment : files) {
    const QFileInfo file(attachment);
    QCOMPARE(file.fileName(), QStringLiteral("report.txt"));
    QCOMPARE(QFileInfo(file.path()).permissions() & kGroupOrOther, QFileDevice::Permissions());
    contents << FileBytes(attachment);
  }
  std::sort(contents.begin(), contents.end());
  std::sort(reports.begin(), reports.end());
  QCOMPARE(contents, reports);
}

void CAppTest::closeWhileRunningEndsTheRun() {
  const QByteArray silent = qgetenv("MORVANE_SILENT_ADDR");
  if (silent.isEmpty()) QSKIP("needs the isolated runner's silent address");
  auto frame = std::make_unique<CMainFrame>(Sockets(), false);
  frame->show();
  frame->View()->SelectTab(kFingerTab);
  CToolPage* page = frame->View()->CurrentPage();
  auto* host = page->findChild<COXHistoryCombo*>();
  QVERIFY(host);
  host->SetEditText(QString::fromLatin1(silent));
  QPushButton* go = nullptr;
  for (QPushButton* button : page->findChildren<QPushButton*>()) {
    if (button->text() == QText(UiText("page.go"))) go = button;
  }
  QVERIFY(go);
  go->click();
  QVERIFY(page->IsRunning());  // the connect waits for an answer that never comes

  QElapsedTimer closing;
  closing.start();
  QVERIFY(frame->close());
  frame.reset();
  QVERIFY2(closing.elapsed() < 5000, "closing waited for the run to time out");
}

void CAppTest::splashShowsOnceAndEatsFirstKey() {
  QLineEdit edit;
  edit.show();
  QVERIFY(QTest::qWaitForWindowActive(&edit));

  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen();
  CSplashWnd::ShowSplashScreen();
  int splashes = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<CSplashWnd*>(window) && window->isVisible()) ++splashes;
  }
  QCOMPARE(splashes, 1);

  QTest::keyClick(&edit, Qt::Key_A);
  QVERIFY(!CSplashWnd::IsShowing());
  QCOMPARE(edit.text(), QString());  // the key that closed the splash went no further
  QTest::keyClick(&edit, Qt::Key_B);
  QCOMPARE(edit.text(), QStringLiteral("b"));

  CSplashWnd::ShowSplashScreen();
  QVERIFY(CSplashWnd::IsShowing());
  QTRY_VERIFY_WITH_TIMEOUT(!CSplashWnd::IsShowing(), 5000);  // 1500 ms later
  CSplashWnd::EnableSplashScreen(false);
}

void CAppTest::winsockDialogShowsRecord() {
  CSocketsInfo sockets;
  sockets.version = 0x0201;
  sockets.highVersion = 0x0202;
  sockets.description = "Linux sockets (kernel 6.1.0)";
  sockets.systemStatus = "Running";
  sockets.maxSockets = 1024;
  sockets.maxDatagram = 65507;
  CWinsockInfoDlg dialog(sockets);
  const auto value = [&](const char* control) {
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(control));
    return label ? label->text() : QStringLiteral("<missing>");
  };
  QCOMPARE(value("1080"), QStringLiteral("1.2"));
  QCOMPARE(value("1081"), QStringLiteral("2.2"));
  QCOMPARE(value("1082"), QStringLiteral("Linux sockets (kernel 6.1.0)"));
  QCOMPARE(value("1083"), QStringLiteral("Running"));
  QCOMPARE(value("1019"), QStringLiteral("1024"));
  QCOMPARE(value("1084"), QStringLiteral("65507"));
  QCOMPARE(value("1042"), QString::fromStdString(ComputerName()));

  const auto* all = dialog.findChild<QPlainTextEdit*>(QStringLiteral("1044"));
  QVERIFY(all);
  QStringList lines;
  for (const std::string& address : LocalIPv4Addresses()) {
    lines << QString::fromStdString(address) + QLatin1Char('\n');
  }
  QCOMPARE(all->toPlainText(), lines.join(QString()));
  QCOMPARE(value("1041"), lines.isEmpty() ? QString() : lines.first().trimmed());
}

void CAppTest::qtTranslationFollowsTheLocale_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("cancel");  // the Cancel button's text
  QTest::newRow("C: Korean, as the window") << QStringLiteral("C") << QStringLiteral("취소");
  QTest::newRow("Korean") << QStringLiteral("ko_KR") << QStringLiteral("취소");
  QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("Abbrechen");
  QTest::newRow("Chinese, traditional") << QStringLiteral("zh_TW") << QStringLiteral("取消");
  QTest::newRow("English") << QStringLiteral("en_US") << QStringLiteral("Cancel");
  QTest::newRow("no Qt texts: Korean") << QStringLiteral("sw_KE") << QStringLiteral("취소");
}

void CAppTest::qtTranslationFollowsTheLocale() {
  QFETCH(QString, locale);
  QFETCH(QString, cancel);
  QTranslator translator;
  QVERIFY(LoadQtTranslation(translator, QLocale(locale)));
  const QString text = translator.translate("QPlatformTheme", "Cancel");
  QCOMPARE(text.isEmpty() ? QStringLiteral("Cancel") : text, cancel);
}

void CAppTest::startUpSpeaksKoreanInTheCLocale() {
  QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
  {
    CPondrelApp app;
    StartUp(app);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("취소"));
    const QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("확인"));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("취소"));
  }
  // The translator leaves with the application object.
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// The agent reads the stack under the application's root: a root without /proc/net/snmp is a
// machine without it. Message 113 then names the file and the system's error, and tabs 17 to
// 19 are missing.
void CAppTest::startUpShowsTheNetworkStatusTabsOnlyWithAReadableStack() {
  QStringList shown;
  SetMessageDlgAnswer([&](const QString& text) {
    shown << text;
    return false;
  });
  const auto restore = qScopeGuard([] { SetMessageDlgAnswer({}); });
  const QTemporaryDir empty;
  for (const bool readable : {true, false}) {
    shown.clear();
    CPondrelApp app(readable ? std::filesystem::path("/")
                             : std::filesystem::path(empty.path().toStdString()));
    StartUp(app);
    QCOMPARE(app.MibAvailable(), readable);
    for (const int tab : {17, 18, 19}) QCOMPARE(app.MainFrame()->View()->HasTab(tab), readable);
    if (readable) {
      QVERIFY(shown.isEmpty());
    } else {
      QCOMPARE(shown.size(), 1);
      const QString expected = QStringLiteral("네트워크 상태를 읽을 수 없음 - ") + empty.path() +
                               QStringLiteral("/proc/net/snmp: No such file or directory\n");
      QVERIFY2(shown[0].startsWith(expected), qPrintable(shown[0]));
    }
  }
}

// One stray quote makes Qt's reader drop the rest of the file without an error on opening,
// and the first write would save only what it read: start-up keeps a copy and says where.
void CAppTest::startUpKeepsADamagedSettingsFile() {
  const QByteArray damaged =
      "[General]\ncx=700\n\n[Ping]\nNumPings=4\n\"\n[HistoryCombo]\nPing=kept.example\n";
  {
    QFile settings(SettingsPath());
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(settings.write(damaged), damaged.size());
  }
  QVERIFY(DamagedCopies().isEmpty());
  QStringList messages;
  SetMessageBoxObserver([&](const QString& text, const QString& title, QMessageBox::Icon) {
    messages << title + QLatin1Char('|') + text;
    return int(QMessageBox::Ok);
  });
  {
    CPondrelApp app;
    StartUp(app);
    QCOMPARE(DamagedCopies().size(), 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().startsWith(QStringLiteral("Morvane|")));
    QVERIFY2(messages.first().contains(QDir::toNativeSeparators(DamagedCopies().first())),
             qPrintable(messages.first()));
    QVERIFY(app.MainFrame()->close());  // writes the settings back, without the lost part
  }
  QCOMPARE(DamagedCopies().size(), 1);
  QCOMPARE(FileBytes(DamagedCopies().first()), damaged);

  // Rewritten, the file reads cleanly: the next start says nothing and copies nothing.
  messages.clear();
  {
    CPondrelApp app;
    StartUp(app);
  }
  QCOMPARE(messages, QStringList());
  QCOMPARE(DamagedCopies().size(), 1);
}

int main(int argc, char** argv) {
  // Start-up loads Qt's texts for the system locale: here a machine with no language set.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) qunsetenv(name);
  qputenv("LANG", "C");
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  CAppTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
