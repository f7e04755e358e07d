#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "SettingsFile.h"
#include "gui/settings/MessageDlg.h"
#include "gui/settings/ProfileStore.h"

using namespace Qt::Literals::StringLiterals;

class CMessageDlgTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() {
    RemoveSettingsFile();
    m_shown.clear();
  }
  void cleanup() { SetMessageDlgAnswer({}); }
  void cleanupTestCase() { RemoveSettingsFile(); }

  void tickingSuppressesThatIdOnly() {
    SetMessageDlgAnswer([this](const QString& text) {
      m_shown.append(text);
      return text.contains(u"first"_s);
    });
    QCOMPARE(CMessageDlg::ShowMessage(nullptr, 112, u"first"_s, QMessageBox::Warning), 1);
    QCOMPARE(m_shown, QStringList{u"연결할 수 없음: first"_s});
    quint32 flag = 0;
    QVERIFY(ReadProfileValue(u"Messages"_s, u"ID112"_s, flag));
    QCOMPARE(flag, 1u);

    QCOMPARE(CMessageDlg::ShowMessage(nullptr, 112, u"first again"_s, QMessageBox::Warning), 1);
    QCOMPARE(m_shown.size(), 1);

    // Not ticked: the dialog's result, nothing stored, shown again next time.
    for (int i = 0; i < 2; ++i)
      QCOMPARE(CMessageDlg::ShowMessage(nullptr, 144, u"second"_s, QMessageBox::Critical),
               int(QDialog::Accepted));
    QCOMPARE(m_shown.size(), 3);
    QCOMPARE(m_shown.last(), u"원격 호스트 주소를 분해할 수 없습니다: second"_s);
    QVERIFY(!ReadProfileValue(u"Messages"_s, u"ID144"_s, flag));
  }

  void storedFlagIsReturnedUnshown() {
    SetMessageDlgAnswer([this](const QString& text) {
      m_shown.append(text);
      return false;
    });
    QVERIFY(WriteProfileValue(u"Messages"_s, u"ID112"_s, 7u));
    QCOMPARE(CMessageDlg::ShowMessage(nullptr, 112, u"x"_s, QMessageBox::Warning), 7);
    QVERIFY(WriteProfileValue(u"Messages"_s, u"ID112"_s, 0u));
    QCOMPARE(CMessageDlg::ShowMessage(nullptr, 112, u"x"_s, QMessageBox::Warning), 1);
    QCOMPARE(m_shown.size(), 1);
  }

  void tickWithUnwritableStoreReturnsFailure() {
    SetMessageDlgAnswer([](const QString&) { return true; });
    BlockSettingsFile();
    // An id of its own: Qt keeps the refused write pending and stores it at the next sync.
    QCOMPARE(CMessageDlg::ShowMessage(nullptr, 103, QString(), QMessageBox::Warning), 0);
  }

  // The real modal dialog: its texts, and the box ticked by a "user" before pressing OK.
  void modalDialogReadsTheCheckBox() {
    bool seen = false;
    QTimer::singleShot(0, this, [&seen] {
      auto* dialog = qobject_cast<CMessageDlg*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      seen = true;
      QCOMPARE(dialog->windowTitle(), u"Velumar Morvane"_s);
      auto* check = dialog->findChild<QCheckBox*>();
      QVERIFY(check);
      QCOMPARE(check->text(), u"이 메시지를 표시하지 않음"_s);
      QVERIFY(!check->isChecked());
      bool textShown = false;
      bool iconShown = false;
      for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        textShown = textShown || label->text() == u"연결할 수 없음: modal.example"_s;
        iconShown = iconShown || !label->pixmap().isNull();
      }
      QVERIFY(textShown);
      QVERIFY(iconShown);
      check->setChecked(true);
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    QCOMPARE(CMessageDlg::ShowMessage(nullptr, 112, u"modal.example"_s, QMessageBox::Warning), 1);
    QVERIFY(seen);
    quint32 flag = 0;
    QVERIFY(ReadProfileValue(u"Messages"_s, u"ID112"_s, flag));
    QCOMPARE(flag, 1u);
  }

 private:
  QStringList m_shown;
};

int RunMessageDlgTests(int argc, char** argv) {
  CMessageDlgTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MessageDlgTest.moc"
