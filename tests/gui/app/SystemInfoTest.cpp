#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>

#include <optional>
#include <string>
#include <vector>

#include "AppTests.h"
#include "app/SystemInfo.h"

namespace {
std::uint32_t Address(const char* dotted) {
  in_addr address{};
  inet_pton(AF_INET, dotted, &address);
  return address.s_addr;
}
}  // namespace

void CAppTest::versionWord_data() {
  QTest::addColumn<int>("word");
  QTest::addColumn<QString>("text");
  QTest::newRow("1.1") << 0x0101 << QStringLiteral("1.1");
  QTest::newRow("2.2") << 0x0202 << QStringLiteral("2.2");
  QTest::newRow("major in the low byte") << 0x0201 << QStringLiteral("1.2");
  QTest::newRow("zero") << 0x0000 << QStringLiteral("0.0");
  QTest::newRow("full bytes") << 0xFF03 << QStringLiteral("3.255");
}

void CAppTest::versionWord() {
  QFETCH(int, word);
  QFETCH(QString, text);
  QCOMPARE(QString::fromStdString(FormatVersionWord(static_cast<std::uint16_t>(word))), text);
}

void CAppTest::addressOrder_data() {
  QTest::addColumn<QStringList>("interfaces");  // kernel order
  QTest::addColumn<QStringList>("shown");       // primary first
  const auto list = [](std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) out << QString::fromLatin1(item);
    return out;
  };
  QTest::newRow("none") << QStringList() << QStringList();
  QTest::newRow("loopback alone") << list({"127.0.0.1"}) << list({"127.0.0.1"});
  QTest::newRow("loopback first in kernel order")
      << list({"127.0.0.1", "192.168.1.5", "10.0.0.2"}) << list({"192.168.1.5", "10.0.0.2"});
  QTest::newRow("any 127/8 is loopback")
      << list({"127.0.1.1", "198.51.100.1"}) << list({"198.51.100.1"});
  QTest::newRow("several loopbacks, nothing else")
      << list({"127.0.0.1", "127.0.0.2"}) << list({"127.0.0.1", "127.0.0.2"});
  QTest::newRow("128.x is not loopback") << list({"128.0.0.1"}) << list({"128.0.0.1"});
}

void CAppTest::addressOrder() {
  QFETCH(QStringList, interfaces);
  QFETCH(QStringList, shown);
  std::vector<std::uint32_t> addresses;
  for (const QString& text : interfaces) addresses.push_back(Address(text.toLatin1().constData()));
  QStringList result;
  for (const std::string& text : OrderIPv4Addresses(addresses)) {
    result << QString::fromStdString(text);
  }
  QCOMPARE(result, shown);
}

void CAppTest::lockLeds() {
  QTemporaryDir leds;
  const auto led = [&](const char* name, const char* brightness) {
    QDir(leds.path()).mkpath(QString::fromLatin1(name));
    QFile file(leds.filePath(QString::fromLatin1(name) + QStringLiteral("/brightness")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(brightness);
  };
  led("input3::capslock", "0\n");
  led("input7::capslock", "1\n");  // a second keyboard with its lock on
  led("input3::numlock", "0\n");
  led("input3::scrolllockx", "1\n");  // not the scroll lock
  led("phy0-led", "1\n");
  const std::string root = leds.path().toStdString();
  QCOMPARE(ReadLockLed(root, "capslock"), std::optional<bool>(true));
  QCOMPARE(ReadLockLed(root, "numlock"), std::optional<bool>(false));
  QCOMPARE(ReadLockLed(root, "scrolllock"), std::optional<bool>());
  QCOMPARE(ReadLockLed(root + "/missing", "capslock"), std::optional<bool>());
}

void CAppTest::socketsRecord() {
  CSocketsInfo info;
  QVERIFY(StartupSockets(info));
  QCOMPARE(info.version, std::uint16_t{0x0202});
  QCOMPARE(info.highVersion, std::uint16_t{0x0202});
  QVERIFY(info.description.starts_with("Linux sockets"));
  QCOMPARE(info.systemStatus, std::string("Running"));
  QVERIFY(info.maxSockets > 0);
  QCOMPARE(info.maxDatagram, std::uint16_t{65507});
}
