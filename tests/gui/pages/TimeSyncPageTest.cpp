// The time synchronisation page driven as a user would, against fixture time servers on the
// isolated namespace's loopback, with a clock of the test's: the real clock is never set.

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FixtureServer.h"
#include "PageDriver.h"
#include "pages/time/TimeSyncPage.h"
#include "settings/OXHistoryCombo.h"
#include "settings/ProfileStore.h"
#include "view/StatisticsDisplay.h"

namespace {

constexpr const char* kServer = "127.0.0.9";
// 2019-09-11 23:28:00 UTC.
constexpr uint32_t kSeconds1900 = 0xE1240180;
constexpr int64_t kSeconds1970 = 1568244480;
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

std::string Be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// chronyd's form of reply: leap 0, version 1, mode 4, stratum 8.
std::string SntpReply(uint32_t seconds1900, uint32_t fraction) {
  std::string reply(32, '\0');
  reply[0] = 0x0C;
  reply[1] = 8;
  return reply + Be32(seconds1900) + Be32(fraction) + Be32(seconds1900) + Be32(fraction);
}

class CTestClock final : public ISystemClock {
 public:
  int64_t NowMicroseconds() const override { return m_now; }
  int Set(int64_t seconds1970, uint16_t milliseconds) override {
    ++m_sets;
    if (m_refuse) return EPERM;
    m_now = seconds1970 * 1000000 + int64_t{milliseconds} * 1000;
    return 0;
  }
  std::atomic<int64_t> m_now{kSeconds1970 * 1000000};
  std::atomic<int> m_sets{0};
  std::atomic<bool> m_refuse{false};
};

CStatisticsDisplay* ReadoutOf(QWidget& page, const char* id) {
  return Control<CStatisticsDisplay>(page, id);
}

// Presses `button` and waits until the run it starts has ended.
bool PressAndWait(CToolPage& page, const char* button) {
  QSignalSpy finished(&page, &CToolPage::RunFinished);
  Control<QPushButton>(page, button)->click();
  return page.IsRunning() && finished.wait(10000);
}

}  // namespace

class CTimeSyncPageTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;
  CTestClock m_clock;

 private Q_SLOTS:
  void initTestCase() {
    setenv("TZ", "UTC0", 1);
    tzset();
  }

  void init() {
    CollectMessages(m_messages);
    QSettings(QStringLiteral("Haldrick Software"), QStringLiteral("Morvane")).clear();
    m_clock.m_now = kSeconds1970 * 1000000;
    m_clock.m_sets = 0;
    m_clock.m_refuse = false;
  }

  void firstStartOffersServersAndSntp() {
    CTimeSyncPage page(nullptr, &m_clock);
    QVERIFY(Control<QRadioButton>(page, "1007")->isChecked());
    auto* servers = Control<COXHistoryCombo>(page, "1026");
    QCOMPARE(servers->Count(), 92);
    QCOMPARE(servers->Entries().value(0), QStringLiteral("pool.ntp.org"));
    QCOMPARE(ReadoutOf(page, "1005")->text(), QStringLiteral("09/11/2019 23:28:00"));
    QCOMPARE(ReadoutOf(page, "1005")->TextColor(), kYellow);
    QCOMPARE(ReadoutOf(page, "1004")->TextColor(), kGreen);
    QCOMPARE(ReadoutOf(page, "1006")->TextColor(), kRed);
  }

  void storedProtocolChecksItsButton() {
    const struct {
      quint32 stored;
      const char* checked;  // nullptr: none
    } cases[] = {{0, "1008"}, {1, "1009"}, {2, "1007"}, {7, nullptr}};
    for (const auto& c : cases) {
      WriteProfileValue(QStringLiteral("Time"), QStringLiteral("Protocol"), c.stored);
      CTimeSyncPage page(nullptr, &m_clock);
      for (const char* id : {"1007", "1008", "1009"}) {
        const bool expected = c.checked != nullptr && QByteArray(id) == c.checked;
        QVERIFY2(
            Control<QRadioButton>(page, id)->isChecked() == expected,
            qPrintable(
                QStringLiteral("stored %1, button %2").arg(c.stored).arg(QLatin1StringView(id))));
      }
    }
    // A click is what is stored.
    CTimeSyncPage page(nullptr, &m_clock);
    Control<QRadioButton>(page, "1009")->click();
    QVERIFY(page.SaveSettings());
    quint32 stored = 99;
    QVERIFY(ReadProfileValue(QStringLiteral("Time"), QStringLiteral("Protocol"), stored));
    QCOMPARE(stored, 1u);
  }

  // A stored protocol no button stands for is written back as it was, until a button is
  // chosen.
  void unlistedProtocolIsKeptUntilChosen() {
    const QString section = QStringLiteral("Time");
    const QString name = QStringLiteral("Protocol");
    WriteProfileValue(section, name, 7u);
    {
      CTimeSyncPage page(nullptr, &m_clock);
      QVERIFY(page.SaveSettings());
    }
    quint32 stored = 0;
    QVERIFY(ReadProfileValue(section, name, stored));
    QCOMPARE(stored, 7u);
    CTimeSyncPage page(nullptr, &m_clock);
    Control<QRadioButton>(page, "1008")->click();
    QVERIFY(page.SaveSettings());
    QVERIFY(ReadProfileValue(section, name, stored));
    QCOMPARE(stored, 0u);
  }

  void runShowsTheServersTimeAndTheReport() {
    CFixtureServer server(
        kServer, 123, SOCK_DGRAM,
        {CFixtureStep::Expect(""), CFixtureStep::Send(SntpReply(kSeconds1900, 0x80000000u))});
    m_clock.m_now = (kSeconds1970 + 90061) * 1000000;  // a day, an hour, a minute and a second
    CTimeSyncPage page(nullptr, &m_clock);
    Control<COXHistoryCombo>(page, "1026")->SetEditText(QStringLiteral(" 127.0.0.9 "));
    QVERIFY(PressAndWait(page, "go"));
    QCOMPARE(ReadoutOf(page, "1004")->text(), QStringLiteral("09/11/2019 23:28:00"));
    QCOMPARE(ReadoutOf(page, "1004")->TextColor(), kGreen);
    // 1 day 01:01:00.5: the half second added makes it 01:01:01.
    QCOMPARE(ReadoutOf(page, "1006")->text(), QStringLiteral("1 days 01:01:01"));
    QCOMPARE(ReadoutOf(page, "1006")->TextColor(), kRed);
    QCOMPARE(m_clock.m_sets.load(), 0);
    QCOMPARE(Control<COXHistoryCombo>(page, "1026")->Entries().value(0),
             QStringLiteral(" 127.0.0.9 "));  // the history takes the text as typed
    std::string report;
    QVERIFY(page.GetResults(report));
    QCOMPARE(report, std::string("시간 동기\r\n현재 서버: 127.0.0.9\r\n"
                                 "시스템: 09/13/2019 00:29:01\r\n"
                                 "시간 서버: 09/11/2019 23:28:00\r\n"
                                 "시간차: 1 days 01:01:01\r\n"));  // no SNTP line on the page
    QVERIFY(m_messages.empty());
    ExpectIdle(page);
  }

  void setPutsTheServersTimeOnTheClock() {
    CFixtureServer server(kServer, 37, SOCK_STREAM, {CFixtureStep::Send(Be32(kSeconds1900))});
    m_clock.m_now = 1000;  // 1970
    CTimeSyncPage page(nullptr, &m_clock);
    Control<QRadioButton>(page, "1009")->click();  // Time ( TCP )
    auto* servers = Control<COXHistoryCombo>(page, "1026");
    servers->SetEditText(QStringLiteral("127.0.0.9"));
    QVERIFY(PressAndWait(page, "1013"));
    QCOMPARE(m_clock.m_sets.load(), 1);
    QCOMPARE(ReadoutOf(page, "1005")->text(), QStringLiteral("09/11/2019 23:28:00"));
    QCOMPARE(ReadoutOf(page, "1006")->text(), QStringLiteral("00:00:00"));
    QCOMPARE(ReadoutOf(page, "1006")->TextColor(), kGreen);
    QCOMPARE(servers->Entries().value(0), QStringLiteral("127.0.0.9"));
    QVERIFY(m_messages.empty());
  }

  void refusedSetSaysWhyInABox() {
    CFixtureServer server(kServer, 37, SOCK_STREAM, {CFixtureStep::Send(Be32(kSeconds1900))});
    m_clock.m_now = 1000;  // 1970
    m_clock.m_refuse = true;
    CTimeSyncPage page(nullptr, &m_clock);
    Control<QRadioButton>(page, "1009")->click();  // Time ( TCP )
    Control<COXHistoryCombo>(page, "1026")->SetEditText(QStringLiteral("127.0.0.9"));
    QVERIFY(PressAndWait(page, "1013"));
    QCOMPARE(m_clock.m_sets.load(), 1);
    QCOMPARE(ReadoutOf(page, "1004")->text(), QStringLiteral("09/11/2019 23:28:00"));
    QCOMPARE(ReadoutOf(page, "1006")->TextColor(), kRed);  // the clock stayed in 1970
    QCOMPARE(m_messages.size(), size_t{1});
    QVERIFY(m_messages[0].text.contains(QStringLiteral("CAP_SYS_TIME")));
  }

  void emptyServer() {
    CTimeSyncPage page(nullptr, &m_clock);
    Control<COXHistoryCombo>(page, "1026")->SetEditText(QString());
    Control<QPushButton>(page, "1013")->click();  // set: nothing at all
    QVERIFY(!page.IsRunning());
    QVERIFY(m_messages.empty());
    Control<QPushButton>(page, "go")->click();  // run: asks for a server
    QVERIFY(!page.IsRunning());
    QCOMPARE(m_messages.size(), size_t{1});
    QCOMPARE(m_messages[0].text, QStringLiteral("대상 서버를 입력해야 합니다"));
    QCOMPARE(m_clock.m_sets.load(), 0);
  }

  void shortReplyShowsTimeUnavailable() {
    CFixtureServer server(kServer, 37, SOCK_DGRAM,
                          {CFixtureStep::Expect(""), CFixtureStep::Send("\xE1\x24\x01")});
    CTimeSyncPage page(nullptr, &m_clock);
    Control<QRadioButton>(page, "1008")->click();  // Time ( UDP )
    Control<COXHistoryCombo>(page, "1026")->SetEditText(QStringLiteral("127.0.0.9"));
    QVERIFY(PressAndWait(page, "1013"));
    QCOMPARE(ReadoutOf(page, "1004")->text(), QStringLiteral("시간을 가져올 수 없음"));
    QCOMPARE(ReadoutOf(page, "1004")->TextColor(), kRed);
    QCOMPARE(m_clock.m_sets.load(), 0);
    QVERIFY(m_messages.empty());  // the read-out says it, no box
  }

  void silentServerWaitsUntilStop() {
    const QByteArray silent = qgetenv("MORVANE_SILENT_ADDR");
    if (silent.isEmpty()) QSKIP("needs the isolated namespace's silent address");
    CTimeSyncPage page(nullptr, &m_clock);
    Control<COXHistoryCombo>(page, "1026")->SetEditText(QString::fromLatin1(silent));
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    Control<QPushButton>(page, "go")->click();
    QTest::qWait(1500);
    QVERIFY(page.IsRunning());  // no time limit of its own
    QVERIFY(!Control<QPushButton>(page, "1013")->isEnabled());
    QVERIFY(!Control<QRadioButton>(page, "1007")->isEnabled());
    Control<QPushButton>(page, "stop")->click();
    QVERIFY(finished.wait(2000));
    QCOMPARE(ReadoutOf(page, "1004")->text(), QStringLiteral("시간을 가져올 수 없음"));
    QCOMPARE(ReadoutOf(page, "1004")->TextColor(), kRed);
    QVERIFY(m_messages.empty());
    ExpectIdle(page);
    QVERIFY(Control<QPushButton>(page, "1013")->isEnabled());

    auto closing = std::make_unique<CTimeSyncPage>(nullptr, &m_clock);
    Control<COXHistoryCombo>(*closing, "1026")->SetEditText(QString::fromLatin1(silent));
    Control<QPushButton>(*closing, "go")->click();
    QVERIFY(CloseWhileRunning(std::move(closing)) < 1000);
  }

  void clockTicksEverySecond() {
    CTimeSyncPage page(nullptr, &m_clock);
    m_clock.m_now = (kSeconds1970 + 3661) * 1000000;
    QTRY_COMPARE_WITH_TIMEOUT(ReadoutOf(page, "1005")->text(),
                              QStringLiteral("09/12/2019 00:29:01"), 3000);
  }

  void screenshot() {
    if (ScreenshotFolder().isEmpty()) QSKIP("MORVANE_SCREENSHOT_DIR not set");
    CFixtureServer server(
        kServer, 123, SOCK_DGRAM,
        {CFixtureStep::Expect(""), CFixtureStep::Send(SntpReply(kSeconds1900 + 5, 0))});
    CTimeSyncPage page(nullptr, &m_clock);
    page.resize(800, 420);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Control<COXHistoryCombo>(page, "1026")->SetEditText(QStringLiteral("127.0.0.9"));
    QVERIFY(PressAndWait(page, "go"));
    QVERIFY(SaveScreenshot(page, QStringLiteral("time"), QSize(800, 420)));
  }
};

MORVANE_PAGE_TEST_MAIN(CTimeSyncPageTest)

#include "TimeSyncPageTest.moc"
