// The result text: what arrives in pieces is kept byte for byte, and shown so that the window
// never lays out one endless line.

#include <QApplication>
#include <QTextBlock>
#include <QtTest>

#include <string>

#include "view/ResultEdit.h"

class CResultEditTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A CR LF and a UTF-8 character split between pieces show once, whole.
  void piecesShowAsTheWholeWould() {
    CResultEdit edit;
    for (const char* piece : {"one\r", "\ntw", "o \xED\x95", "\x91\r", "\n"}) {
      edit.AppendResultText(piece);
    }
    QCOMPARE(edit.ResultText(), std::string("one\r\ntwo \xED\x95\x91\r\n"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("one\ntwo \uD551\n"));
  }

  // An answer without line ends (a quote of megabytes) shows in lines of at most
  // kMaxShownLine characters, never splitting a character; the kept text has no breaks added.
  void longLinesShowInPieces() {
    const qsizetype limit = CResultEdit::kMaxShownLine;
    // A character outside the BMP (two UTF-16 units) right where the first break would fall.
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string answer = std::string(static_cast<size_t>(limit) - 1, 'a') + emoji;
    answer += std::string(static_cast<size_t>(3 * limit), 'b') + "\nshort";
    CResultEdit edit;
    for (size_t at = 0; at < answer.size(); at += 700) edit.AppendResultText(answer.substr(at, 700));
    QCOMPARE(edit.ResultText(), answer);

    const QStringList lines = edit.toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QString(limit - 1, u'a'));  // the pair goes whole to the next line
    QCOMPARE(lines[1].left(2), QStringLiteral("\U0001F600"));
    for (const QString& line : lines) QVERIFY(line.size() <= limit);
    QCOMPARE(lines.last(), QStringLiteral("short"));
    QCOMPARE(edit.toPlainText().remove(u'\n'),
             QString::fromUtf8(answer).remove(u'\n'));  // nothing lost or added but breaks
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  CResultEditTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ResultEditTest.moc"
