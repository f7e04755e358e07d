#include <QSettings>
#include <QTest>

#include "SettingsFile.h"
#include "gui/settings/OXRegistryValFile.h"
#include "gui/settings/ProfileStore.h"

using namespace Qt::Literals::StringLiterals;

class COXRegistryValFileTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { RemoveSettingsFile(); }
  void cleanupTestCase() { RemoveSettingsFile(); }

  // The file as another program (or an older version) left it; Qt keeps root values in
  // [General] and a section named General in [%General].
  void openToRead_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no file") << QByteArray() << true << QByteArray();
    QTest::newRow("value missing")
        << "[%General]\nUserTools=@ByteArray(x)\n"_ba << true << QByteArray();
    QTest::newRow("bytes") << "[General]\nUserTools=@ByteArray(\\0\\x1\\xff)\n"_ba << true
                           << QByteArray("\0\1\xff", 3);
    QTest::newRow("empty bytes") << "[General]\nUserTools=@ByteArray()\n"_ba << true
                                 << QByteArray();
    QTest::newRow("text") << "[General]\nUserTools=firefox\n"_ba << false << QByteArray();
    QTest::newRow("number") << "[General]\nUserTools=7\n"_ba << false << QByteArray();
  }
  void openToRead() {
    QFETCH(QByteArray, file);
    QFETCH(bool, opens);
    QFETCH(QByteArray, content);
    if (!file.isNull()) WriteSettingsFile(file);
    COXRegistryValFile value(QString(), u"UserTools"_s);
    QCOMPARE(value.Open(COXRegistryValFile::EMode::kRead), opens);
    QCOMPARE(value.Content(), content);
    QVERIFY(value.Close());
    QCOMPARE(ReadSettingsFile(), file.isNull() ? QByteArray() : file);  // reading writes nothing
  }

  void closeStoresTheWholeContentAtTheRoot() {
    QVERIFY(WriteProfileValue(u"General"_s, u"cx"_s, 640u));
    WriteSettingsFile(ReadSettingsFile() + "[General]\nUserTools=not bytes\n");
    COXRegistryValFile value(QString(), u"UserTools"_s);
    QVERIFY(value.Open(COXRegistryValFile::EMode::kWrite));  // the text in place does not matter
    QVERIFY(value.Content().isEmpty());
    const QByteArray bytes("\x02\0\xff\xff|=,\n", 8);
    value.SetContent(bytes);
    QVERIFY(value.Close());

    ReloadSettingsFromDisk();
    QSettings settings(u"Haldrick Software"_s, u"Morvane"_s);
    QCOMPARE(settings.value(u"UserTools"_s), QVariant(bytes));
    QCOMPARE(settings.value(u"General/cx"_s).toString(), u"640"_s);
    COXRegistryValFile again(QString(), u"UserTools"_s);
    QVERIFY(again.Open(COXRegistryValFile::EMode::kRead));
    QCOMPARE(again.Content(), bytes);
  }

  void failedOpenStoresNothing() {
    WriteSettingsFile("[General]\nUserTools=text\n");
    COXRegistryValFile value(QString(), u"UserTools"_s);
    QVERIFY(!value.Open(COXRegistryValFile::EMode::kRead));
    value.SetContent("bytes"_ba);
    QVERIFY(value.Close());
    QCOMPARE(ReadSettingsFile(), "[General]\nUserTools=text\n"_ba);
  }

  void closeFailsWhenTheFileCannotBeWritten() {
    BlockSettingsFile();
    COXRegistryValFile value(QString(), u"UserTools"_s);
    QVERIFY(value.Open(COXRegistryValFile::EMode::kWrite));
    value.SetContent("bytes"_ba);
    QVERIFY(!value.Close());
    RemoveSettingsFile();
  }
};

int RunRegistryValFileTests(int argc, char** argv) {
  COXRegistryValFileTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "OXRegistryValFileTest.moc"
