// The DNS lookup page against the test name server (nsd on 127.0.0.4 serving zone.test).

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

#include "PageDriver.h"
#include "pages/dns/DnsLookupPage.h"
#include "settings/OXHistoryCombo.h"
#include "view/ResultEdit.h"

namespace {

const QString kServer = QStringLiteral("127.0.0.4");

void Ask(QWidget& page, const QString& host, int row, const QString& server, bool verbose) {
  Control<COXHistoryCombo>(page, "1029")->SetEditText(host);
  Control<QComboBox>(page, "1096")->setCurrentIndex(row);
  Control<COXHistoryCombo>(page, "1097")->SetEditText(server);
  Control<QCheckBox>(page, "1098")->setChecked(verbose);
}

std::string Result(QWidget& page) { return Control<CResultEdit>(page, "1012")->ResultText(); }

// The header's ID is random per query: "ID=#" once it is seen to be a 16-bit number.
std::string MaskedId(std::string report) {
  const size_t start = report.find("ID=");
  if (start == std::string::npos) return report;
  const size_t digits = start + 3;
  const size_t end = report.find_first_not_of("0123456789", digits);
  if (end == digits || end - digits > 5 ||
      std::stoul(report.substr(digits, end - digits)) > 65535) {
    return report;
  }
  return report.replace(digits, end - digits, "#");
}

const std::string kHead =
    "DNS 조회\r\n원격 호스트 주소: zone.test\r\n검색 유형: MX - Mail Exchange\r\n"
    "DNS 서버: 127.0.0.4\r\n\r\n\r\n";

}  // namespace

class CDnsPagesTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;

 private Q_SLOTS:
  void init() { CollectMessages(m_messages); }

  void plainMxListsRecordsWithoutData() {
    CDnsLookupPage page;
    Ask(page, QStringLiteral("zone.test"), 15, kServer, false);
    QVERIFY(RunToEnd(page));
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(report,
             kHead +
                 "\r\n답변:\t\t이름=zone.test  유형=MX, 클래스=1, TTL=3600, RDLENGTH=10\r\n"
                 "이름=zone.test  유형=MX, 클래스=1, TTL=3600, RDLENGTH=10\r\n"
                 "\r\n인증 기록:\t이름=zone.test  유형=NS, 클래스=1, TTL=3600, RDLENGTH=6\r\n"
                 "\r\n추가 기록:\t이름=mail1.zone.test  유형=A, 클래스=1, TTL=3600, RDLENGTH=4\r\n"
                 "이름=mail2.zone.test  유형=A, 클래스=1, TTL=3600, RDLENGTH=4\r\n"
                 "이름=ns1.zone.test  유형=A, 클래스=1, TTL=3600, RDLENGTH=4\r\n");
    ExpectIdle(page);
  }

  void verboseMxShowsHeaderQuestionAndData() {
    CDnsLookupPage page;
    Ask(page, QStringLiteral("zone.test"), 15, kServer, true);
    QVERIFY(RunToEnd(page));
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(MaskedId(report),
             kHead +
                 "DNS 헤더:\tID=#, QR=1, OP 코드=0, RCODE=0\r\n\t\t인증 답변=예, 절단=아니요,\r\n"
                 "\t\t순환=예, 순환 가능=아니요\r\n"
                 "\t\tQDCOUNT=1, ANCOUNT=2, NSCOUNT=1, ARCOUNT=3\r\n"
                 "\r\n질문:\t\t이름=zone.test, QTYPE=MX, QCLASS=1\r\n"
                 "\r\n답변:\t\t이름=zone.test  유형=MX, 클래스=1, TTL=3600, RDLENGTH=10\r\n"
                 "등록정보: 10  익스체인지 호스트: mail1.zone.test\r\n"
                 "이름=zone.test  유형=MX, 클래스=1, TTL=3600, RDLENGTH=10\r\n"
                 "등록정보: 20  익스체인지 호스트: mail2.zone.test\r\n"
                 "\r\n인증 기록:\t이름=zone.test  유형=NS, 클래스=1, TTL=3600, RDLENGTH=6\r\n"
                 "DNS 서버:\tns1.zone.test\r\n"
                 "\r\n추가 기록:\t이름=mail1.zone.test  유형=A, 클래스=1, TTL=3600, RDLENGTH=4\r\n"
                 "IP 주소:\t\t198.51.100.10\r\n"
                 "이름=mail2.zone.test  유형=A, 클래스=1, TTL=3600, RDLENGTH=4\r\n"
                 "IP 주소:\t\t198.51.100.11\r\n"
                 "이름=ns1.zone.test  유형=A, 클래스=1, TTL=3600, RDLENGTH=4\r\n"
                 "IP 주소:\t\t127.0.0.4\r\n");
  }

  void systemResolverRowWithLoopbackAddress() {
    CDnsLookupPage page;
    Ask(page, QStringLiteral("127.0.0.1"), 0, QString(), false);
    QVERIFY(!Control<COXHistoryCombo>(page, "1097")->isEnabled());  // row 0 asks no server
    QVERIFY(RunToEnd(page));
    QCOMPARE(Result(page), std::string("공식 이름:\r\n\tlocalhost\r\n별명:\r\n\t(없음)\r\n"
                                       "주소:\r\n\t127.0.0.1\r\n"));
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(report.substr(0, report.find("\r\n\r\n\r\n")),
             std::string("DNS 조회\r\n원격 호스트 주소: 127.0.0.1\r\n"
                         "검색 유형: Use Winsock GetHostByX function"));
  }

  void inputMessages() {
    const struct {
      const char* host;
      int row;
      const char* server;
      const char* message;
    } cases[] = {
        {"", 1, "127.0.0.4", "원격 호스트 주소가 잘못되었습니다."},
        {"alice@", 1, "127.0.0.4", "원격 호스트 주소를 입력해야 합니다."},
        {"zone.test", -1, "127.0.0.4", "검색할 DNS 조회 유형을 선택해야 합니다."},
        {"zone.test", 1, "", "DNS 서버를 지정해야 합니다."},
        {"zone.test", 1, "  ", "DNS 서버 주소가 잘못되었습니다."},
    };
    for (const auto& c : cases) {
      m_messages.clear();
      CDnsLookupPage page;
      Ask(page, QString::fromUtf8(c.host), c.row, QString::fromUtf8(c.server), false);
      Control<QPushButton>(page, "go")->click();
      QVERIFY(!page.IsRunning());
      QCOMPARE(m_messages.size(), size_t{1});
      QCOMPARE(m_messages[0].text, QString::fromUtf8(c.message));
    }
  }

  void stopWhileWaitingShowsNoResponse() {
    CDnsLookupPage page;
    Ask(page, QStringLiteral("zone.test"), 1, QString::fromLatin1(qgetenv("MORVANE_SILENT_ADDR")),
        false);
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    Control<QPushButton>(page, "go")->click();
    QTest::qWait(300);
    QVERIFY(page.IsRunning());
    Control<QPushButton>(page, "stop")->click();
    QVERIFY(finished.wait(2000));
    QCOMPARE(Result(page), std::string("도메인을 조회할 수 없음"));
    ExpectIdle(page);
  }

  void closingMidQueryEndsAtOnce() {
    // The resolver would wait out its poll budget (90 s) for a server that never answers.
    auto page = std::make_unique<CDnsLookupPage>();
    Ask(*page, QStringLiteral("zone.test"), 1, QString::fromLatin1(qgetenv("MORVANE_SILENT_ADDR")),
        false);
    Control<QPushButton>(*page, "go")->click();
    QVERIFY(CloseWhileRunning(std::move(page)) < 1000);
  }

  // Today's types through an IPv6 server: the DNSKEY answer with its signatures (over TCP,
  // larger than a datagram), the header's DNSSEC line, and the DNSSEC box kept.
  void dnssecKeysFromAnIpv6Server() {
    {
      CDnsLookupPage page;
      Ask(page, QStringLiteral("signed.test"), 26, QString::fromLatin1(qgetenv("MORVANE_DNS_SERVER6")),
          true);
      Control<QCheckBox>(page, "dnssec")->setChecked(true);
      QVERIFY(RunToEnd(page));
      const std::string result = Result(page);
      QVERIFY(result.find("\t\t인증된 데이터=아니요, DNSSEC 확인=예\r\n") != std::string::npos);
      QVERIFY(result.find("유형=DNSKEY, 클래스=1, TTL=3600") != std::string::npos);
      QVERIFY(result.find("\r\n257 3 8 AwEAA") != std::string::npos);  // the key, as dig shows it
      QVERIFY(result.find("\r\nDNSKEY 8 2 3600 ") != std::string::npos);  // its signature
      ScreenshotIfAsked(page, QStringLiteral("dns"), QSize(790, 520));
      QVERIFY(page.SaveSettings());
    }
    CDnsLookupPage page;
    QVERIFY(Control<QCheckBox>(page, "dnssec")->isChecked());
    QCOMPARE(Control<QComboBox>(page, "1096")->currentIndex(), 26);
  }

  void settingsAndHistoriesPersist() {
    {
      CDnsLookupPage page;
      Ask(page, QStringLiteral("zone.test"), 16, kServer, true);
      QVERIFY(RunToEnd(page));
      QVERIFY(page.SaveSettings());
    }
    CDnsLookupPage page;
    QCOMPARE(Control<QComboBox>(page, "1096")->currentIndex(), 16);
    QVERIFY(Control<QCheckBox>(page, "1098")->isChecked());
    QCOMPARE(Control<COXHistoryCombo>(page, "1029")->Entries().value(0),
             QStringLiteral("zone.test"));
    QCOMPARE(Control<COXHistoryCombo>(page, "1097")->Entries().value(0), kServer);
  }
};

MORVANE_PAGE_TEST_MAIN(CDnsPagesTest)

#include "DnsPagesTest.moc"
