#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "SettingsFile.h"
#include "gui/settings/OXHistoryCombo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCompany = u"Haldrick Software"_s;
const QString kApplication = u"Morvane"_s;

// The raw stored value of history `name`; invalid when there is none.
QVariant StoredHistory(const QString& name) {
  QSettings settings(kCompany, kApplication);
  return settings.value(u"HistoryCombo/"_s + name);
}

void StoreHistory(const QString& name, const QString& joined) {
  QSettings settings(kCompany, kApplication);
  settings.setValue(u"HistoryCombo/"_s + name, joined);
}

QStringList Hosts(int first, int last) {
  QStringList hosts;
  for (int i = first; i <= last; ++i) hosts.append(u"host%1.example"_s.arg(i));
  return hosts;
}

}  // namespace

class CHistoryComboTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() {
    RemoveSettingsFile();
    RemoveDamagedCopies();
  }
  void cleanupTestCase() {
    RemoveSettingsFile();
    RemoveDamagedCopies();
  }

  void addNewItem_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("editText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QStringList>("after");
    const QStringList abc{u"a.example"_s, u"b.example"_s, u"c.example"_s};
    QTest::newRow("new text goes on top")
        << abc << 6 << QString() << u"d.example"_s << true
        << QStringList{u"d.example"_s, u"a.example"_s, u"b.example"_s, u"c.example"_s};
    QTest::newRow("exact match moves to the top")
        << abc << 6 << QString() << u"c.example"_s << false
        << QStringList{u"c.example"_s, u"a.example"_s, u"b.example"_s};
    QTest::newRow("other letter case replaces the entry, spelled as typed")
        << abc << 6 << QString() << u"B.Example"_s << false
        << QStringList{u"B.Example"_s, u"a.example"_s, u"c.example"_s};
    QTest::newRow("letter case beyond ASCII")
        << QStringList{u"münchen.example"_s} << 6 << QString() << u"MÜNCHEN.example"_s << false
        << QStringList{u"MÜNCHEN.example"_s};
    QTest::newRow("a longer text is no match")
        << abc << 6 << QString() << u"a.example.org"_s << true
        << QStringList{u"a.example.org"_s, u"a.example"_s, u"b.example"_s, u"c.example"_s};
    QTest::newRow("empty text takes the edit text")
        << abc << 6 << u"typed.example"_s << QString() << true
        << QStringList{u"typed.example"_s, u"a.example"_s, u"b.example"_s, u"c.example"_s};
    QTest::newRow("no text at all changes nothing")
        << abc << 6 << QString() << QString() << false << abc;
    QTest::newRow("blank edit text changes nothing")
        << abc << 6 << u" \t "_s << QString() << false << abc;
    QTest::newRow("blank text changes nothing")
        << abc << 6 << QString() << u"   "_s << false << abc;
    QTest::newRow("beyond the maximum the oldest goes")
        << abc << 3 << QString() << u"d.example"_s << true
        << QStringList{u"d.example"_s, u"a.example"_s, u"b.example"_s};
    QTest::newRow("maximum zero keeps nothing")
        << QStringList() << 0 << QString() << u"d.example"_s << true << QStringList();
  }
  void addNewItem() {
    QFETCH(QStringList, before);
    QFETCH(int, maximum);
    QFETCH(QString, editText);
    QFETCH(QString, text);
    QFETCH(bool, added);
    QFETCH(QStringList, after);
    COXHistoryCombo combo;
    combo.AddEntries(before);
    combo.SetMaxHistoryCount(maximum);
    combo.SetEditText(editText);
    QCOMPARE(combo.AddNewItemToHistory(text), added);
    QCOMPARE(combo.Entries(), after);
    if (!after.isEmpty() && after != before) {
      QCOMPARE(combo.ComboBox()->currentIndex(), 0);
      QCOMPARE(combo.EditText(), after.first());
      QCOMPARE(combo.ComboBox()->lineEdit()->selectedText(), after.first());
    }
  }

  void maximumTrimsFromTheEnd() {
    COXHistoryCombo combo;
    QCOMPARE(combo.GetMaxHistoryCount(), 6);
    combo.AddEntries(Hosts(1, 8));  // a page's built-in list is not trimmed
    QCOMPARE(combo.Count(), 8);
    combo.SetMaxHistoryCount(5);
    QCOMPARE(combo.Entries(), Hosts(1, 5));
  }

  void twentySixthPushesOldestOutAndReloads() {
    COXHistoryCombo combo;
    combo.SetMaxHistoryCount(25);
    for (const QString& host : Hosts(1, 26)) QVERIFY(combo.AddNewItemToHistory(host));
    QStringList expected = Hosts(2, 26);
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(combo.Entries(), expected);
    QVERIFY(combo.SaveHistory(u"Ping"_s, kCompany, kApplication, false));
    QCOMPARE(StoredHistory(u"Ping"_s).toString(), expected.join(u'|'));

    ReloadSettingsFromDisk();
    COXHistoryCombo reloaded;
    reloaded.SetMaxHistoryCount(25);
    QVERIFY(reloaded.LoadHistory(u"Ping"_s, kCompany, kApplication, true));
    QCOMPARE(reloaded.Entries(), expected);
    QCOMPARE(reloaded.EditText(), u"host26.example"_s);
  }

  void savingAnEmptyListRemovesTheValue() {
    COXHistoryCombo combo;
    combo.AddEntries({u"a.example"_s, u"b.example"_s});
    QVERIFY(combo.SaveHistory(u"Finger"_s, kCompany, kApplication, false));
    QVERIFY(StoredHistory(u"Finger"_s).isValid());
    while (combo.DeleteHistoryItem(0)) {
    }
    QVERIFY(combo.SaveHistory(u"Finger"_s, kCompany, kApplication, false));
    QVERIFY(!StoredHistory(u"Finger"_s).isValid());
    QVERIFY(!ReadSettingsFile().contains("Finger"));
  }

  void saveAddsTheEditTextWhenAsked() {
    COXHistoryCombo combo;
    combo.AddEntries({u"a.example"_s});
    combo.SetEditText(u"typed.example"_s);
    QVERIFY(combo.SaveHistory(u"Whois"_s, kCompany, kApplication, false));
    QCOMPARE(StoredHistory(u"Whois"_s).toString(), u"a.example"_s);
    QVERIFY(combo.SaveHistory(u"Whois"_s, kCompany, kApplication, true));
    QCOMPARE(StoredHistory(u"Whois"_s).toString(), u"typed.example|a.example"_s);
  }

  // Loading splits at "|" (not at "\\|"), drops empty pieces and ignores the maximum.
  void load_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("longer than the maximum loads whole")
        << Hosts(1, 30).join(u'|') << 25 << Hosts(1, 30);
    QTest::newRow("empty pieces are skipped")
        << u"|a.example||b.example|"_s << 6 << QStringList{u"a.example"_s, u"b.example"_s};
    QTest::newRow("maximum zero loads nothing") << u"a.example"_s << 0 << QStringList();
    QTest::newRow("nothing stored") << QString() << 6 << QStringList();
    QTest::newRow("escaped bar and backslash")
        << uR"(http://a.test/?q=a\|b|c:\\d|e\f)"_s << 6
        << QStringList{u"http://a.test/?q=a|b"_s, uR"(c:\d)"_s, uR"(e\f)"_s};
  }

  // Any text comes back as it went: a "|" or "\\" of an entry is escaped in the stored list.
  void entriesWithBarsAndBackslashesSurviveASaveAndALoad() {
    const QStringList entries{u"http://a.test/?q=a|b"_s, uR"(c:\d\)"_s, u"|"_s, u"plain"_s};
    COXHistoryCombo combo;
    combo.AddEntries(entries);
    QVERIFY(combo.SaveHistory(u"Throughtput"_s, kCompany, kApplication, false));
    QCOMPARE(StoredHistory(u"Throughtput"_s).toString(),
             uR"(http://a.test/?q=a\|b|c:\\d\\|\||plain)"_s);
    ReloadSettingsFromDisk();
    COXHistoryCombo reloaded;
    QVERIFY(reloaded.LoadHistory(u"Throughtput"_s, kCompany, kApplication, true));
    QCOMPARE(reloaded.Entries(), entries);
  }
  void load() {
    QFETCH(QString, stored);
    QFETCH(int, maximum);
    QFETCH(QStringList, loaded);
    if (!stored.isNull()) StoreHistory(u"PortScan-StartHosts"_s, stored);
    COXHistoryCombo combo;
    combo.AddEntries({u"replaced.example"_s});
    combo.SetMaxHistoryCount(maximum);
    QVERIFY(combo.LoadHistory(u"PortScan-StartHosts"_s, kCompany, kApplication, false));
    QCOMPARE(combo.Entries(), loaded);
  }

  void nextAdditionTrimsALongLoadedList() {
    StoreHistory(u"TraceRoute"_s, Hosts(1, 30).join(u'|'));
    COXHistoryCombo combo;
    combo.SetMaxHistoryCount(25);
    QVERIFY(combo.LoadHistory(u"TraceRoute"_s, kCompany, kApplication, true));
    QCOMPARE(combo.Count(), 30);
    QVERIFY(combo.AddNewItemToHistory(u"new.example"_s));
    QCOMPARE(combo.Entries(), QStringList{u"new.example"_s} + Hosts(1, 24));
  }

  // Two windows' pages on one history: each save keeps what the other saved meanwhile, with
  // its own additions on top and its own deletions gone.
  void twoWindowsKeepEachOthersEntries() {
    StoreHistory(u"Finger"_s, u"old1|old2|old3"_s);
    auto first = std::make_unique<COXHistoryCombo>();
    auto second = std::make_unique<COXHistoryCombo>();
    QVERIFY(first->AttachHistory(u"Finger"_s, kCompany, kApplication));
    QVERIFY(second->AttachHistory(u"Finger"_s, kCompany, kApplication));
    first->AddNewItemToHistory(u"a.example"_s);
    second->AddNewItemToHistory(u"b.example"_s);
    second->AddNewItemToHistory(u"OLD3"_s);  // the same entry, spelt anew
    QVERIFY(second->DeleteHistoryItem(static_cast<int>(second->Entries().indexOf(u"old1"_s))));
    first->SetEditText(QString());
    second->SetEditText(QString());
    first.reset();
    QCOMPARE(StoredHistory(u"Finger"_s).toString(), u"a.example|old1|old2|old3"_s);
    second.reset();
    QCOMPARE(StoredHistory(u"Finger"_s).toString(), u"OLD3|b.example|a.example|old2"_s);
  }

  void attachedHistorySavesOnDestruction() {
    StoreHistory(u"Daytime"_s, u"a.example|b.example"_s);
    auto combo = std::make_unique<COXHistoryCombo>();
    QVERIFY(combo->AttachHistory(u"Daytime"_s, kCompany, kApplication));
    QCOMPARE(combo->Entries(), (QStringList{u"a.example"_s, u"b.example"_s}));
    QCOMPARE(combo->EditText(), u"a.example"_s);  // the first entry is shown
    combo->SetEditText(u"B.EXAMPLE"_s);
    QCOMPARE(StoredHistory(u"Daytime"_s).toString(), u"a.example|b.example"_s);
    combo.reset();
    QCOMPARE(StoredHistory(u"Daytime"_s).toString(), u"B.EXAMPLE|a.example"_s);
  }

  void namesMissingOrFromTheApplication() {
    COXHistoryCombo combo;
    combo.AddEntries({u"a.example"_s});
    QVERIFY(!combo.SaveHistory(QString(), kCompany, kApplication, false));
    QVERIFY(!combo.LoadHistory(QString(), kCompany, kApplication, false));
    QVERIFY(!combo.SaveHistory(u"Ping"_s, QString(), kApplication, false));  // no organisation
    QVERIFY(!combo.AttachHistory(u"Ping"_s, QString(), QString()));
    QCOMPARE(combo.Entries(), QStringList{u"a.example"_s});

    QCoreApplication::setOrganizationName(kCompany);
    QCoreApplication::setApplicationName(kApplication);
    const bool saved = combo.SaveHistory(u"Ping"_s, QString(), QString(), false);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
    QVERIFY(saved);
    QCOMPARE(StoredHistory(u"Ping"_s).toString(), u"a.example"_s);
  }

  void damagedFile() {
    COXHistoryCombo combo;
    combo.AddEntries({u"a.example"_s});
    BlockSettingsFile();
    QVERIFY(combo.LoadHistory(u"Ping"_s, kCompany, kApplication, true));  // empty, not a failure
    QCOMPARE(combo.Count(), 0);
    combo.AddEntries({u"a.example"_s});
    QVERIFY(!combo.SaveHistory(u"Ping"_s, kCompany, kApplication, false));

    WriteSettingsFile("[HistoryCombo]\nPing=@ByteArray(a.example)\n[Broken\n");
    QVERIFY(combo.LoadHistory(u"Ping"_s, kCompany, kApplication, true));
    QCOMPARE(combo.Count(), 0);
  }

  void savingOverADamagedFileKeepsItFirst() {
    WriteSettingsFile(StrayQuoteSettings());
    COXHistoryCombo combo;
    combo.AddEntries({u"a.example"_s});
    QVERIFY(combo.SaveHistory(u"Finger"_s, kCompany, kApplication, false));
    const QStringList copies = DamagedCopies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(ReadFileBytes(copies.first()), StrayQuoteSettings());
  }

  // A pasted URL of hundreds of characters, in the list or in the edit field, must not widen
  // the combo and with it the page and the window.
  void longEntryDoesNotWidenTheCombo() {
    const QString url = u"https://www.example.com/"_s + QString(476, u'a');
    QCOMPARE(url.size(), 500);
    COXHistoryCombo plain;
    plain.AddEntries({u"a.example"_s});
    COXHistoryCombo withUrl;
    withUrl.AddEntries({u"a.example"_s, url});
    withUrl.AddNewItemToHistory(url);
    for (COXHistoryCombo* combo : {&plain, &withUrl}) {
      combo->show();  // combos may size themselves to their entries when first shown
      QVERIFY(QTest::qWaitForWindowExposed(combo));
    }
    QCOMPARE(withUrl.EditText(), url);
    QCOMPARE(withUrl.sizeHint().width(), plain.sizeHint().width());
    QCOMPARE(withUrl.minimumSizeHint().width(), plain.minimumSizeHint().width());
    // Still wide enough for a short host name.
    const QComboBox* box = withUrl.ComboBox();
    QVERIFY(box->minimumSizeHint().width() >
            box->fontMetrics().horizontalAdvance(u"ns1.example"_s));
  }

  void deleteButton() {
    COXHistoryCombo combo;
    auto* button = combo.findChild<QToolButton*>();
    QVERIFY(button);
    QCOMPARE(button->toolTip(), u"삭제"_s);
    QCOMPARE(button->statusTip(), u"이 항목 삭제"_s);

    combo.AddEntries({u"a.example"_s, u"b.example"_s, u"c.example"_s});
    combo.ComboBox()->setCurrentIndex(1);
    button->click();
    QCOMPARE(combo.Entries(), (QStringList{u"a.example"_s, u"c.example"_s}));

    // Enabled exactly while the combo is, whichever of the two was switched.
    QVERIFY(button->isEnabled());
    combo.ComboBox()->setEnabled(false);
    QVERIFY(!button->isEnabled());
    combo.ComboBox()->setEnabled(true);
    QVERIFY(button->isEnabled());
    combo.setEnabled(false);
    QVERIFY(!combo.ComboBox()->isEnabled());
    QVERIFY(!button->isEnabled());
    combo.setEnabled(true);
    QVERIFY(combo.ComboBox()->isEnabled());
    QVERIFY(button->isEnabled());
  }

  void deleteWithoutSelection() {
    COXHistoryCombo combo;
    QVERIFY(!combo.DeleteHistoryItem());
    combo.AddEntries({u"a.example"_s});
    combo.ComboBox()->setCurrentIndex(-1);
    QVERIFY(!combo.DeleteHistoryItem());
    QVERIFY(!combo.DeleteHistoryItem(1));
    QCOMPARE(combo.Count(), 1);
  }

  void loadSelectsTheTextOfAFocusedCombo() {
    StoreHistory(u"Time"_s, u"time.example|other.example"_s);
    COXHistoryCombo combo;
    combo.show();
    combo.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&combo));
    combo.setFocus();
    QTRY_VERIFY(combo.ComboBox()->hasFocus());
    QVERIFY(combo.LoadHistory(u"Time"_s, kCompany, kApplication, true));
    QCOMPARE(combo.ComboBox()->lineEdit()->selectedText(), u"time.example"_s);
  }
};

int RunHistoryComboTests(int argc, char** argv) {
  CHistoryComboTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "OXHistoryComboTest.moc"
