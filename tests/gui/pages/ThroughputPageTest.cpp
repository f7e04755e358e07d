// The throughput page against a small web server of the test on 127.0.0.1: a page at /dir/
// that embeds missing.gif (404) and a.gif (there). The credentials run twice: without a
// secret service (the usual case here) and, given "keyring" as first argument under
// with-secret-service, with one.

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>

#include "FixtureServer.h"
#include "PageDriver.h"
#include "pages/throughput/ThroughputPage.h"
#include "settings/OXHistoryCombo.h"
#include "settings/ProfileStore.h"
#include "settings/SecretStore.h"
#include "view/ResultList.h"
#include "view/StatisticsDisplay.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const std::string kPage =
    "<html><body><p>Morvane</p><img src=\"missing.gif\"><img src=\"a.gif\"></body></html>\n";
const size_t kImageSize = 1500;
const QString kPasswordKey = u"Throughput/Password"_s;

std::string HttpResponse(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Reads the rest of a request's header; its first line is read already.
void SkipHeader(int fd) {
  std::string seen;
  char c = 0;
  while (seen.size() < 16384 && recv(fd, &c, 1, 0) == 1) {
    seen += c;
    if (seen == "\r\n" || seen.ends_with("\r\n\r\n")) return;
  }
}

// The path of "GET /path HTTP/1.1".
std::string RequestPath(const std::string& firstLine) {
  const size_t start = firstLine.find(' ');
  const size_t end = firstLine.find(' ', start + 1);
  return start == std::string::npos ? std::string() : firstLine.substr(start + 1, end - start - 1);
}

void ServeSite(int fd, const std::string& firstLine) {
  SkipHeader(fd);
  const std::string path = RequestPath(firstLine);
  if (path == "/site") {
    CFixtureServer::SendAll(fd, "HTTP/1.1 301 Moved Permanently\r\nLocation: /dir/\r\n"
                                "Content-Length: 0\r\nConnection: close\r\n\r\n");
  } else if (path == "/dir/") {
    CFixtureServer::SendAll(fd, HttpResponse("200 OK", kPage));
  } else if (path == "/dir/a.gif") {
    CFixtureServer::SendAll(fd, HttpResponse("200 OK", std::string(kImageSize, 'G')));
  } else {
    CFixtureServer::SendAll(fd, HttpResponse("404 Not Found", "gone"));
  }
}

QString Readout(QWidget& page, const char* id) {
  return Control<CStatisticsDisplay>(page, id)->text();
}

void Ask(QWidget& page, const QString& url) {
  Control<COXHistoryCombo>(page, "1100")->SetEditText(url);
}

QByteArray SettingsFileBytes() {
  QFile file(u"%1/Haldrick Software/Morvane.conf"_s.arg(qEnvironmentVariable("XDG_CONFIG_HOME")));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files under the settings folder that hold `text`.
QStringList ConfigFilesHolding(const QString& text) {
  QStringList holding;
  QDirIterator files(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::Files | QDir::Hidden,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
      holding << file.fileName();
  }
  return holding;
}

void ClearSettings() {
  QSettings(u"Haldrick Software"_s, u"Morvane"_s).clear();
  QSettings(u"Haldrick Software"_s, u"Morvane"_s).sync();
}

}  // namespace

class CThroughputPageTest : public QObject {
  Q_OBJECT
 private:
  std::vector<CSeenMessage> m_messages;

  // Runs the site's page, typed without a scheme, to its end.
  void RunSite(CThroughputPage& page, const CFixtureServer& server) {
    Ask(page, u"127.0.0.1:%1/dir/"_s.arg(server.Port()));
    QVERIFY(RunToEnd(page));
    ExpectIdle(page);
  }

 private Q_SLOTS:
  void init() {
    CollectMessages(m_messages);
    ClearSettings();
  }

  void controlsAtStart() {
    CThroughputPage page;
    QCOMPARE(page.Caption(), u"속도 검사"_s);
    QCOMPARE(Control<QLineEdit>(page, "1060")->echoMode(), QLineEdit::Password);
    const auto* list = Control<CResultList>(page, "1013");
    QCOMPARE(list->headerItem()->text(0), u" # "_s);
    QCOMPARE(list->headerItem()->text(1), u"파일 이름"_s);
    QCOMPARE(list->headerItem()->text(2), u"시간"_s);
    QCOMPARE(list->headerItem()->text(3), u"크기"_s);
    const QFontMetrics metrics(list->font());
    QCOMPARE(list->columnWidth(1), metrics.horizontalAdvance(u"파일 이름"_s) + 150);
    // The statistics and the status stand in their own groups.
    const auto* rate = Control<CStatisticsDisplay>(page, "1103");
    QCOMPARE(qobject_cast<QGroupBox*>(rate->parentWidget())->title(), u"통계"_s);
    const auto* status = Control<CStatisticsDisplay>(page, "1104");
    QCOMPARE(qobject_cast<QGroupBox*>(status->parentWidget())->title(), u"상태"_s);
    const auto* finalUrl = Control<CStatisticsDisplay>(page, "finalUrl");
    QCOMPARE(finalUrl->parentWidget(), status->parentWidget());
    QCOMPARE(finalUrl->text(), QString());
    QCOMPARE(Readout(page, "1103"), u"0 bps"_s);
    QCOMPARE(Readout(page, "1102"), u"0 Kb"_s);
    QCOMPARE(status->TextColor(), QColor(255, 255, 0));
    ExpectIdle(page);
  }

  void historyShowsTheLatestUrl() {
    WriteProfileValue(u"HistoryCombo"_s, u"Throughtput"_s,
                      u"http://web.test/new/|http://web.test/old/"_s);
    CThroughputPage page;
    QCOMPARE(Control<COXHistoryCombo>(page, "1100")->EditText(), u"http://web.test/new/"_s);
  }

  void pageAndObjectsRowByRow() {
    CFixtureServer server("127.0.0.1", 0, ServeSite);
    const QString url = u"http://127.0.0.1:%1/dir/"_s.arg(server.Port());
    {
      CThroughputPage page;
      RunSite(page, server);
      QVERIFY(m_messages.empty());
      // Run with "http://" in front, and kept so.
      auto* combo = Control<COXHistoryCombo>(page, "1100");
      QCOMPARE(combo->EditText(), url);
      QCOMPARE(combo->Entries().value(0), url);

      const auto rows = Control<CResultList>(page, "1013")->Rows();
      QCOMPARE(rows.size(), size_t{3});
      const std::vector<std::vector<std::string>> fixed = {
          {"1", "/dir/", "", std::to_string(kPage.size()) + " bytes"},
          {"2", "missing.gif", "ERROR 404", ""},
          {"3", "a.gif", "", std::to_string(kImageSize) + " bytes"}};
      std::vector<uint64_t> times;
      for (size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), size_t{4});
        QCOMPARE(rows[i][0], fixed[i][0]);
        QCOMPARE(rows[i][1], fixed[i][1]);
        QCOMPARE(rows[i][3], fixed[i][3]);
        if (i == 1) {
          QCOMPARE(rows[i][2], fixed[i][2]);
          continue;
        }
        const QRegularExpressionMatch time =
            QRegularExpression(u"^(\\d+) ms$"_s).match(QString::fromStdString(rows[i][2]));
        QVERIFY2(time.hasMatch(), rows[i][2].c_str());
        times.push_back(time.captured(1).toULongLong());
        QVERIFY(times.back() >= 1);  // a transfer within one millisecond counts as 1
      }

      // The read-outs agree with the rows; the error row before a.gif counts in the divisor
      // of the average that a.gif's row brings.
      const uint64_t total = std::accumulate(times.begin(), times.end(), uint64_t{0});
      const uint64_t bytes = kPage.size() + kImageSize;
      QCOMPARE(Readout(page, "1020"),
               QString::fromStdString(ThroughputMilliseconds(*std::ranges::max_element(times))));
      QCOMPARE(Readout(page, "1021"),
               QString::fromStdString(ThroughputMilliseconds(*std::ranges::min_element(times))));
      QCOMPARE(Readout(page, "1023"), QString::fromStdString(ThroughputMilliseconds(total / 3)));
      QCOMPARE(Readout(page, "1103"), QString::fromStdString(ThroughputRate(bytes, total)));
      QCOMPARE(Readout(page, "1101"), QString::fromStdString(ThroughputSeconds(total)));
      QCOMPARE(Readout(page, "1102"), QString::fromStdString(ThroughputKilobytes(bytes)));
      QVERIFY2(QRegularExpression(u"^총 연결 시간: \\d+\\.\\d{3} 초      총 항목: 3$"_s)
                   .match(Readout(page, "1104"))
                   .hasMatch(),
               qPrintable(Readout(page, "1104")));

      std::string report;
      QVERIFY(page.GetResults(report));
      const std::string head = "속도 검사\r\nURL: " + url.toStdString() +
                               "\r\n최대: " + Readout(page, "1020").toStdString() + "\r\n";
      QVERIFY2(report.starts_with(head), report.c_str());
      QVERIFY(report.find("\r\n" + Readout(page, "1104").toStdString() + "\r\n\r\n") !=
              std::string::npos);
      QVERIFY(report.ends_with("2\tmissing.gif\tERROR 404\t\t\r\n3\ta.gif\t" + rows[2][2] +
                               "\t1500 bytes\t\r\n"));

      // Clear empties the rows and puts the read-outs back.
      Control<QPushButton>(page, "clear")->click();
      QCOMPARE(Control<CResultList>(page, "1013")->topLevelItemCount(), 0);
      QCOMPARE(Readout(page, "1020"), u"0 ms"_s);
      QCOMPARE(Readout(page, "1104"), QString());
    }
    // The attached history saved itself when the page went.
    QString stored;
    QVERIFY(ReadProfileValue(u"HistoryCombo"_s, u"Throughtput"_s, stored));
    QCOMPARE(stored, url);
  }

  // A page moved elsewhere is followed there; the page shows where it was found.
  void redirectedPageShowsWhereItEnded() {
    CFixtureServer server("127.0.0.1", 0, ServeSite);
    CThroughputPage page;
    Ask(page, u"http://127.0.0.1:%1/site"_s.arg(server.Port()));
    QVERIFY(RunToEnd(page));
    QVERIFY(m_messages.empty());
    const auto rows = Control<CResultList>(page, "1013")->Rows();
    QCOMPARE(rows.size(), size_t{3});
    QCOMPARE(rows[0][1], "/site");
    QCOMPARE(rows[0][3], std::to_string(kPage.size()) + " bytes");
    const QString finalUrl = u"http://127.0.0.1:%1/dir/"_s.arg(server.Port());
    QCOMPARE(Readout(page, "finalUrl"), finalUrl);
    std::string report;
    QVERIFY(page.GetResults(report));
    QVERIFY2(report.ends_with("\r\nFinal URL: " + finalUrl.toStdString() + "\r\n"),
             report.c_str());
    // Clear forgets it with the rest.
    Control<QPushButton>(page, "clear")->click();
    QCOMPARE(Readout(page, "finalUrl"), QString());
  }

  // A password written into the URL goes to the server, every run, but the combo, the
  // history and the report show the URL without it.
  void passwordInTheUrlIsNeitherShownNorKept() {
    std::mutex lock;
    std::vector<std::string> requests;
    CFixtureServer server("127.0.0.1", 0, [&](int fd, const std::string&) {
      std::string seen;
      char c = 0;
      while (seen.size() < 16384 && recv(fd, &c, 1, 0) == 1) {
        seen += c;
        if (seen.ends_with("\r\n\r\n")) break;
      }
      {
        const std::lock_guard guard(lock);
        requests.push_back(seen);
      }
      CFixtureServer::SendAll(fd, HttpResponse("200 OK", "plain"));
    });
    const QString port = QString::number(server.Port());
    const QString shown = u"http://alice@127.0.0.1:%1/dir/"_s.arg(port);
    {
      CThroughputPage page;
      Ask(page, u"http://alice:pw-7431@127.0.0.1:%1/dir/"_s.arg(port));
      auto* combo = Control<COXHistoryCombo>(page, "1100");
      for (int run = 0; run < 2; ++run) {  // the second with the combo as the first left it
        QVERIFY(RunToEnd(page));
        QVERIFY(m_messages.empty());
        QCOMPARE(combo->EditText(), shown);
        QCOMPARE(combo->Entries(), QStringList{shown});
        std::string report;
        QVERIFY(page.GetResults(report));
        QVERIFY2(report.starts_with("속도 검사\r\nURL: " + shown.toStdString() + "\r\n"),
                 report.c_str());
      }
      QVERIFY(page.SaveSettings());
    }
    {
      const std::lock_guard guard(lock);
      QCOMPARE(requests.size(), size_t{2});
      for (const std::string& request : requests)
        QVERIFY2(request.find("\r\nAuthorization: Basic YWxpY2U6cHctNzQzMQ==\r\n") !=
                     std::string::npos,
                 request.c_str());
    }
    QCOMPARE(ConfigFilesHolding(u"pw-7431"_s), QStringList());
  }

  void refusedUrlKeepsThePageIdle() {
    CThroughputPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto* combo = Control<COXHistoryCombo>(page, "1100");
    Control<QPushButton>(page, "clear")->setFocus();
    // A scheme of its own is not taken for a host name; a blank URL has no host at all.
    for (const QString& url : {u"gopher://web.test/"_s, u"   "_s}) {
      m_messages.clear();
      Ask(page, url);
      Control<QPushButton>(page, "go")->click();
      QVERIFY(!page.IsRunning());
      QCOMPARE(m_messages.size(), size_t{1});
      QCOMPARE(m_messages[0].text, u"URL이 잘못되었습니다. http:만 지원됩니다."_s);
      QVERIFY(combo->ComboBox()->hasFocus());
      QCOMPARE(combo->Count(), 0);  // not added to the history
      ExpectIdle(page);
    }
  }

  void closingWhileRunningEndsAtOnce() {
    // Takes the request and never answers.
    CFixtureServer server("127.0.0.1", 0, [](int fd, const std::string&) {
      SkipHeader(fd);
      CFixtureServer::WaitForClose(fd);
    });
    auto page = std::make_unique<CThroughputPage>();
    Ask(*page, u"http://127.0.0.1:%1/dir/"_s.arg(server.Port()));
    Control<QPushButton>(*page, "go")->click();
    QVERIFY(CloseWhileRunning(std::move(page)) < 1000);
  }

  void screenshotWithRows() {
    if (ScreenshotFolder().isEmpty()) QSKIP("MORVANE_SCREENSHOT_DIR is not set");
    // The isolated namespace's hosts file names 127.0.0.6 web.test.
    CFixtureServer server("127.0.0.6", 80, ServeSite);
    CThroughputPage page;
    Control<QLineEdit>(page, "1011")->setText(u"alice"_s);
    Control<QLineEdit>(page, "1060")->setText(u"secret"_s);
    Ask(page, u"web.test/dir/"_s);
    QVERIFY(RunToEnd(page));
    QVERIFY(SaveScreenshot(page, u"throughput"_s, QSize(790, 440)));
  }
};

// The user is a setting; the password goes to the secret service when there is one, and
// never into the settings file; without one, the page says so under the password.
class CThroughputCredentialsTest : public QObject {
  Q_OBJECT
 public:
  explicit CThroughputCredentialsTest(bool withService) : m_withService(withService) {}

 private:
  bool m_withService;

  // What the secret service holds for the page; "(unavailable)" without a service.
  QString StoredPassword() const {
    QString password;
    switch (CSecretStore().Read(kPasswordKey, password)) {
      case ESecretOutcome::kDone:
        return password;
      case ESecretOutcome::kNotFound:
        return {};
      case ESecretOutcome::kUnavailable:
        break;
    }
    return u"(unavailable)"_s;
  }

  // The note that the password typed cannot be kept.
  static bool NoteShown(CThroughputPage& page) {
    auto* note = page.findChild<QLabel*>(u"passwordNote"_s);
    return note != nullptr && !note->isHidden() && !note->text().isEmpty();
  }

  static bool PlainPasswordInFile(QString& password) {
    return ReadProfileValue(u"Throughput"_s, u"Password"_s, password);
  }

 private Q_SLOTS:
  void init() {
    ClearSettings();
    CSecretStore().Delete(kPasswordKey);
  }

  void userAndPasswordAcrossSessions() {
    {
      CThroughputPage page;
      QCOMPARE(Control<QLineEdit>(page, "1011")->text(), QString());
      QVERIFY(!NoteShown(page));  // nothing to keep yet
      Control<QLineEdit>(page, "1011")->setText(u"alice"_s);
      Control<QLineEdit>(page, "1060")->setText(u"pw-7431"_s);
      QCOMPARE(NoteShown(page), !m_withService);
      QVERIFY(page.SaveSettings());
      QCOMPARE(NoteShown(page), !m_withService);
    }
    QVERIFY(SettingsFileBytes().contains("[Throughput]\nUser=alice\n"));
    QCOMPARE(ConfigFilesHolding(u"pw-7431"_s), QStringList());
    QCOMPARE(StoredPassword(), m_withService ? u"pw-7431"_s : u"(unavailable)"_s);
    {
      CThroughputPage page;
      QCOMPARE(Control<QLineEdit>(page, "1011")->text(), u"alice"_s);
      QCOMPARE(Control<QLineEdit>(page, "1060")->text(), m_withService ? u"pw-7431"_s : QString());
      // An emptied password is forgotten.
      Control<QLineEdit>(page, "1060")->clear();
      QVERIFY(page.SaveSettings());
    }
    QCOMPARE(StoredPassword(), m_withService ? QString() : u"(unavailable)"_s);
    QCOMPARE(ConfigFilesHolding(u"pw-7431"_s), QStringList());
  }

  // Earlier versions kept the password in the settings file as plain text: a secret service
  // takes it from there; without one, the file keeps it.
  void passwordOfAnEarlierVersionMovesToTheSecretService() {
    QVERIFY(WriteProfileValue(u"Throughput"_s, u"User"_s, u"bob"_s));
    QVERIFY(WriteProfileValue(u"Throughput"_s, u"Password"_s, u"old-pw-5521"_s));
    QString left;
    {
      CThroughputPage page;
      QCOMPARE(Control<QLineEdit>(page, "1011")->text(), u"bob"_s);
      QCOMPARE(Control<QLineEdit>(page, "1060")->text(), u"old-pw-5521"_s);
      QCOMPARE(PlainPasswordInFile(left), !m_withService);
      QCOMPARE(ConfigFilesHolding(u"old-pw-5521"_s).isEmpty(), m_withService);
      QCOMPARE(StoredPassword(), m_withService ? u"old-pw-5521"_s : u"(unavailable)"_s);
      QVERIFY(!NoteShown(page));  // kept, one way or the other
      QVERIFY(page.SaveSettings());
      QVERIFY(!NoteShown(page));
    }
    QCOMPARE(ConfigFilesHolding(u"old-pw-5521"_s).isEmpty(), m_withService);
    CThroughputPage again;
    QCOMPARE(Control<QLineEdit>(again, "1011")->text(), u"bob"_s);
    QCOMPARE(Control<QLineEdit>(again, "1060")->text(), u"old-pw-5521"_s);
  }

  // A new password over the earlier one: the service takes the new one; without a service
  // the note says it cannot be kept and the file keeps the earlier one, until the password
  // is emptied.
  void newPasswordOverTheEarlierOne() {
    QVERIFY(WriteProfileValue(u"Throughput"_s, u"Password"_s, u"old-pw-5521"_s));
    QString left;
    {
      CThroughputPage page;
      Control<QLineEdit>(page, "1060")->setText(u"new-pw-6632"_s);
      QCOMPARE(NoteShown(page), !m_withService);
      QVERIFY(page.SaveSettings());
      QCOMPARE(NoteShown(page), !m_withService);
      QCOMPARE(StoredPassword(), m_withService ? u"new-pw-6632"_s : u"(unavailable)"_s);
      QCOMPARE(PlainPasswordInFile(left), !m_withService);
      if (!m_withService) QCOMPARE(left, u"old-pw-5521"_s);
      QCOMPARE(ConfigFilesHolding(u"new-pw-6632"_s), QStringList());
      // Back to the earlier one: kept, no note.
      Control<QLineEdit>(page, "1060")->setText(u"old-pw-5521"_s);
      QCOMPARE(NoteShown(page), false);
      Control<QLineEdit>(page, "1060")->clear();
      QVERIFY(!NoteShown(page));
      QVERIFY(page.SaveSettings());
    }
    QVERIFY(!PlainPasswordInFile(left));
    QCOMPARE(ConfigFilesHolding(u"old-pw-5521"_s), QStringList());
    QCOMPARE(StoredPassword(), m_withService ? QString() : u"(unavailable)"_s);
  }
};

int main(int argc, char** argv) {
  const bool withService = argc > 1 && qstrcmp(argv[1], "keyring") == 0;
  if (withService) {
    argv[1] = argv[0];  // what follows are QTest's options
    --argc;
    ++argv;
  }
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  if (!withService) {
    // No session bus, so no secret service: the user's own keyring stays out of the test.
    QDir(config.path()).mkpath(u"runtime"_s);
    QFile::setPermissions(config.path() + u"/runtime"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (config.path() + u"/runtime"_s).toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  QApplication app(argc, argv);
  int failures = 0;
  CThroughputCredentialsTest credentials(withService);
  failures += QTest::qExec(&credentials, argc, argv);
  if (!withService) {
    CThroughputPageTest page;
    failures += QTest::qExec(&page, argc, argv);
  }
  return failures == 0 ? 0 : 1;
}

#include "ThroughputPageTest.moc"
