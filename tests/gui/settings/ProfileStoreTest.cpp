#include <QTest>

#include <QFileInfo>

#include "SettingsFile.h"
#include "gui/settings/ProfileStore.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The store's three types behind one QVariant, so a table can mix them.
bool Write(const QString& section, const QString& name, const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::UInt:
      return WriteProfileValue(section, name, value.value<quint32>());
    case QMetaType::QString:
      return WriteProfileValue(section, name, value.toString());
    default:
      return WriteProfileValue(section, name, value.toByteArray());
  }
}

// What a caller presets before reading as `typeId`; differs from every stored value.
QVariant Preset(int typeId) {
  switch (typeId) {
    case QMetaType::UInt:
      return QVariant::fromValue(4321u);
    case QMetaType::QString:
      return u"preset"_s;
    default:
      return "preset"_ba;
  }
}

// Reads as type `typeId` into a preset variable; `value` is that variable afterwards.
struct CRead {
  bool ok;
  QVariant value;
};
CRead Read(const QString& section, const QString& name, int typeId) {
  const QVariant preset = Preset(typeId);
  switch (typeId) {
    case QMetaType::UInt: {
      quint32 value = preset.value<quint32>();
      const bool ok = ReadProfileValue(section, name, value);
      return {ok, QVariant::fromValue(value)};
    }
    case QMetaType::QString: {
      QString value = preset.toString();
      const bool ok = ReadProfileValue(section, name, value);
      return {ok, value};
    }
    default: {
      QByteArray value = preset.toByteArray();
      const bool ok = ReadProfileValue(section, name, value);
      return {ok, value};
    }
  }
}

// A failed read that left the caller's default alone.
bool KeptDefault(const QString& section, const QString& name, int typeId) {
  const CRead read = Read(section, name, typeId);
  return !read.ok && read.value == Preset(typeId);
}

const int kAllTypes[] = {QMetaType::UInt, QMetaType::QString, QMetaType::QByteArray};

}  // namespace

class CProfileStoreTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() {
    RemoveSettingsFile();
    RemoveDamagedCopies();
  }
  void cleanup() { SetProfileRoot(u"Haldrick Software"_s, u"Morvane"_s); }
  void cleanupTestCase() {
    RemoveSettingsFile();
    RemoveDamagedCopies();
  }

  void roundTrip_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("number 0") << u"Ping"_s << QVariant::fromValue(quint32(0));
    QTest::newRow("number max") << u"Ping"_s << QVariant::fromValue(quint32(0xFFFFFFFF));
    QTest::newRow("number in General") << u"General"_s << QVariant::fromValue(quint32(1024));
    QTest::newRow("number, section with space") << u"Echo Plus"_s << QVariant::fromValue(7u);
    QTest::newRow("text empty") << u"NSLookup"_s << QVariant(QString());
    QTest::newRow("text Korean") << u"NSLookup"_s << QVariant(u"핑 검색 서버"_s);
    QTest::newRow("text INI specials") << u"NSLookup"_s << QVariant(u"a,b; c=d \"q\" [x]"_s);
    QTest::newRow("text with blanks") << u"NSLookup"_s << QVariant(u"  both ends  "_s);
    QTest::newRow("text like a byte array") << u"NSLookup"_s << QVariant(u"@ByteArray(x)"_s);
    QTest::newRow("text multi-line") << u"NSLookup"_s << QVariant(u"one\r\ntwo\ttab"_s);
    QTest::newRow("text of digits") << u"NSLookup"_s << QVariant(u"0042"_s);
    QTest::newRow("bytes empty") << u"General"_s << QVariant(QByteArray(""));
    QTest::newRow("bytes binary") << u"General"_s << QVariant(QByteArray("\0\1\xff\n=|,", 7));
  }
  void roundTrip() {
    QFETCH(QString, section);
    QFETCH(QVariant, value);
    QVERIFY(Write(section, u"Value"_s, value));
    // First as this process wrote it, then as parsed from the file by a later start.
    for (const bool fromFile : {false, true}) {
      if (fromFile) ReloadSettingsFromDisk();
      const CRead read = Read(section, u"Value"_s, value.typeId());
      QVERIFY2(read.ok, fromFile ? "from file" : "from this process");
      QCOMPARE(read.value, value);
    }
  }

  // A hand-edited or foreign file: values of the wrong type keep the caller's default.
  void readsCheckType_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QVariant>("expected");  // invalid: the read fails
    const QVariant fails;
    QTest::newRow("number written by hand")
        << "Value=42"_ba << int(QMetaType::UInt) << QVariant::fromValue(42u);
    QTest::newRow("number: letters") << "Value=abc"_ba << int(QMetaType::UInt) << fails;
    QTest::newRow("number: beyond 32 bits")
        << "Value=4294967296"_ba << int(QMetaType::UInt) << fails;
    QTest::newRow("number: negative") << "Value=-1"_ba << int(QMetaType::UInt) << fails;
    QTest::newRow("number: hexadecimal") << "Value=0x10"_ba << int(QMetaType::UInt) << fails;
    QTest::newRow("number: empty") << "Value="_ba << int(QMetaType::UInt) << fails;
    QTest::newRow("number: bytes") << "Value=@ByteArray(7)"_ba << int(QMetaType::UInt) << fails;
    QTest::newRow("text: bytes") << "Value=@ByteArray(abc)"_ba << int(QMetaType::QString) << fails;
    QTest::newRow("text: list") << "Value=a, b"_ba << int(QMetaType::QString) << fails;
    QTest::newRow("bytes: text") << "Value=abc"_ba << int(QMetaType::QByteArray) << fails;
    QTest::newRow("bytes: number") << "Value=5"_ba << int(QMetaType::QByteArray) << fails;
  }
  void readsCheckType() {
    QFETCH(QByteArray, line);
    QFETCH(int, typeId);
    QFETCH(QVariant, expected);
    WriteSettingsFile("[Ping]\n" + line + "\n");
    const CRead read = Read(u"Ping"_s, u"Value"_s, typeId);
    QCOMPARE(read.ok, expected.isValid());
    QCOMPARE(read.value, expected.isValid() ? expected : Preset(typeId));
  }

  void missingValueKeepsDefault() {
    QVERIFY(WriteProfileValue(u"Ping"_s, u"Other"_s, 5u));
    for (const int typeId : kAllTypes) {
      QVERIFY(KeptDefault(u"Ping"_s, u"Value"_s, typeId));
      QVERIFY(KeptDefault(u"NoSuchSection"_s, u"Other"_s, typeId));
    }
  }

  // Whatever is on disk, reads give the defaults and nothing crashes; a write replaces a
  // corrupt file, but cannot get past a directory in the file's place.
  void damagedFileGivesDefaults_data() {
    QTest::addColumn<QByteArray>("contents");  // null: a directory in the file's place
    QTest::newRow("unreadable") << QByteArray();
    QTest::newRow("broken section header") << "[Ping]\nValue=5\n[Ping\nValue=6\n"_ba;
    QByteArray binary;
    for (int i = 0; i < 4096; ++i) binary += char((i * 7919 + 13) % 256);
    QTest::newRow("binary garbage") << binary;
    QTest::newRow("undecodable values")
        << "[Ping]\nValue=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x7fjunk)\nText=@Variant(\\xff)\n"_ba;
  }
  void damagedFileGivesDefaults() {
    QFETCH(QByteArray, contents);
    if (contents.isNull())
      BlockSettingsFile();
    else
      WriteSettingsFile(contents);
    for (const int typeId : kAllTypes) {
      QVERIFY(KeptDefault(u"Ping"_s, u"Value"_s, typeId));
      QVERIFY(KeptDefault(u"Ping"_s, u"Text"_s, typeId));
    }
    QCOMPARE(WriteProfileValue(u"Ping"_s, u"Value"_s, 9u), !contents.isNull());
    if (!contents.isNull()) {
      ReloadSettingsFromDisk();
      QCOMPARE(Read(u"Ping"_s, u"Value"_s, QMetaType::UInt).value, QVariant::fromValue(9u));
    }
  }

  // Opening reports no error and a write keeps only what was read, so the file as it was is
  // copied beside it before the first write, whether start-up looked first or not.
  void damagedFileIsKeptBeforeItIsWritten_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("checkedFirst");
    QTest::newRow("stray quote, checked at start-up") << StrayQuoteSettings() << true;
    QTest::newRow("stray quote, written at once") << StrayQuoteSettings() << false;
    QTest::newRow("broken section header")
        << "[Ping]\nValue=5\n[Ping\nValue=6\n[Whois]\nServer=whois.example\n"_ba << false;
  }
  void damagedFileIsKeptBeforeItIsWritten() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, checkedFirst);
    WriteSettingsFile(contents);
    const QString copy = checkedFirst ? KeepDamagedProfileCopy() : QString();
    QVERIFY(WriteProfileValue(u"General"_s, u"x"_s, 5u));
    const QStringList copies = DamagedCopies();
    QCOMPARE(copies.size(), 1);
    if (checkedFirst) QCOMPARE(copy, copies.first());
    QCOMPARE(ReadFileBytes(copies.first()), contents);
    QCOMPARE(KeepDamagedProfileCopy(), QString());  // rewritten, the file reads cleanly
  }

  void damagedCopiesAreNeverReplaced() {
    QCOMPARE(KeepDamagedProfileCopy(), QString());  // no file
    QVERIFY(WriteProfileValue(u"Ping"_s, u"NumPings"_s, 4u));
    QCOMPARE(KeepDamagedProfileCopy(), QString());  // a clean one
    QVERIFY(DamagedCopies().isEmpty());

    const QByteArray first = StrayQuoteSettings();
    const QByteArray second = "[Finger]\n\"\n[Whois]\nServer=other.example\n"_ba;
    QStringList kept;
    for (const QByteArray& contents : {first, second, first}) {
      WriteSettingsFile(contents);
      kept << KeepDamagedProfileCopy();
      QVERIFY(WriteProfileValue(u"Ping"_s, u"NumPings"_s, 4u));
    }
    QCOMPARE(DamagedCopies().size(), 2);
    QVERIFY(!kept[0].isEmpty() && kept[0] != kept[1]);
    QCOMPARE(kept[2], kept[0]);  // the same damage again: the copy already there serves
    QCOMPARE(ReadFileBytes(kept[0]), first);
    QCOMPARE(ReadFileBytes(kept[1]), second);
  }

  void fileFollowsProfileRoot() {
    QVERIFY(WriteProfileValue(u"Ping"_s, u"NumPings"_s, 4u));
    QVERIFY(ReadSettingsFile().contains("[Ping]\nNumPings=4\n"));

    SetProfileRoot(u"Haldrick Software"_s, u"Morvane Test"_s);
    const QString otherFile = SettingsFilePath(u"Haldrick Software"_s, u"Morvane Test"_s);
    QVERIFY(KeptDefault(u"Ping"_s, u"NumPings"_s, QMetaType::UInt));
    QVERIFY(WriteProfileValue(u"Ping"_s, u"NumPings"_s, 8u));
    QVERIFY(QFile::exists(otherFile));
    QVERIFY(QFile::remove(otherFile));
  }
};

int RunProfileStoreTests(int argc, char** argv) {
  CProfileStoreTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ProfileStoreTest.moc"
