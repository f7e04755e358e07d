// The network status pages driven as a user would, on the stack of the test's own namespace.

#include <QCheckBox>
#include <QHostAddress>
#include <QRadioButton>
#include <QTcpServer>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

#include "PageDriver.h"
#include "pages/netstatus/NetStatusPages.h"
#include "view/ResultEdit.h"
#include "view/ResultList.h"

class CNetStatusPagesTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;

  static QCheckBox* Box(QWidget& page, const char* id) { return Control<QCheckBox>(page, id); }

 private Q_SLOTS:
  void init() {
    CollectMessages(m_messages);
    QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane")).clear();
  }

  // "모두" checks and locks the five boxes; the five checked one by one make the whole mask
  // but leave "모두" as it was until the page is made again.
  void netStatsAllBoxRules() {
    const char* const sections[] = {"1007", "1006", "1097", "1098", "1099"};
    {
      CNetStatsPage page;
      QVERIFY(Box(page, "1051")->isChecked());
      for (const char* id : sections) QVERIFY(Box(page, id)->isChecked() && !Box(page, id)->isEnabled());
      Box(page, "1051")->click();
      for (const char* id : sections) QVERIFY(!Box(page, id)->isChecked() && Box(page, id)->isEnabled());
      for (const char* id : sections) Box(page, id)->click();
      QVERIFY(!Box(page, "1051")->isChecked());
      page.SaveSettings();
      QCOMPARE(QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane"))
                   .value(QStringLiteral("NetStat2/Check"))
                   .toUInt(),
               31u);
    }
    CNetStatsPage again;
    QVERIFY(Box(again, "1051")->isChecked());
    QVERIFY(!Box(again, "1007")->isEnabled());
  }

  // Only TCP chosen: one section, and the report is the title and the text. A run leaves the
  // locked boxes locked.
  void netStatsRunPrintsTheChosenSection() {
    CNetStatsPage page;
    Box(page, "1051")->click();
    Box(page, "1007")->click();
    QVERIFY(RunToEnd(page));
    const std::string text = Control<CResultEdit>(page, "1005")->ResultText();
    QVERIFY2(text.starts_with("TCP Statistics:\r\nActive opens \t\t\t"), text.c_str());
    QVERIFY(text.find("UDP Statistics:") == std::string::npos);
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(report, "네트워크 통계\r\n\r\n" + text);
    Box(page, "1051")->click();
    QVERIFY(RunToEnd(page));
    QVERIFY(!Box(page, "1006")->isEnabled());
    QVERIFY(Control<CResultEdit>(page, "1005")->ResultText().find("\r\nlo\r\n\t\tSend\tRecv\r\n") !=
            std::string::npos);
    ExpectIdle(page);
    QVERIFY(m_messages.empty());
  }

  void connectionsListsAListenerOnceAndStopsWithinASecondWhenPolling() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const std::string port = std::to_string(server.serverPort());

    auto page = std::make_unique<CConnectionsPage>();
    QCOMPARE(Control<QTimeEdit>(*page, "1350")->text(), QStringLiteral("00:05"));
    QVERIFY(Control<QRadioButton>(*page, "1092")->isChecked());
    Control<QRadioButton>(*page, "1026")->click();  // TCP only
    QVERIFY(RunToEnd(*page));
    const auto rows = Control<CResultList>(*page, "1013")->Rows();
    bool listed = false;
    for (const auto& row : rows) {
      QCOMPARE(row[0], std::string("TCP"));
      listed = listed || (row[1].ends_with(":" + port) && row[2] == "0.0.0.0:0" &&
                          row[3] == "LISTENING");
    }
    QVERIFY(listed);
    std::string report;
    QVERIFY(page->GetResults(report));
    QVERIFY(report.starts_with("활성 연결\r\n\r\n프로토콜\t로컬 주소\t원격 주소\t현재 상태\t\r\n"));
    QVERIFY(report.find("\tLISTENING\t\r\n") != std::string::npos);

    // The owners' column shows with its box, and a run then fills it: this process owns the
    // listener.
    auto* list = Control<CResultList>(*page, "1013");
    QVERIFY(list->isColumnHidden(4));
    Control<QCheckBox>(*page, "Process")->click();
    QVERIFY(!list->isColumnHidden(4));
    QVERIFY(RunToEnd(*page));
    const std::string owner = std::to_string(QCoreApplication::applicationPid()) + "/";
    bool owned = false;
    for (const auto& row : list->Rows()) {
      owned = owned || (row[1].ends_with(":" + port) && row[3] == "LISTENING" &&
                        row[4].starts_with(owner));
    }
    QVERIFY(owned);
    QVERIFY(page->GetResults(report));
    QVERIFY(report.starts_with("활성 연결\r\n\r\n프로토콜\t로컬 주소\t원격 주소\t현재 상태\t프로세스\t\r\n"));
    Control<QCheckBox>(*page, "Process")->click();
    QVERIFY(list->isColumnHidden(4));

    // Repeated polls, each after a "Start:" row; stop during the five-second wait.
    Control<QCheckBox>(*page, "1094")->click();
    Control<QPushButton>(*page, "go")->click();
    QTest::qWait(300);
    QVERIFY(page->IsRunning());
    QCOMPARE(Control<CResultList>(*page, "1013")->Rows().front().front(), std::string("Start:"));
    QSignalSpy finished(page.get(), &CToolPage::RunFinished);
    QElapsedTimer stopping;
    stopping.start();
    Control<QPushButton>(*page, "stop")->click();
    QVERIFY(finished.wait(1000));
    QVERIFY(stopping.elapsed() < 1000);
    ExpectIdle(*page);
    if (!ScreenshotFolder().isEmpty()) {
      Control<QCheckBox>(*page, "1094")->click();
      Control<QRadioButton>(*page, "1092")->click();
      QVERIFY(RunToEnd(*page));
      QVERIFY(SaveScreenshot(*page, QStringLiteral("connections"), QSize(760, 470)));
    }
  }

  void routeTableListsLoopbackAndItsReport() {
    CRouteTablePage page;
    QVERIFY(RunToEnd(page));
    const auto interfaces = Control<CResultList>(page, "1107")->Rows();
    QVERIFY(!interfaces.empty());
    QCOMPARE(interfaces.front(), (std::vector<std::string>{"127.0.0.1", "lo"}));
    std::string report;
    QVERIFY(page.GetResults(report));
    QVERIFY2(report.starts_with("라우팅 표\r\n\r\n인터페이스 목록\r\n 주소\t인터페이스\t\r\n127.0.0.1\tlo\t\r\n"),
             report.c_str());
    QVERIFY(report.find("\r\n\r\n라우팅 표\r\n네트워크 대상\t넷마스크\t게이트웨이\t인터페이스\t메트릭\t\r\n") !=
            std::string::npos);
    ExpectIdle(page);
    if (!ScreenshotFolder().isEmpty()) {
      QVERIFY(SaveScreenshot(page, QStringLiteral("routes"), QSize(760, 470)));
      CNetStatsPage stats;
      QVERIFY(RunToEnd(stats));
      QVERIFY(SaveScreenshot(stats, QStringLiteral("netstat"), QSize(760, 470)));
    }
  }
};

MORVANE_PAGE_TEST_MAIN(CNetStatusPagesTest)
#include "NetStatusPagesTest.moc"
