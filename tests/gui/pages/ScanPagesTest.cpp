// The name, port and service scan pages driven as a user would, against fixture listeners on
// the isolated namespace's loopback and the names of its /etc/hosts (127.0.0.1 localhost,
// 127.0.0.2 finger.test); and the radio group that holds the port scan's protocol.

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FixtureServer.h"
#include "PageDriver.h"
#include "net/ServiceNames.h"
#include "pages/scan/NameScanPage.h"
#include "pages/scan/PortScanPage.h"
#include "pages/scan/ServiceScanPage.h"
#include "settings/OXHistoryCombo.h"
#include "settings/ProfileStore.h"
#include "view/ResultList.h"
#include "view/StatisticsDisplay.h"

namespace {

using Rows = std::deque<std::vector<std::string>>;

void SetHosts(QWidget& page, const QString& start, const QString& end) {
  Control<COXHistoryCombo>(page, "1018")->SetEditText(start);
  Control<COXHistoryCombo>(page, "1019")->SetEditText(end);
}

void SetNumber(QWidget& page, const char* id, int value) {
  Control<QSpinBox>(page, id)->setValue(value);
}

Rows ListRows(QWidget& page) { return Control<CResultList>(page, "1013")->Rows(); }

QString Readout(QWidget& page, const char* id) {
  return Control<CStatisticsDisplay>(page, id)->text();
}

std::string Report(CToolPage& page) {
  std::string report;
  if (!page.GetResults(report)) qFatal("no report");
  return report;
}

// The scans' service cell: the services.dat text of (port, TCP), which must be there.
std::string ServiceText(uint32_t port, int protocol = kServiceTcp) {
  std::string text;
  if (!ProgramServiceNameTable().Lookup(port, protocol, text)) {
    qFatal("services.dat has no entry for port %u", port);
  }
  return text;
}

}  // namespace

class CScanPagesTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;

 private Q_SLOTS:
  void init() {
    CollectMessages(m_messages);
    QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane")).clear();
  }

  // Given backwards; the namespace's hosts file names the first four, the fifth has no name.
  void nameScanListsTheHostsNamesInAddressOrder() {
    CNameScanPage page;
    SetHosts(page, QStringLiteral("127.0.0.5"), QStringLiteral(" 127.0.0.1 "));
    QVERIFY(RunToEnd(page));
    QCOMPARE(ListRows(page), (Rows{{" 1 ", "localhost", "127.0.0.1"},
                                   {" 2 ", "finger.test", "127.0.0.2"},
                                   {" 3 ", "whois.test", "127.0.0.3"},
                                   {" 4 ", "dns.test", "127.0.0.4"},
                                   {" 5 ", "알 수 없음", "127.0.0.5"}}));
    QCOMPARE(Report(page), std::string("DNS 검색\r\n"
                                       "호스트 주소(시작): 127.0.0.5\r\n"
                                       "호스트 주소(끝): 127.0.0.1\r\n\r\n"
                                       " # \t 호스트 이름 \t 주소\t\r\n"
                                       " 1 \tlocalhost\t127.0.0.1\t\r\n"
                                       " 2 \tfinger.test\t127.0.0.2\t\r\n"
                                       " 3 \twhois.test\t127.0.0.3\t\r\n"
                                       " 4 \tdns.test\t127.0.0.4\t\r\n"
                                       " 5 \t알 수 없음\t127.0.0.5\t\r\n"));
    QCOMPARE(Control<COXHistoryCombo>(page, "1019")->Entries().value(0),
             QStringLiteral("127.0.0.1"));
    QVERIFY(m_messages.empty());
    ExpectIdle(page);
    ScreenshotIfAsked(page, QStringLiteral("namescan"));
  }

  // Ports given the wrong way round: the fields are put right before the run, which lists
  // each listening port once with its service and first words.
  void portScanListsTheListeningPorts() {
    const std::string address = "127.0.0.5";
    CFixtureServer ftp(address, 21, SOCK_STREAM, {CFixtureStep::Send("220 fixture ftp\r\n")});
    CFixtureServer ssh(address, 22, SOCK_STREAM, {CFixtureStep::Send("SSH-2.0-fixture\r\n")});
    CFixtureServer web(address, 80, SOCK_STREAM, {CFixtureStep::Close()});
    CPortScanPage page;
    SetHosts(page, QText(address), QText(address));
    SetNumber(page, "1053", 82);
    SetNumber(page, "1054", 20);
    Control<QCheckBox>(page, "1058")->setChecked(true);
    QVERIFY(RunToEnd(page));
    QCOMPARE(Control<QSpinBox>(page, "1053")->value(), 20);
    QCOMPARE(Control<QSpinBox>(page, "1054")->value(), 82);
    const Rows expected{{" 127.0.0.5 ", " 21 ", ServiceText(21), "220 fixture ftp"},
                        {" 127.0.0.5 ", " 22 ", ServiceText(22), "SSH-2.0-fixture"},
                        {" 127.0.0.5 ", " 80 ", ServiceText(80), ""}};
    QCOMPARE(ListRows(page), expected);
    QCOMPARE(Readout(page, "1055"), QStringLiteral("IP: 127.0.0.5   포트: 82"));
    QCOMPARE(Control<CStatisticsDisplay>(page, "1055")->TextColor(), QColor(255, 255, 0));
    std::string rows;
    for (const auto& row : expected) {
      for (const std::string& cell : row) rows += cell + "\t";
      rows += "\r\n";
    }
    QCOMPARE(Report(page),
             "포트 검색\r\n"
             "호스트 주소(시작): 127.0.0.5\r\n"
             "호스트 주소(끝): 127.0.0.5\r\n\r\n"
             "포트(시작): 20\r\n"
             "포트(끝): 82\r\n"
             "IP 번호\t포트\t서비스\t응답\t\r\n" +
                 rows);
    QVERIFY(m_messages.empty());
    ExpectIdle(page);
    ScreenshotIfAsked(page, QStringLiteral("portscan"));
  }

  // The protocol group's UDP button makes a UDP scan: one blank goes out, the answer lists
  // the port.
  void portScanOverUdp() {
    CFixtureServer echo("127.0.0.5", 7, SOCK_DGRAM,
                        {CFixtureStep::Expect(""), CFixtureStep::Send("pong")});
    CPortScanPage page;
    SetHosts(page, QStringLiteral("127.0.0.5"), QString());
    SetNumber(page, "1053", 7);
    SetNumber(page, "1054", 7);
    Control<QRadioButton>(page, "1025")->setChecked(true);
    Control<QCheckBox>(page, "1058")->setChecked(true);
    QVERIFY(RunToEnd(page));
    QCOMPARE(ListRows(page), (Rows{{" 127.0.0.5 ", " 7 ", ServiceText(7, kServiceUdp), "pong"}}));
    QCOMPARE(echo.Received(), std::vector<std::string>{" "});
  }

  // The stored "Type" checks its button (a value no button has, the default's) and saving
  // writes the checked button's value under the same name.
  void portScanTypeIsARadioGroup() {
    const struct {
      std::optional<quint32> stored;
      const char* checked;
      quint32 saved;
    } cases[] = {{std::nullopt, "1026", 1}, {1, "1026", 1}, {2, "1025", 2}, {9, "1026", 1}};
    const QString section = QStringLiteral("PortScan");
    for (const auto& c : cases) {
      QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane")).clear();
      if (c.stored) WriteProfileValue(section, QStringLiteral("Type"), *c.stored);
      CPortScanPage page;
      const QString what = QStringLiteral("stored %1").arg(c.stored ? int(*c.stored) : -1);
      QVERIFY2(Control<QRadioButton>(page, c.checked)->isChecked(), qPrintable(what));
      QCOMPARE(Control<QGroupBox>(page, "1093")->title(), QStringLiteral("프로토콜"));
      QVERIFY(page.SaveSettings());
      quint32 saved = 0;
      QVERIFY(ReadProfileValue(section, QStringLiteral("Type"), saved));
      QVERIFY2(saved == c.saved, qPrintable(what));
    }
    // A click is what is stored, and what the page shows next time.
    {
      CPortScanPage page;
      Control<QRadioButton>(page, "1025")->click();
      QVERIFY(!Control<QRadioButton>(page, "1026")->isChecked());
      QVERIFY(page.SaveSettings());
    }
    quint32 saved = 0;
    QVERIFY(ReadProfileValue(section, QStringLiteral("Type"), saved));
    QCOMPARE(saved, 2u);
    CPortScanPage again;
    QVERIFY(Control<QRadioButton>(again, "1025")->isChecked());
  }

  void serviceScanListsTheAddressesThatAccept() {
    CFixtureServer finger("127.0.0.2", 8080, SOCK_STREAM, {CFixtureStep::Close()});
    CFixtureServer other("127.0.0.5", 8080, SOCK_STREAM, {CFixtureStep::Close()});
    CServiceScanPage page;
    SetHosts(page, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.6"));
    SetNumber(page, "1056", 8080);
    Control<QCheckBox>(page, "1048")->setChecked(true);
    SetNumber(page, "parallel", 3);
    QVERIFY(RunToEnd(page));
    const std::string service = ServiceText(8080);
    QCOMPARE(ListRows(page), (Rows{{" 127.0.0.2 ", "finger.test", service},
                                   {" 127.0.0.5 ", "알 수 없음", service}}));
    QVERIFY2(Readout(page, "1057").startsWith(QStringLiteral("127.0.0.")),
             qPrintable(Readout(page, "1057")));
    QCOMPARE(Report(page),
             "서비스 검색\r\n"
             "호스트 또는 IP 주소(시작): 127.0.0.1\r\n"
             "호스트 또는 IP 주소(끝): 127.0.0.6\r\n"
             "포트: 8080\r\n\r\n"
             " 주소\t 호스트 이름 \t서비스\t\r\n"
             " 127.0.0.2 \tfinger.test\t" +
                 service + "\t\r\n" + " 127.0.0.5 \t알 수 없음\t" + service + "\t\r\n");
    ExpectIdle(page);
    ScreenshotIfAsked(page, QStringLiteral("servicescan"));
  }

  // The start history keeps six entries, the end history 25.
  void serviceScanStartHistoryIsShort() {
    CServiceScanPage page;
    QCOMPARE(Control<COXHistoryCombo>(page, "1018")->GetMaxHistoryCount(), 6);
    QCOMPARE(Control<COXHistoryCombo>(page, "1019")->GetMaxHistoryCount(), 25);
  }

  // A blank start host is refused with message 106 on every page; nothing starts.
  void blankStartHostStartsNothing() {
    const std::vector<std::function<CToolPage*()>> pages{[] { return new CNameScanPage; },
                                                         [] { return new CPortScanPage; },
                                                         [] { return new CServiceScanPage; }};
    for (const auto& make : pages) {
      std::unique_ptr<CToolPage> page(make());
      CollectMessages(m_messages);
      SetHosts(*page, QStringLiteral("   "), QStringLiteral("127.0.0.1"));
      Control<QPushButton>(*page, "go")->click();
      QVERIFY(!page->IsRunning());
      QCOMPARE(m_messages.size(), size_t{1});
      QCOMPARE(m_messages[0].text, QStringLiteral("원격 호스트 주소가 잘못되었습니다."));
      QVERIFY(Control<CResultList>(*page, "1013")->Rows().empty());
    }
  }

  // Probes of an address that never answers, without a time limit (port scan) or within the
  // five rounds (service scan): closing the page stops them at once. The inputs, the
  // protocol buttons among them, stay disabled while the scan runs.
  void closingWhileScanningEndsAtOnce() {
    const QString silent = QString::fromLatin1(qgetenv("MORVANE_SILENT_ADDR"));
    QVERIFY(!silent.isEmpty());
    {
      auto page = std::make_unique<CPortScanPage>();
      SetHosts(*page, silent, silent);
      SetNumber(*page, "1050", 0);  // no limit
      Control<QPushButton>(*page, "go")->click();
      QVERIFY(page->IsRunning());
      QVERIFY(!Control<QRadioButton>(*page, "1025")->isEnabled());
      QVERIFY(!Control<QSpinBox>(*page, "parallel")->isEnabled());
      QVERIFY(CloseWhileRunning(std::move(page)) < 1000);
    }
    {
      auto page = std::make_unique<CServiceScanPage>();
      SetHosts(*page, silent, silent);
      Control<QPushButton>(*page, "go")->click();
      QVERIFY(CloseWhileRunning(std::move(page)) < 1000);
    }
  }
};

MORVANE_PAGE_TEST_MAIN(CScanPagesTest)

#include "ScanPagesTest.moc"
