// The echo terminal page driven as a user would: choose options, connect, type into the send
// area, read the received area. The bytes on the wire are checked on fixture peers (a UDP
// fixture sees each send as a datagram of its own) and against xinetd's echo service.

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "FixtureServer.h"
#include "PageDriver.h"
#include "pages/echo/EchoPage.h"
#include "settings/OXHistoryCombo.h"
#include "view/ResultEdit.h"

namespace {

QString InetdAddress() { return qEnvironmentVariable("MORVANE_INETD_ADDR"); }

}  // namespace

class CEchoPageTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;

  static CEchoSendEdit* SendArea(CEchoPage& page) { return Control<CEchoSendEdit>(page, "1079"); }
  static const std::string& Received(CEchoPage& page) {
    return Control<CResultEdit>(page, "1012")->ResultText();
  }
  // Chooses the options and connects to `host`, on `port` unless 0 (the echo service).
  static void ConnectTo(CEchoPage& page, const QString& host, uint16_t port, bool tcp = true) {
    Control<COXHistoryCombo>(page, "1029")->SetEditText(host);
    Control<QRadioButton>(page, port == 0 ? "1106" : "1027")->setChecked(true);
    if (port != 0) Control<QSpinBox>(page, "1056")->setValue(port);
    Control<QRadioButton>(page, tcp ? "1026" : "1025")->setChecked(true);
    Control<QPushButton>(page, "go")->click();
  }
  static void Type(CEchoPage& page, const char* text) {
    QTest::keyClicks(SendArea(page), QString::fromLatin1(text));
  }
  static void Enter(CEchoPage& page) { QTest::keyClick(SendArea(page), Qt::Key_Return); }

 private Q_SLOTS:
  void init() {
    CollectMessages(m_messages);
    QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane")).clear();
  }

  // What each way of typing puts on the wire: one datagram per send.
  void typingSendsAsTheOptionsSay_data() {
    QTest::addColumn<bool>("onEnter");
    QTest::addColumn<bool>("crLf");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<std::vector<std::string>>("datagrams");
    QTest::newRow("hello and Enter, the defaults")
        << true << false << QStringLiteral("hello") << std::vector<std::string>{"hello\r"};
    QTest::newRow("ab and Enter as CR LF")
        << true << true << QStringLiteral("ab") << std::vector<std::string>{"ab\r\n"};
    QTest::newRow("each character")
        << false << false << QStringLiteral("ab") << std::vector<std::string>{"a", "b", "\r"};
    QTest::newRow("each character, CR LF")
        << false << true << QStringLiteral("a") << std::vector<std::string>{"a", "\r\n"};
  }
  void typingSendsAsTheOptionsSay() {
    QFETCH(bool, onEnter);
    QFETCH(bool, crLf);
    QFETCH(QString, keys);
    QFETCH(std::vector<std::string>, datagrams);
    CFixtureServer server("127.0.0.5", 0, SOCK_DGRAM, {CFixtureStep::Expect("")});
    CEchoPage page;
    Control<QRadioButton>(page, onEnter ? "1046" : "1047")->setChecked(true);
    Control<QRadioButton>(page, crLf ? "1049" : "1048")->setChecked(true);
    ConnectTo(page, QStringLiteral("127.0.0.5"), server.Port(), false);
    QVERIFY(page.IsRunning());
    QVERIFY(page.IsConnected());
    QTest::keyClicks(SendArea(page), keys);
    Enter(page);
    QVERIFY(server.WaitForServed(datagrams.size()));
    QCOMPARE(server.Received(), datagrams);
    QCOMPARE(SendArea(page)->toPlainText(), keys + QStringLiteral("\n"));  // shown as typed
    Control<QPushButton>(page, "stop")->click();
    ExpectIdle(page);
    QVERIFY(m_messages.empty());
  }

  void echoServiceAnswersOverTcpAndUdp() {
    if (InetdAddress().isEmpty()) QSKIP("needs run-isolated --peers");
    for (const bool tcp : {true, false}) {
      CEchoPage page;
      ConnectTo(page, InetdAddress(), 0, tcp);
      QTRY_VERIFY(page.IsConnected());
      Type(page, "hello");
      Enter(page);
      QTRY_VERIFY2(Received(page) == "hello\r\n", Received(page).c_str());
      // xinetd's UDP echo answers a second datagram soon after the first only now and then.
      if (tcp) {
        Type(page, "ab");
        Enter(page);
        QTRY_VERIFY2(Received(page) == "hello\r\nab\r\n", Received(page).c_str());
      }
      const std::string lines = tcp ? "hello\r\nab\r\n" : "hello\r\n";
      std::string report;
      QVERIFY(page.GetResults(report));
      QCOMPARE(report, "에코\r\n원격 호스트 주소: " + InetdAddress().toStdString() +
                           "\r\n\r\n전송:\r\n" + lines + "\r\n\r\n수신됨:\r\n" + lines);
      QCOMPARE(Control<COXHistoryCombo>(page, "1029")->Entries().value(0), InetdAddress());
      if (tcp) Screenshot(page);
      Control<QPushButton>(page, "stop")->click();
      ExpectIdle(page);
    }
    QVERIFY(m_messages.empty());
  }

  void hexDumpOfTwentyBytes() {
    const std::string bytes = std::string("0123456789ABCDEF\0\x01\xff", 19) + "z";
    CFixtureServer server("127.0.0.5", 0, SOCK_STREAM,
                          {CFixtureStep::Send(bytes), CFixtureStep::StallUntilClosed()});
    CEchoPage page;
    Control<QCheckBox>(page, "1091")->setChecked(true);
    ConnectTo(page, QStringLiteral("127.0.0.5"), server.Port());
    QVERIFY(!Control<QCheckBox>(page, "1091")->isEnabled());  // fixed while connected
    QTRY_COMPARE(Received(page), FormatHexDump(bytes));
    const std::string& dump = Received(page);
    QCOMPARE(dump.substr(dump.find("\r\n") + 2, 7), std::string("000010 "));
    Control<QPushButton>(page, "stop")->click();
  }

  void portZeroAsksForAPort() {
    CEchoPage page;
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QStringLiteral("127.0.0.5"));
    Control<QSpinBox>(page, "1056")->setValue(0);
    Control<QRadioButton>(page, "1027")->setChecked(true);
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text, QStringLiteral("포트 번호를 지정해야 합니다."));
    QVERIFY(Control<QSpinBox>(page, "1056")->hasFocus());
  }

  void blankHostAsksForOne() {
    CEchoPage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QStringLiteral("  "));
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text, QStringLiteral("원격 호스트 주소를 입력해야 합니다."));
  }

  void pasteIsRefused() {
    CFixtureServer server("127.0.0.5", 0, SOCK_DGRAM, {CFixtureStep::Expect("")});
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted\n"));
    CEchoPage page;
    Control<QRadioButton>(page, "1047")->setChecked(true);  // each key would go at once
    ConnectTo(page, QStringLiteral("127.0.0.5"), server.Port(), false);
    QVERIFY(page.IsConnected());
    QTest::keyClick(SendArea(page), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(SendArea(page), Qt::Key_Insert, Qt::ShiftModifier);
    SendArea(page)->paste();  // the context menu's way
    QCOMPARE(SendArea(page)->toPlainText(), QString());
    Type(page, "k");  // a key after them is the first thing sent
    QVERIFY(server.WaitForServed(1));
    QCOMPARE(server.Received(), std::vector<std::string>{"k"});
    Control<QPushButton>(page, "stop")->click();
    // Not while idle either.
    SendArea(page)->paste();
    QCOMPARE(SendArea(page)->toPlainText(), QStringLiteral("k"));
  }

  void refusedConnectionSaysSoAndGoesIdle() {
    CEchoPage page;
    ConnectTo(page, QStringLiteral("127.0.0.1"), CFixtureServer::ClosedPort("127.0.0.1"));
    QTRY_VERIFY(!page.IsRunning());
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text, QStringLiteral("연결할 수 없음: 127.0.0.1"));
    QCOMPARE(m_messages[0].title, QStringLiteral("Morvane - 에코"));
    ExpectIdle(page);
  }

  void stopWhileConnectingEndsAtOnce() {
    const QString silent = qEnvironmentVariable("MORVANE_SILENT_ADDR");
    if (silent.isEmpty()) QSKIP("needs the isolated namespace's silent address");
    CEchoPage page;
    ConnectTo(page, silent, 0);
    QTest::qWait(300);
    QVERIFY(page.IsRunning());
    QVERIFY(!page.IsConnected());
    Control<QPushButton>(page, "stop")->click();
    ExpectIdle(page);
    QVERIFY(m_messages.empty());
  }

  void peerClosingStopsSendingUntilStop() {
    CFixtureServer server("127.0.0.5", 0, SOCK_STREAM,
                          {CFixtureStep::Send("bye\n"), CFixtureStep::Close()});
    CEchoPage page;
    ConnectTo(page, QStringLiteral("127.0.0.5"), server.Port());
    QTRY_COMPARE(Received(page), std::string("bye\r\n"));
    QTRY_VERIFY(!page.IsConnected());
    QVERIFY(page.IsRunning());  // the connected look stays until stop
    Type(page, "x");
    Enter(page);
    QCOMPARE(SendArea(page)->toPlainText(), QStringLiteral("x\n"));
    Control<QPushButton>(page, "stop")->click();
    ExpectIdle(page);
  }

  // A peer that floods NULs and text and never closes: the page goes on answering, keeps a
  // bounded tail of it, and stop ends the session at once.
  void floodingPeerLeavesThePageResponsive() {
    std::string chunk;
    for (int i = 0; i < 256; ++i) chunk += std::string("data\0\0\0 line\n", 14);
    CFixtureServer server("127.0.0.5", 0, CFixtureServer::Flood(chunk),
                          CFixtureServer::EFirstLine::Skip);
    CEchoPage page;
    page.resize(800, 600);
    page.show();
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    ConnectTo(page, QStringLiteral("127.0.0.5"), server.Port());
    QTRY_VERIFY_WITH_TIMEOUT(page.ReceivedBytes() > 2 * CEchoPage::kMaxReceivedShown, 60000);
    QVERIFY(ticks > 5);  // the UI thread was not taken over
    QVERIFY(Received(page).size() <= CEchoPage::kMaxReceivedShown);
    QVERIFY(Received(page).find('\0') != std::string::npos);  // NULs kept, text after them too
    QVERIFY(Received(page).find("line") != std::string::npos);
    Type(page, "typed");  // the send area still takes keys
    QCOMPARE(SendArea(page)->toPlainText(), QStringLiteral("typed"));
    Control<QPushButton>(page, "stop")->click();
    ExpectIdle(page);
  }

  void optionsPersistUnderTheirStoredNames() {
    {
      CEchoPage page;
      Control<QRadioButton>(page, "1027")->setChecked(true);
      Control<QSpinBox>(page, "1056")->setValue(1234);
      Control<QRadioButton>(page, "1025")->setChecked(true);
      Control<QRadioButton>(page, "1047")->setChecked(true);
      Control<QRadioButton>(page, "1049")->setChecked(true);
      Control<QCheckBox>(page, "1091")->setChecked(true);
      QVERIFY(page.SaveSettings());
    }
    QSettings store(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane"));
    store.beginGroup(QStringLiteral("Echo Plus"));
    QCOMPARE(store.value(QStringLiteral("UseEcho")).toInt(), 0);
    QCOMPARE(store.value(QStringLiteral("UseTCP")).toInt(), 0);
    QCOMPARE(store.value(QStringLiteral("OnEnter")).toInt(), 0);
    QCOMPARE(store.value(QStringLiteral("EnterCRLF")).toInt(), 1);
    QCOMPARE(store.value(QStringLiteral("ShowAsHex")).toInt(), 1);
    QCOMPARE(store.value(QStringLiteral("Port")).toString(), QStringLiteral("1234"));
    store.endGroup();
    CEchoPage again;
    QVERIFY(Control<QRadioButton>(again, "1027")->isChecked());
    QVERIFY(Control<QRadioButton>(again, "1025")->isChecked());
    QVERIFY(Control<QRadioButton>(again, "1047")->isChecked());
    QVERIFY(Control<QRadioButton>(again, "1049")->isChecked());
    QVERIFY(Control<QCheckBox>(again, "1091")->isChecked());
    QCOMPARE(Control<QSpinBox>(again, "1056")->value(), 1234);
  }

  void closingWhileConnectedNeitherHangsNorCrashes() {
    CFixtureServer server("127.0.0.5", 0, SOCK_STREAM, {CFixtureStep::StallUntilClosed()});
    auto page = std::make_unique<CEchoPage>();
    ConnectTo(*page, QStringLiteral("127.0.0.5"), server.Port());
    QVERIFY(CloseWhileRunning(std::move(page)) < 2000);
    QVERIFY(server.WaitForServed(1));
  }

 private:
  static void Screenshot(CEchoPage& page) {
    if (!ScreenshotFolder().isEmpty()) {
      QVERIFY(SaveScreenshot(page, QStringLiteral("echo"), QSize(900, 560)));
    }
  }
};

MORVANE_PAGE_TEST_MAIN(CEchoPageTest)
#include "EchoPageTest.moc"
