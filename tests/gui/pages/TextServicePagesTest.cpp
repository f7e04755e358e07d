// The finger and whois pages driven as a user would: type, press go, wait, read.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

#include "FixtureServer.h"
#include "PageDriver.h"
#include "pages/textservice/FingerPage.h"
#include "pages/textservice/WhoisPage.h"
#include "settings/OXHistoryCombo.h"
#include "view/ResultEdit.h"

class CTextServicePagesTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;

 private Q_SLOTS:
  void init() {
    CollectMessages(m_messages);
    QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane")).clear();
  }

  void fingerRunShowsAnswerAndReport() {
    CFixtureServer server("127.0.0.5", 79,
                          CFixtureServer::Answer("Login: alice\nName: Alice\r\n\nPlan:\rnone\n"));
    CFingerPage page;
    Control<COXHistoryCombo>(page, "1019")->SetEditText(QStringLiteral("alice@127.0.0.5"));
    Control<QLineEdit>(page, "1020")->clear();
    QVERIFY(RunToEnd(page));

    QCOMPARE(server.Requests(), std::vector<std::string>{"alice\r\n"});
    QCOMPARE(Control<COXHistoryCombo>(page, "1019")->EditText(), QStringLiteral("127.0.0.5"));
    QCOMPARE(Control<QLineEdit>(page, "1020")->text(), QStringLiteral("alice"));
    QCOMPARE(Control<COXHistoryCombo>(page, "1019")->Entries().value(0),
             QStringLiteral("alice@127.0.0.5"));
    const std::string answer = "Login: alice\r\nName: Alice\r\n\r\nPlan:\rnone\r\n";
    QCOMPARE(Control<CResultEdit>(page, "1005")->ResultText(), answer);
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(
        report,
        "핑거\r\n\r\nalice@127.0.0.5\r\n도메인: 127.0.0.5\r\n사용자 ID: alice\r\n\r\n" + answer);
    ExpectIdle(page);
    QVERIFY(m_messages.empty());
    ScreenshotIfAsked(page, QStringLiteral("finger"));
  }

  void fingerWithNothingTypedDoesNothing() {
    CFingerPage page;
    Control<COXHistoryCombo>(page, "1019")->SetEditText(QString());
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QVERIFY(m_messages.empty());
  }

  void fingerRefusedShowsCannotConnect() {
    CFingerPage page;
    Control<COXHistoryCombo>(page, "1019")->SetEditText(QStringLiteral("bob@127.0.0.9"));
    QVERIFY(RunToEnd(page));
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text, QStringLiteral("연결할 수 없음: 127.0.0.9"));
    QCOMPARE(m_messages[0].title, QStringLiteral("Morvane - 핑거"));
    QCOMPARE(Control<CResultEdit>(page, "1005")->ResultText(), std::string());
    ExpectIdle(page);
  }

  void whoisReportAndQuery() {
    CFixtureServer server("127.0.0.3", 43, CFixtureServer::Answer("Domain: example.test\n"));
    CWhoisPage page;
    Control<COXHistoryCombo>(page, "1019")->SetEditText(QStringLiteral("hostmaster@example.test"));
    Control<COXHistoryCombo>(page, "1021")->SetEditText(QStringLiteral("127.0.0.3"));
    QVERIFY(RunToEnd(page));
    QCOMPARE(server.Requests(), std::vector<std::string>{"hostmaster@example.test\r\n"});
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(report, std::string("도메인 조회\r\nhostmaster@example.test\r\n\r\n"
                                 "도메인: example.test\r\n사용자: hostmaster\r\n"
                                 "WhoIs 서버: 127.0.0.3\r\n\r\nDomain: example.test\r\n"));
    ExpectIdle(page);
    ScreenshotIfAsked(page, QStringLiteral("whois"));
  }

  void answerCutShortIsSaidUnderTheText() {
    CFixtureServer server(
        "127.0.0.3", 43, SOCK_STREAM,
        {CFixtureStep::ExpectLine(), CFixtureStep::Send("Domain: ex"), CFixtureStep::Reset()});
    CWhoisPage page;
    Control<COXHistoryCombo>(page, "1019")->SetEditText(QStringLiteral("example.test"));
    Control<COXHistoryCombo>(page, "1021")->SetEditText(QStringLiteral("127.0.0.3"));
    QVERIFY(RunToEnd(page));
    QCOMPARE(Control<CResultEdit>(page, "1005")->ResultText(), std::string("Domain: ex"));
    QVERIFY(Control<QLabel>(page, "status")
                ->text()
                .startsWith(QStringLiteral("연결이 끊어져 응답이 완전하지 않습니다")));
    QVERIFY(m_messages.empty());  // said under the text, not in a box
    Control<QPushButton>(page, "clear")->click();
    QVERIFY(Control<QLabel>(page, "status")->text().isEmpty());
  }

  void whoisWithoutServerAsksForOne() {
    CWhoisPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    Control<COXHistoryCombo>(page, "1021")->SetEditText(QString());
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text, QStringLiteral("대상 서버를 입력해야 합니다"));
    QCOMPARE(m_messages[0].title, QStringLiteral("Morvane"));
    QVERIFY(Control<COXHistoryCombo>(page, "1021")->ComboBox()->hasFocus());
  }

  void stopWhileConnectingEndsAtOnce() {
    const QByteArray silent = qgetenv("MORVANE_SILENT_ADDR");
    if (silent.isEmpty()) QSKIP("needs the isolated namespace's silent address");
    CWhoisPage page;
    Control<COXHistoryCombo>(page, "1021")->SetEditText(QString::fromLatin1(silent));
    Control<COXHistoryCombo>(page, "1019")->SetEditText(QStringLiteral("example.test"));
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    Control<QPushButton>(page, "go")->click();
    QVERIFY(page.IsRunning());
    QTest::qWait(300);
    QVERIFY(page.IsRunning());  // still connecting: the address never answers
    QVERIFY(Control<QPushButton>(page, "stop")->isEnabled());
    Control<QPushButton>(page, "stop")->click();
    QVERIFY(finished.wait(2000));
    QVERIFY(m_messages.empty());  // a stop is not an error
    ExpectIdle(page);
  }

  void closingWhileRunningNeitherHangsNorCrashes() {
    const QByteArray silent = qgetenv("MORVANE_SILENT_ADDR");
    if (silent.isEmpty()) QSKIP("needs the isolated namespace's silent address");
    // Holds the connection after a first line: a flood could reach the answer cap and end
    // the run before the page is closed.
    CFixtureServer holding("127.0.0.3", 43, SOCK_STREAM,
                           {CFixtureStep::ExpectLine(), CFixtureStep::Send("Registrant: x\n"),
                            CFixtureStep::StallUntilClosed()});
    auto connecting = std::make_unique<CFingerPage>();
    auto receiving = std::make_unique<CWhoisPage>();
    Control<COXHistoryCombo>(*connecting, "1019")
        ->SetEditText(QStringLiteral("a@") + QString::fromLatin1(silent));
    Control<COXHistoryCombo>(*receiving, "1021")->SetEditText(QStringLiteral("127.0.0.3"));
    Control<QPushButton>(*connecting, "go")->click();
    Control<QPushButton>(*receiving, "go")->click();
    QVERIFY(connecting->IsRunning() && receiving->IsRunning());  // two pages run at once
    QVERIFY(CloseWhileRunning(std::move(connecting)) < 1000);
    QVERIFY(CloseWhileRunning(std::move(receiving)) < 1000);
  }

  void historiesPersistWhenPagesAreMadeAgain() {
    {
      CFingerPage finger;
      auto* hosts = Control<COXHistoryCombo>(finger, "1019");
      hosts->AddNewItemToHistory(QStringLiteral("carol@127.0.0.5"));
      QVERIFY(finger.SaveSettings());
      CWhoisPage whois;
      Control<COXHistoryCombo>(whois, "1019")->AddNewItemToHistory(QStringLiteral("a.test"));
      QVERIFY(whois.SaveSettings());
      // The server history saves itself with whatever is typed when the page goes.
      Control<COXHistoryCombo>(whois, "1021")->SetEditText(QStringLiteral("127.0.0.3"));
    }
    CFingerPage finger;
    QCOMPARE(Control<COXHistoryCombo>(finger, "1019")->Entries().value(0),
             QStringLiteral("carol@127.0.0.5"));
    QCOMPARE(Control<COXHistoryCombo>(finger, "1019")->EditText(),
             QStringLiteral("carol@127.0.0.5"));
    CWhoisPage whois;
    QCOMPARE(Control<COXHistoryCombo>(whois, "1019")->Entries().value(0), QStringLiteral("a.test"));
    QCOMPARE(Control<COXHistoryCombo>(whois, "1021")->Entries().value(0),
             QStringLiteral("127.0.0.3"));
  }

  void builtInListsFillEmptyHistories() {
    CFingerPage finger;
    QCOMPARE(Control<COXHistoryCombo>(finger, "1019")->Count(), 6);
    CWhoisPage whois;
    QCOMPARE(Control<COXHistoryCombo>(whois, "1021")->Count(), 7);
    QCOMPARE(Control<COXHistoryCombo>(whois, "1019")->Count(), 0);
  }
};

MORVANE_PAGE_TEST_MAIN(CTextServicePagesTest)

#include "TextServicePagesTest.moc"
