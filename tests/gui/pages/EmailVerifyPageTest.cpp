// The e-mail verifier page against nsd's mail.test (run-isolated --dns) and scripted SMTP
// servers of the test on a.mail.test (198.18.25.21:25) and b.mail.test (198.18.25.22:25);
// dead.mail.test's exchanger is the silent address.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

#include <sys/socket.h>
#include <chrono>
#include <memory>

#include "FixtureServer.h"
#include "PageDriver.h"
#include "pages/dns/EmailVerifyPage.h"
#include "settings/OXHistoryCombo.h"
#include "view/ResultEdit.h"

namespace {

using Step = CFixtureStep;

const QString kServer = QStringLiteral("127.0.0.4");

void Ask(QWidget& page, const QString& address, const QString& user, bool verbose,
         bool vrfy = false) {
  Control<COXHistoryCombo>(page, "1019")->SetEditText(address);
  Control<QLineEdit>(page, "1020")->setText(user);
  Control<COXHistoryCombo>(page, "1097")->SetEditText(kServer);
  Control<QCheckBox>(page, "1098")->setChecked(verbose);
  Control<QCheckBox>(page, "1051")->setChecked(vrfy);
}

std::string Result(QWidget& page) { return Control<CResultEdit>(page, "1005")->ResultText(); }

CFixtureServer::Script Answering(const std::string& address, const std::string& rcptReply) {
  return {Step::Send("220-mx.mail.test ESMTP\r\n220 ready\r\n"),
          Step::Expect("HELO Morvane\r\n"),
          Step::Send("250 mx.mail.test\r\n"),
          Step::Expect("MAIL FROM:<" + address + ">\r\n"),
          Step::Send("250 2.1.0 Ok\r\n"),
          Step::Expect("RCPT TO:<" + address + ">\r\n"),
          Step::Send(rcptReply),
          Step::Expect("QUIT\r\n"),
          Step::Send("221 2.0.0 Bye\r\n")};
}

}  // namespace

class CEmailVerifyPageTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;

 private Q_SLOTS:
  void init() {
    CollectMessages(m_messages);
    QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane")).clear();
  }

  void controlsAndTheDefaultServer() {
    CEmailVerifyPage page;
    QCOMPARE(Control<QLabel>(page, "1076")->text(), QStringLiteral("DNS 서버:"));
    QCOMPARE(Control<QCheckBox>(page, "1098")->text(), QStringLiteral("자세히"));
    QCOMPARE(Control<QCheckBox>(page, "1051")->text(), QStringLiteral("VRFY 명령 사용"));
    QVERIFY(!Control<QCheckBox>(page, "1098")->isChecked());
    QVERIFY(!Control<QCheckBox>(page, "1051")->isChecked());
    // The server typed is asked alone: at first the system's own (nsd in run-isolated).
    auto* servers = Control<COXHistoryCombo>(page, "1097");
    QCOMPARE(servers->Entries(), QStringList{kServer});
    QCOMPARE(servers->EditText(), kServer);
    ExpectIdle(page);
  }

  void verboseDialogueAndReport() {
    CFixtureServer a("198.18.25.21", 25, SOCK_STREAM,
                     Answering("bob@one.mail.test", "250 2.1.5 Ok\r\n"));
    CEmailVerifyPage page;
    Ask(page, QStringLiteral("Bob <bob@one.mail.test>"), QString(), true);
    QVERIFY(RunToEnd(page));
    ExpectIdle(page);
    QVERIFY(m_messages.empty());
    // The address is split into its fields; the history keeps it whole.
    QCOMPARE(Control<COXHistoryCombo>(page, "1019")->EditText(), QStringLiteral("one.mail.test"));
    QCOMPARE(Control<QLineEdit>(page, "1020")->text(), QStringLiteral("bob"));
    QCOMPARE(Control<COXHistoryCombo>(page, "1019")->Entries().value(0),
             QStringLiteral("bob@one.mail.test"));
    const std::string text =
        "전자우편 주소를 검증하고 있습니다: bob@one.mail.test\r\n\r\n"
        "1 개의 메일 서버가 발견됨(도메인: one.mail.test:)\r\n"
        "\t메일 호스트: a.mail.test  참조: 10\r\n\r\n"
        "검증 시작 1\r\n"
        "MX 조회: one.mail.test 사용중인 호스트: a.mail.test\r\n"
        "a.mail.test 메일 서버에 198.18.25.21 IP로 연결하는 중\r\n"
        "220-mx.mail.test ESMTP\r\n220 ready\r\n"
        "HELO Morvane\r\n250 mx.mail.test\r\n"
        "MAIL FROM:<bob@one.mail.test>\r\n250 2.1.0 Ok\r\n"
        "RCPT TO:<bob@one.mail.test>\r\n250 2.1.5 Ok\r\n"
        "\r\n\t시험 통과됨: 전자우편 주소: bob@one.mail.test 검증됨!\r\n\r\n"
        "QUIT\r\n221 2.0.0 Bye\r\n";
    QCOMPARE(Result(page), text);
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(report, "전자우편 검사\r\nDNS 서버: 127.0.0.4\r\n\r\n" + text);
  }

  void userFieldCompletesADomain() {
    CFixtureServer a("198.18.25.21", 25, SOCK_STREAM,
                     Answering("carol@one.mail.test", "550 5.1.1 unknown\r\n"));
    CEmailVerifyPage page;
    Ask(page, QStringLiteral("one.mail.test"), QStringLiteral("carol"), false);
    QVERIFY(RunToEnd(page));
    QVERIFY(a.WaitForServed(1));
    QCOMPARE(Control<COXHistoryCombo>(page, "1019")->Entries().value(0),
             QStringLiteral("carol@one.mail.test"));
    // Quiet: progress only; a refused RCPT TO has no pass message, and no verdict is shown.
    QCOMPARE(Result(page),
             std::string("전자우편 주소를 검증하고 있습니다: carol@one.mail.test\r\n\r\n"
                         "1 개의 메일 서버가 발견됨(도메인: one.mail.test:)\r\n\r\n"
                         "검증 시작 1\r\n"
                         "MX 조회: one.mail.test 사용중인 호스트: a.mail.test\r\n"
                         "a.mail.test 메일 서버에 198.18.25.21 IP로 연결하는 중\r\n"));
  }

  void nothingTypedDoesNothing() {
    CEmailVerifyPage page;
    Ask(page, QStringLiteral("   "), QString(), true);
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QVERIFY(m_messages.empty());
    QCOMPARE(Result(page), std::string());
    QCOMPARE(Control<COXHistoryCombo>(page, "1019")->Count(), 0);
  }

  void domainWithoutMailServer() {
    CEmailVerifyPage page;
    Ask(page, QStringLiteral("bob@nosuch.mail.test"), QString(), true);
    QVERIFY(RunToEnd(page));
    QVERIFY(m_messages.empty());
    QCOMPARE(
        Result(page),
        std::string("전자우편 주소를 검증하고 있습니다: bob@nosuch.mail.test\r\n\r\n"
                    "도메인 nosuch.mail.test에대한 MX 레코드를 구할 수 없음. 도메인이 존재하지 "
                    "않습니다."));
    Control<QPushButton>(page, "clear")->click();
    QCOMPARE(Result(page), std::string());
  }

  void controlCharactersAreRefused() {
    // A line end in a field would send commands of its own; the check's message says so.
    CFixtureServer a("198.18.25.21", 25, SOCK_STREAM,
                     Answering("bob@one.mail.test", "250 2.1.5 Ok\r\n"));
    const struct {
      QString address;
      QString user;
    } cases[] = {{QStringLiteral("bob@one.mail.test\r\nRCPT TO:<eve@one.mail.test>"), {}},
                 {QStringLiteral("one.mail.test"), QStringLiteral("bob\nVRFY root")}};
    for (const auto& c : cases) {
      m_messages.clear();
      CEmailVerifyPage page;
      Ask(page, c.address, c.user, true);
      Control<QPushButton>(page, "go")->click();
      QVERIFY(!page.IsRunning());
      QCOMPARE(m_messages.size(), size_t{1});
      QVERIFY2(m_messages.front().text.contains(QStringLiteral("control character")),
               qPrintable(m_messages.front().text));
      QCOMPARE(Result(page), std::string());
      QCOMPARE(Control<COXHistoryCombo>(page, "1019")->Count(), 0);
    }
    QVERIFY(!a.WaitForServed(1, std::chrono::milliseconds(300)));
  }

  void stopWhileConnecting() {
    CEmailVerifyPage page;
    Ask(page, QStringLiteral("bob@dead.mail.test"), QString(), false);
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    Control<QPushButton>(page, "go")->click();
    QTest::qWait(500);
    QVERIFY(page.IsRunning());  // the exchanger never answers
    Control<QPushButton>(page, "stop")->click();
    QVERIFY(finished.wait(2000));
    QVERIFY(m_messages.empty());
    QVERIFY(QString::fromStdString(Result(page))
                .endsWith(QStringLiteral("silent.mail.test 메일 서버에 198.51.100.99 IP로 연결하는 "
                                         "중\r\n")));
    ExpectIdle(page);
  }

  void closingWhileRunningEndsAtOnce() {
    // A server that greets and then says nothing: each reply may take 300 s.
    CFixtureServer a(
        "198.18.25.21", 25, SOCK_STREAM,
        {Step::Send("220 mx\r\n"), Step::Expect("HELO Morvane\r\n"), Step::StallUntilClosed()});
    auto page = std::make_unique<CEmailVerifyPage>();
    Ask(*page, QStringLiteral("bob@one.mail.test"), QString(), true);
    Control<QPushButton>(*page, "go")->click();
    QVERIFY(CloseWhileRunning(std::move(page)) < 1000);
  }

  void settingsAndHistoriesPersist() {
    {
      CEmailVerifyPage page;
      Ask(page, QStringLiteral("bob@addr.mail.test"), QString(), true, true);
      QVERIFY(RunToEnd(page));
      QVERIFY(page.SaveSettings());
    }
    const QSettings settings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane"));
    QCOMPARE(settings.value(QStringLiteral("EMailVerify/Verbose")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("EMailVerify/UseVrfy")).toInt(), 1);
    CEmailVerifyPage page;
    QVERIFY(Control<QCheckBox>(page, "1098")->isChecked());
    QVERIFY(Control<QCheckBox>(page, "1051")->isChecked());
    QCOMPARE(Control<COXHistoryCombo>(page, "1019")->Entries(),
             QStringList{QStringLiteral("bob@addr.mail.test")});
    QCOMPARE(Control<COXHistoryCombo>(page, "1097")->Entries().value(0), kServer);
    QCOMPARE(Control<COXHistoryCombo>(page, "1097")->EditText(), kServer);
  }

  void screenshotOfAVerboseDialogue() {
    if (ScreenshotFolder().isEmpty()) QSKIP("MORVANE_SCREENSHOT_DIR is not set");
    CFixtureServer a("198.18.25.21", 25, SOCK_STREAM,
                     Answering("bob@two.mail.test", "450 4.2.0 Greylisted, try again later\r\n"));
    CFixtureServer b("198.18.25.22", 25, SOCK_STREAM,
                     Answering("bob@two.mail.test", "250 2.1.5 Ok\r\n"));
    CEmailVerifyPage page;
    Ask(page, QStringLiteral("bob@two.mail.test"), QString(), true);
    QVERIFY(RunToEnd(page));
    QVERIFY(SaveScreenshot(page, QStringLiteral("email"), QSize(790, 720)));
  }
};

MORVANE_PAGE_TEST_MAIN(CEmailVerifyPageTest)

#include "EmailVerifyPageTest.moc"
