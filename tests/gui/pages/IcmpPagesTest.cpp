// The ping, trace route and ping scan pages against the namespace topology: a router and a
// server network that the test harness builds around this process.

#include <QCheckBox>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <memory>

#include "PageDriver.h"
#include "pages/icmp/PingPage.h"
#include "pages/icmp/PingScanPage.h"
#include "pages/icmp/TraceRoutePage.h"
#include "settings/OXHistoryCombo.h"
#include "view/ResultList.h"
#include "view/StatisticsDisplay.h"

namespace {

QString Topology(const char* name) {
  const QByteArray value = qgetenv(name);
  if (value.isEmpty()) qFatal("%s is not set: run under run-isolated --topology", name);
  return QString::fromLatin1(value);
}

QStringList Row(CResultList& list, int row) {
  QStringList cells;
  const QTreeWidgetItem* item = list.topLevelItem(row);
  for (int c = 0; item && c < list.columnCount(); ++c) cells << item->text(c);
  return cells;
}

QString Readout(QWidget& page, const char* id) {
  return Control<CStatisticsDisplay>(page, id)->text();
}

bool IsRed(QWidget& page, const char* id) {
  return Control<CStatisticsDisplay>(page, id)->TextColor() == QColor(255, 0, 0);
}

// A response-time cell: " %3d ms", a blank before the padded number.
bool IsTimeCell(const QString& cell) {
  static const QRegularExpression pattern(QStringLiteral("^ (  \\d| \\d\\d|\\d{3,}) ms$"));
  return pattern.match(cell).hasMatch();
}

void SetNumber(QWidget& page, const char* id, int value) {
  Control<QSpinBox>(page, id)->setValue(value);
}

}  // namespace

class CIcmpPagesTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;

 private Q_SLOTS:
  void init() { CollectMessages(m_messages); }

  void pingAnsweredFillsRowsReadoutsAndReport() {
    const QString server = Topology("MORVANE_TOPO_SERVER");
    CPingPage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(server);
    SetNumber(page, "1003", 3);  // pings
    SetNumber(page, "1004", 1);  // delay
    SetNumber(page, "1001", 2);  // time-out
    QVERIFY(RunToEnd(page));
    QVERIFY(m_messages.empty());

    auto& list = *Control<CResultList>(page, "1010");
    QCOMPARE(list.topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
      const QStringList cells = Row(list, i);
      QCOMPARE(cells[0], QStringLiteral(" %1 ").arg(i + 1));
      QCOMPARE(cells[1], server);
      QCOMPARE(cells[2], QString());
      QVERIFY2(IsTimeCell(cells[3]), qPrintable(cells[3]));
    }
    QCOMPARE(Readout(page, "1022"), QStringLiteral(" 0 %"));
    QCOMPARE(Readout(page, "1024"), QStringLiteral("0"));
    QVERIFY(!IsRed(page, "1022"));
    QVERIFY(Readout(page, "1020") != QStringLiteral("64000 ms"));

    std::string report;
    QVERIFY(page.GetResults(report));
    const std::string head = "핑\r\n원격 호스트 주소: " + server.toStdString() +
                             "\r\n대기 시간: 2 \r\n지연: 1 \r\n패킷 크기: 32 \r\n최대: ";
    QCOMPARE(report.substr(0, head.size()), head);
    QVERIFY(report.find("\t손상: 0\r\n\r\n # \tIP 주소\t호스트 이름\t응답 시간\t\r\n") !=
            std::string::npos);
    ExpectIdle(page);
  }

  void pingSilentLosesEverything() {
    CPingPage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(Topology("MORVANE_TOPO_SILENT"));
    SetNumber(page, "1003", 2);
    SetNumber(page, "1004", 1);
    SetNumber(page, "1001", 1);
    QVERIFY(RunToEnd(page));
    auto& list = *Control<CResultList>(page, "1010");
    QCOMPARE(list.topLevelItemCount(), 2);
    QCOMPARE(Row(list, 1), (QStringList{QStringLiteral(" 2 "), QStringLiteral("응답없음"),
                                        QString(), QString()}));
    QCOMPARE(Readout(page, "1019"), QStringLiteral("  0 ms"));
    QCOMPARE(Readout(page, "1020"), QStringLiteral("64000 ms"));
    QCOMPARE(Readout(page, "1023"), QStringLiteral("  0 ms"));
    QCOMPARE(Readout(page, "1022"), QStringLiteral("100 %"));
    QCOMPARE(Readout(page, "1024"), QStringLiteral("2"));
    QVERIFY(IsRed(page, "1022") && IsRed(page, "1024"));

    Control<QPushButton>(page, "clear")->click();
    QCOMPARE(list.topLevelItemCount(), 0);
    QCOMPARE(Readout(page, "1022"), QStringLiteral("0 %"));
    QVERIFY(!IsRed(page, "1022"));
  }

  void pingRefusesBadInputBeforeStarting() {
    CPingPage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QString());
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text, QStringLiteral("대상 서버를 입력해야 합니다"));

    Control<COXHistoryCombo>(page, "1029")->SetEditText(Topology("MORVANE_TOPO_SERVER"));
    auto* delay = Control<QSpinBox>(page, "1004");
    delay->selectAll();
    QTest::keyClicks(delay, QStringLiteral("0"));
    Control<QPushButton>(page, "go")->click();
    QVERIFY(!page.IsRunning());
    QCOMPARE(m_messages.size(), size_t{2});
    QCOMPARE(m_messages[1].text, QStringLiteral("1에서 32000 사이의 정수를 입력하십시오."));
  }

  // Blanks are no host: refused with message 139 before anything starts, and neither the list
  // nor the history that the page saves when it closes gains the blank text.
  void blankHostStartsNothingAndKeepsTheHistory() {
    for (const char* history : {"Ping", "TraceRoute"}) {
      for (const QString& blank : {QStringLiteral("   "), QStringLiteral(" \t ")}) {
        const QString name = QString::fromLatin1(history);
        QSettings(kHistoryCompany, kHistoryApplication)
            .setValue(QStringLiteral("HistoryCombo/") + name, QStringLiteral("kept.example"));
        m_messages.clear();
        std::unique_ptr<CToolPage> page;
        if (name == QStringLiteral("Ping"))
          page = std::make_unique<CPingPage>();
        else
          page = std::make_unique<CTraceRoutePage>();
        auto* host = Control<COXHistoryCombo>(*page, "1029");
        QCOMPARE(host->Entries(), QStringList{QStringLiteral("kept.example")});
        host->SetEditText(blank);
        Control<QPushButton>(*page, "go")->click();
        QVERIFY(!page->IsRunning());
        QCOMPARE(m_messages.size(), size_t{1});
        QCOMPARE(m_messages[0].text, QStringLiteral("대상 서버를 입력해야 합니다"));
        QCOMPARE(host->Entries(), QStringList{QStringLiteral("kept.example")});
        QCOMPARE(Control<CResultList>(*page, "1010")->topLevelItemCount(), 0);
        page.reset();
        QCOMPARE(QSettings(kHistoryCompany, kHistoryApplication)
                     .value(QStringLiteral("HistoryCombo/") + name)
                     .toString(),
                 QStringLiteral("kept.example"));
      }
    }
  }

  void pingUnresolvableHost() {
    CPingPage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QStringLiteral("no-such-host.invalid"));
    QVERIFY(RunToEnd(page));
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text,
             QStringLiteral("원격 호스트 주소를 분해할 수 없습니다: no-such-host.invalid"));
    QCOMPARE(m_messages[0].title, QStringLiteral("Morvane - 핑"));
    QCOMPARE(Control<CResultList>(page, "1010")->topLevelItemCount(), 0);
  }

  void traceRouteListsRouterThenServer() {
    const QString server = Topology("MORVANE_TOPO_SERVER");
    CTraceRoutePage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(server);
    SetNumber(page, "1001", 2);
    QVERIFY(RunToEnd(page));
    auto& list = *Control<CResultList>(page, "1010");
    QCOMPARE(list.topLevelItemCount(), 2);
    QCOMPARE(Row(list, 0)[1], Topology("MORVANE_TOPO_ROUTER"));
    QCOMPARE(Row(list, 1)[1], server);
    for (int i = 0; i < 2; ++i) QVERIFY2(IsTimeCell(Row(list, i)[3]), qPrintable(Row(list, i)[3]));
    std::string report;
    QVERIFY(page.GetResults(report));
    const std::string head = "경로 추적\r\n원격 호스트 주소: " + server.toStdString() +
                             "\r\n대기 시간: 2 \r\n지연: 1000 \r\n패킷 크기: 32 \r\n"
                             "최대 노드(홉): 30 \r\n # \tIP 주소\t호스트 이름\t응답 시간\t\r\n";
    QCOMPARE(report.substr(0, head.size()), head);
    ScreenshotIfAsked(page, QStringLiteral("trace"));
  }

  // An IPv6 target fills the same rows; the address column holds the widest IPv6 address.
  void pingIpv6AddressListsItInCompressedForm() {
    const QString server = Topology("MORVANE_TOPO6_SERVER");
    CPingPage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(QStringLiteral("2001:db8:2:0:0::1"));
    SetNumber(page, "1003", 3);
    SetNumber(page, "1004", 1);
    SetNumber(page, "1001", 2);
    QVERIFY(RunToEnd(page));
    QVERIFY(m_messages.empty());
    auto& list = *Control<CResultList>(page, "1010");
    QCOMPARE(list.topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(Row(list, i)[1], server);
      QVERIFY2(IsTimeCell(Row(list, i)[3]), qPrintable(Row(list, i)[3]));
    }
    QVERIFY(list.columnWidth(1) >
            list.fontMetrics().horizontalAdvance(QString::fromStdString(kWidestIpv6Address)));
    QCOMPARE(Readout(page, "1022"), QStringLiteral(" 0 %"));
    if (!ScreenshotFolder().isEmpty()) {
      QVERIFY(SaveScreenshot(page, QStringLiteral("ping6"), QSize(790, 440)));
    }
  }

  void traceRouteStopDuringLongTimeout() {
    CTraceRoutePage page;
    Control<COXHistoryCombo>(page, "1029")->SetEditText(Topology("MORVANE_TOPO_SILENT"));
    SetNumber(page, "1001", 60);
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    Control<QPushButton>(page, "go")->click();
    QTest::qWait(300);
    QVERIFY(page.IsRunning());
    Control<QPushButton>(page, "stop")->click();
    QVERIFY(finished.wait(2000));
    ExpectIdle(page);
  }

  void closingMidEchoEndsAtOnce() {
    auto page = std::make_unique<CPingPage>();
    Control<COXHistoryCombo>(*page, "1029")->SetEditText(Topology("MORVANE_TOPO_SILENT"));
    SetNumber(*page, "1001", 360);  // an echo that waits six minutes for its reply
    Control<QPushButton>(*page, "go")->click();
    QVERIFY(CloseWhileRunning(std::move(page)) < 1000);
  }

  void pingScanWalksTheRange() {
    // The last two answering addresses and the silent one after them.
    const QStringList answering = Topology("MORVANE_TOPO_ANSWERING").split(QLatin1Char(' '));
    const QString first = answering.value(answering.size() - 2);
    QStringList octets = answering.last().split(QLatin1Char('.'));
    octets[3] = QString::number(octets[3].toInt() + 1);
    const QString last = octets.join(QLatin1Char('.'));
    CPingScanPage page;
    // Given backwards: the lower address goes first.
    Control<COXHistoryCombo>(page, "1029")->SetEditText(last);
    Control<COXHistoryCombo>(page, "1030")->SetEditText(first);
    SetNumber(page, "1004", 0);
    SetNumber(page, "1001", 1);
    QVERIFY(RunToEnd(page, 60000));
    auto& list = *Control<CResultList>(page, "1010");
    QCOMPARE(list.topLevelItemCount(), 3);
    QCOMPARE(Row(list, 0)[1], first);
    QCOMPARE(Row(list, list.topLevelItemCount() - 1)[1], last);
    int answered = 0;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
      const QStringList cells = Row(list, i);
      if (cells[3] == QStringLiteral("응답없음")) {
        QCOMPARE(cells[4], QString());
      } else {
        QVERIFY2(IsTimeCell(cells[3]), qPrintable(cells[3]));
        QCOMPARE(cells[4], cells[1]);
        ++answered;
      }
    }
    QCOMPARE(answered, 2);
    std::string report;
    QVERIFY(page.GetResults(report));
    QVERIFY(report.rfind("핑 검색\r\n호스트 주소(시작): " + last.toStdString() +
                             "\r\n호스트 주소(끝): " + first.toStdString() + "\r\n",
                         0) == 0);
    if (!ScreenshotFolder().isEmpty()) {
      QVERIFY(SaveScreenshot(page, QStringLiteral("pingscan"), QSize(790, 440)));
    }
  }
};

MORVANE_PAGE_TEST_MAIN(CIcmpPagesTest)

#include "IcmpPagesTest.moc"
