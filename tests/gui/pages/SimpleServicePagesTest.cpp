// The quote of the day, daytime and character generator pages driven as a user would,
// against xinetd's daytime and chargen (127.0.0.7) and fixture servers.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "FixtureServer.h"
#include "PageDriver.h"
#include "pages/textservice/CharGenPage.h"
#include "pages/textservice/DaytimePage.h"
#include "pages/textservice/QuotePage.h"
#include "settings/OXHistoryCombo.h"
#include "settings/ProfileStore.h"
#include "tools/textservice/SimpleServices.h"
#include "view/ResultEdit.h"
#include "view/StatisticsDisplay.h"

namespace {

const QString kInetd = QStringLiteral("127.0.0.7");
constexpr const char* kFixtureAddr = "127.0.0.5";

QString Shown(QWidget& page, const char* display) {
  return Control<CStatisticsDisplay>(page, display)->text();
}

// True when the UI thread runs a timer within `guardMs`: the page did not freeze.
bool Responsive(int guardMs = 2000) {
  bool fired = false;
  QTimer::singleShot(1, [&fired] { fired = true; });
  QElapsedTimer waited;
  waited.start();
  while (!fired && waited.elapsed() < guardMs) QTest::qWait(1);
  return fired;
}

}  // namespace

class CSimpleServicePagesTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;

 private Q_SLOTS:
  void init() {
    CollectMessages(m_messages);
    QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane")).clear();
  }

  void daytimeFirstStartOffersServersNoneSelected() {
    CDaytimePage page;
    auto* hosts = Control<COXHistoryCombo>(page, "1029");
    QCOMPARE(hosts->Count(), 92);
    QCOMPARE(hosts->Entries().value(0), QStringLiteral("time.nist.gov"));
    QCOMPARE(hosts->EditText(), QString());
    QVERIFY(Control<QRadioButton>(page, "1009")->isChecked());  // TCP by default
    QVERIFY(!Control<QRadioButton>(page, "1008")->isChecked());
    QCOMPARE(Control<CStatisticsDisplay>(page, "1033")->TextColor(), QColor(0, 255, 0));
  }

  void daytimeOverTcpAndUdp() {
    for (const char* radio : {"1009", "1008"}) {
      CDaytimePage page;
      Control<QRadioButton>(page, radio)->setChecked(true);
      Control<COXHistoryCombo>(page, "1029")->SetEditText(kInetd);
      QVERIFY(RunToEnd(page));
      const QString time = Shown(page, "1033");
      QVERIFY2(time.endsWith(QStringLiteral(" UTC")), qPrintable(time));
      std::string report;
      QVERIFY(page.GetResults(report));
      QCOMPARE(report,
               "서버 시간\r\n원격 호스트 주소: 127.0.0.7\r\n" + time.toStdString() + "\r\n");
      QCOMPARE(Control<COXHistoryCombo>(page, "1029")->Entries().value(0), kInetd);
      ExpectIdle(page);
      QVERIFY(m_messages.empty());
      if (std::string_view(radio) == "1008") ScreenshotIfAsked(page, QStringLiteral("daytime"), QSize(900, 440));
    }
  }

  void daytimeSocketTypeIsStored() {
    {
      CDaytimePage page;
      Control<QRadioButton>(page, "1008")->setChecked(true);
      QVERIFY(page.SaveSettings());
    }
    quint32 stored = 0;
    QVERIFY(ReadProfileValue(QStringLiteral("Daytime"), QStringLiteral("SocketType"), stored));
    QCOMPARE(stored, quint32{2});
    CDaytimePage page;
    QVERIFY(Control<QRadioButton>(page, "1008")->isChecked());
  }

  void daytimeWithoutHostAsksForOne() {
    CDaytimePage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QStringLiteral("  "));
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text, QStringLiteral("대상 서버를 입력해야 합니다"));
    QCOMPARE(m_messages[0].title, QStringLiteral("Morvane"));
  }

  // A datagram server that never answers: the run waits until stop, which ends it with the
  // display empty and no message.
  void daytimeSilentUdpServerWaitsUntilStop() {
    const QByteArray silent = qgetenv("MORVANE_SILENT_ADDR");
    QVERIFY(!silent.isEmpty());
    CDaytimePage page;
    Control<QRadioButton>(page, "1008")->setChecked(true);
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QString::fromLatin1(silent));
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    Control<QPushButton>(page, "go")->click();
    QTest::qWait(500);
    QVERIFY(page.IsRunning());
    QVERIFY(!Control<QRadioButton>(page, "1009")->isEnabled());
    Control<QPushButton>(page, "stop")->click();
    QVERIFY(finished.wait(2000));
    QCOMPARE(Shown(page, "1033"), QString());
    QVERIFY(m_messages.empty());
    ExpectIdle(page);
    QVERIFY(Control<QRadioButton>(page, "1009")->isEnabled());
  }

  void daytimeAnswerWithNulsAndNoLineEnd() {
    CFixtureServer server(kFixtureAddr, kDaytimePort,
                          CFixtureServer::Answer(std::string("12:00\0\0 UTC", 11)),
                          CFixtureServer::EFirstLine::Skip);
    CDaytimePage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QString::fromLatin1(kFixtureAddr));
    QVERIFY(RunToEnd(page));
    QCOMPARE(Shown(page, "1033"), QStringLiteral("12:00"));
    Control<QPushButton>(page, "clear")->click();
    QCOMPARE(Shown(page, "1033"), QString());
  }

  // The read-outs and the first chunks show while the stream runs; stop keeps them.
  void chargenShowsReadoutsWhileRunning() {
    CCharGenPage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QStringLiteral("http://127.0.0.7/"));
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    Control<QPushButton>(page, "go")->click();
    QVERIFY(page.IsRunning());
    QTRY_VERIFY(Shown(page, "1030") != QStringLiteral("0 Bytes"));
    const QString early = Shown(page, "1030");
    QVERIFY(Responsive());
    QTRY_VERIFY(Shown(page, "1030") != early);  // still counting
    // Three chunks of at most 512 bytes each, from the stream's first line on.
    QTRY_VERIFY(Control<CResultEdit>(page, "1010")->ResultText().size() >= 3);
    const std::string& shown = Control<CResultEdit>(page, "1010")->ResultText();
    QVERIFY(shown.size() <= 3 * 512);
    QVERIFY(shown.starts_with("!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    QVERIFY(page.IsRunning());
    Control<QPushButton>(page, "stop")->click();
    QVERIFY(finished.wait(2000));
    ExpectIdle(page);
    QVERIFY(m_messages.empty());
    // The history holds what was typed and, on top, the host it became.
    QCOMPARE(Control<COXHistoryCombo>(page, "1029")->Entries().mid(0, 2),
             QStringList({kInetd, QStringLiteral("http://127.0.0.7/")}));
    QCOMPARE(Control<COXHistoryCombo>(page, "1029")->EditText(), kInetd);

    std::string report;
    QVERIFY(page.GetResults(report));
    const std::string head =
        "문자 생성기\r\n원격 호스트 주소: 127.0.0.7\r\n총: " + Shown(page, "1030").toStdString() +
        "\r\n시간: " + Shown(page, "1031").toStdString() + "\r\n평균: ";
    QCOMPARE(report.substr(0, head.size()), head);
    QVERIFY(report.ends_with(shown + "\r\n"));
    ScreenshotIfAsked(page, QStringLiteral("chargen"), QSize(900, 440));

    Control<QPushButton>(page, "clear")->click();
    QCOMPARE(Shown(page, "1030"), QStringLiteral("0 Bytes"));
    QCOMPARE(Shown(page, "1031"), QStringLiteral("0.0 sec"));
    QCOMPARE(Shown(page, "1034"), QStringLiteral("0 bps"));
    QCOMPARE(Control<CResultEdit>(page, "1010")->ResultText(), std::string());
  }

  void chargenWithoutHostAsksForOne() {
    CCharGenPage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QString());
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text, QStringLiteral("대상 서버를 입력해야 합니다"));
    QCOMPARE(Control<COXHistoryCombo>(page, "1029")->Count(), 0);
  }

  // A server that floods NUL bytes and never closes: the page keeps answering, shows at most
  // three chunks, and stop ends the run.
  void chargenFloodOfNulsEndsAtStop() {
    CFixtureServer flood(kFixtureAddr, kCharGenPort,
                         CFixtureServer::Flood(std::string(1 << 20, '\0')),
                         CFixtureServer::EFirstLine::Skip);
    CCharGenPage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QString::fromLatin1(kFixtureAddr));
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    Control<QPushButton>(page, "go")->click();
    QTRY_VERIFY(Shown(page, "1030") != QStringLiteral("0 Bytes"));
    QVERIFY(Responsive());
    QVERIFY(page.IsRunning());
    Control<QPushButton>(page, "stop")->click();
    QVERIFY(finished.wait(2000));
    QVERIFY(Control<CResultEdit>(page, "1010")->ResultText().size() <= 3 * 512);
  }

  void closingRunningPagesNeitherHangsNorCrashes() {
    const QByteArray silent = qgetenv("MORVANE_SILENT_ADDR");
    QVERIFY(!silent.isEmpty());
    CFixtureServer quiet(kFixtureAddr, kQuotePort, SOCK_STREAM,
                         {CFixtureStep::Send("Patience.\n"), CFixtureStep::StallUntilClosed()});
    auto daytime = std::make_unique<CDaytimePage>();
    Control<QRadioButton>(*daytime, "1008")->setChecked(true);
    Control<COXHistoryCombo>(*daytime, "1029")->SetEditText(QString::fromLatin1(silent));
    auto chargen = std::make_unique<CCharGenPage>();
    Control<COXHistoryCombo>(*chargen, "1029")->SetEditText(kInetd);
    auto quote = std::make_unique<CQuotePage>();
    Control<COXHistoryCombo>(*quote, "1018")->SetEditText(QString::fromLatin1(kFixtureAddr));
    for (QWidget* page :
         {static_cast<QWidget*>(daytime.get()), static_cast<QWidget*>(chargen.get()),
          static_cast<QWidget*>(quote.get())}) {
      Control<QPushButton>(*page, "go")->click();
    }
    QVERIFY(CloseWhileRunning(std::move(daytime)) < 1000);
    QVERIFY(CloseWhileRunning(std::move(chargen)) < 1000);
    QVERIFY(CloseWhileRunning(std::move(quote)) < 1000);
  }

  void quoteShowsTheAnswerAndReportsTheComboText() {
    CFixtureServer server(kFixtureAddr, kQuotePort,
                          CFixtureServer::Answer("\"Be kind.\"\n  -- Anon\n"),
                          CFixtureServer::EFirstLine::Skip);
    CQuotePage page;
    Control<COXHistoryCombo>(page, "1018")->SetEditText(QStringLiteral(" 127.0.0.5 "));
    QVERIFY(RunToEnd(page));
    const std::string answer = "\"Be kind.\"\r\n  -- Anon\r\n";
    QCOMPARE(Control<CResultEdit>(page, "1012")->ResultText(), answer);
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(report, "오늘의 명언\r\n원격 호스트 주소: 127.0.0.5\r\n\r\n" + answer + "\r\n");
    QCOMPARE(Control<COXHistoryCombo>(page, "1018")->Entries().value(0),
             QStringLiteral("127.0.0.5"));
    ScreenshotIfAsked(page, QStringLiteral("quote"), QSize(900, 440));

    // Clear empties the host too: a second go does nothing.
    Control<QPushButton>(page, "clear")->click();
    QCOMPARE(Control<COXHistoryCombo>(page, "1018")->EditText(), QString());
    QCOMPARE(Control<CResultEdit>(page, "1012")->ResultText(), std::string());
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QVERIFY(m_messages.empty());
    QVERIFY(page.GetResults(report));
    QCOMPARE(report, std::string("오늘의 명언\r\n원격 호스트 주소: \r\n\r\n\r\n"));
  }

  void quoteServerThatNeverClosesEndsAtStop() {
    CFixtureServer server(kFixtureAddr, kQuotePort, SOCK_STREAM,
                          {CFixtureStep::Send("Patience.\n"), CFixtureStep::StallUntilClosed()});
    CQuotePage page;
    Control<COXHistoryCombo>(page, "1018")->SetEditText(QString::fromLatin1(kFixtureAddr));
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    Control<QPushButton>(page, "go")->click();
    QTRY_COMPARE(Control<CResultEdit>(page, "1012")->ResultText(), std::string("Patience.\r\n"));
    QVERIFY(Responsive());
    QVERIFY(page.IsRunning());
    Control<QPushButton>(page, "stop")->click();
    QVERIFY(finished.wait(2000));
    QVERIFY(m_messages.empty());
    ExpectIdle(page);
  }

  void quoteHistoryIsFirstSelected() {
    {
      CQuotePage page;
      Control<COXHistoryCombo>(page, "1018")->AddNewItemToHistory(QStringLiteral("qotd.test"));
    }  // the attached history saves itself
    CQuotePage page;
    QCOMPARE(Control<COXHistoryCombo>(page, "1018")->EditText(), QStringLiteral("qotd.test"));
  }
};

MORVANE_PAGE_TEST_MAIN(CSimpleServicePagesTest)

#include "SimpleServicePagesTest.moc"
