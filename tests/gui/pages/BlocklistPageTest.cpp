// The blocklist page against nsd's test copies of the list zones (run-isolated --dns), where
// 127.0.0.2, .3 and .4 answer their own address and 127.0.0.11 both 127.0.0.9 and 127.0.0.2;
// /etc/hosts names 127.0.0.3 whois.test.

#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include "PageDriver.h"
#include "pages/dns/BlocklistPage.h"
#include "settings/OXHistoryCombo.h"
#include "view/ResultEdit.h"

namespace {

void Ask(QWidget& page, const QString& host, int row) {
  Control<COXHistoryCombo>(page, "1029")->SetEditText(host);
  Control<QComboBox>(page, "1096")->setCurrentIndex(row);
}

std::string Result(QWidget& page) { return Control<CResultEdit>(page, "1012")->ResultText(); }

}  // namespace

class CBlocklistPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void linkFollowsTheList() {
    CBlocklistPage page;
    auto* list = Control<QComboBox>(page, "1096");
    auto* link = Control<QLabel>(page, "1100");
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(link->openExternalLinks());
    const char* const links[] = {"https://www.spamhaus.org/", "https://psbl.org/",
                                 "https://www.spamcop.net/bl.shtml", "https://www.uceprotect.net/"};
    for (int row : {3, 1, 2, 0}) {
      list->setCurrentIndex(row);
      const QString address = QString::fromLatin1(links[row]);
      QCOMPARE(link->text(), QStringLiteral("<a href=\"%1\">%1</a>").arg(address));
    }
  }

  void listedHostNameAndReport() {
    CBlocklistPage page;
    Ask(page, QStringLiteral("  whois.test "), 0);
    QVERIFY(RunToEnd(page));
    QCOMPARE(Result(page), std::string("The address you have entered: whois.test ( 127.0.0.3 ) is "
                                       "on the Spamhaus Block List\r\nListing code: 127.0.0.3 "
                                       "(CSS: a spam source found automatically)\r\n"));
    ExpectIdle(page);
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(report,
             "스팸 차단 검사\r\n원격 호스트: whois.test\r\n"
             "검색 유형: Spamhaus SBL - Spamhaus Block List\r\n"
             "자세한 정보를 원하는 경우 다음 사이트를 방문: https://www.spamhaus.org/\r\n"
             "\r\n\r\n" +
                 Result(page));
    if (!ScreenshotFolder().isEmpty()) {
      QVERIFY(SaveScreenshot(page, QStringLiteral("blocklist"), QSize(790, 400)));
    }
  }

  void notListedAndUnknownName() {
    CBlocklistPage page;
    Ask(page, QStringLiteral("127.0.0.5"), 0);
    QVERIFY(RunToEnd(page));
    QCOMPARE(Result(page), std::string("The address you have entered: 127.0.0.5 has not been "
                                       "blocked by the\r\nSpamhaus Block List\r\n"));
    Ask(page, QStringLiteral("nosuch.zone.test"), 0);
    QVERIFY(RunToEnd(page));
    QCOMPARE(Result(page), std::string("Invalid Domain Name or DNS error"));
    Control<QPushButton>(page, "clear")->click();
    QCOMPARE(Result(page), std::string());
  }

  void listIsNotKeptButTheHostIs() {
    {
      CBlocklistPage page;
      Ask(page, QStringLiteral("127.0.0.2"), 2);
      QVERIFY(RunToEnd(page));
      QVERIFY(page.SaveSettings());
    }
    CBlocklistPage page;
    QCOMPARE(Control<QComboBox>(page, "1096")->currentIndex(), 0);
    QCOMPARE(Control<COXHistoryCombo>(page, "1029")->EditText(), QStringLiteral("127.0.0.2"));
  }
};

MORVANE_PAGE_TEST_MAIN(CBlocklistPageTest)
#include "BlocklistPageTest.moc"
