// The result list and the way a run's output reaches it: rows come in batches, in order, the
// list keeps the latest kMaxListRows and counts the rest, follows its end only while the user
// has not scrolled away, and what the window shows at a run's end (or a stop) is exactly what
// the run reported.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "view/MessageBox.h"
#include "view/PageLayout.h"
#include "view/ResultEdit.h"
#include "view/ResultList.h"
#include "view/ToolPage.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Rows "first" .. "first + count - 1", each numbered in its first cell.
Rows Numbered(size_t first, size_t count) {
  Rows rows;
  for (size_t i = first; i < first + count; ++i) rows.push_back({std::to_string(i), "x"});
  return rows;
}

// A page with a list, a text and a status, whose run is whatever the test gives.
class CListPage : public CToolPage {
 public:
  CListPage() : CToolPage(5019) {
    const CRunButtons buttons = MakeRunButtons(this);
    list = new CResultList({{"n", 10}, {"x", 10}}, this);
    text = new CResultEdit(this);
    status = new QLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(text);
    layout->addWidget(status);
    SetRunControls(buttons, {}, {.list = list, .text = text, .status = status},
                   [this] { StartRun(work); }, [this] { ClearOutputs(); });
  }
  ~CListPage() override { ShutdownRun(); }
  bool GetResults(std::string& results) override {
    results.clear();
    return true;
  }
  bool SaveSettings() override { return true; }
  // Presses go and waits for the run's end.
  bool Run() {
    QSignalSpy finished(this, &CToolPage::RunFinished);
    findChild<QPushButton*>(QStringLiteral("go"))->click();
    return finished.wait(60000);
  }

  std::function<CResult(IRunListener&)> work;
  CResultList* list;
  CResultEdit* text;
  QLabel* status;
  using CToolPage::m_stop;
};

}  // namespace

class CResultListTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Batches in turn into one list: what it keeps (first and last row) and drops.
  void listKeepsTheLatestRows_data() {
    QTest::addColumn<QList<int>>("batches");
    QTest::addColumn<int>("dropped");
    const int max = static_cast<int>(kMaxListRows);
    QTest::newRow("within") << QList<int>{10, 20} << 0;
    QTest::newRow("exactly full") << QList<int>{max - 5, 5} << 0;
    QTest::newRow("one batch beyond") << QList<int>{max + 100} << 100;
    QTest::newRow("a few off the top") << QList<int>{max, 10} << 10;
    QTest::newRow("many off the top") << QList<int>{max - 1000, 5000} << 4000;
    QTest::newRow("all off the top") << QList<int>{1000, max + 7} << 1007;
  }
  void listKeepsTheLatestRows() {
    QFETCH(QList<int>, batches);
    QFETCH(int, dropped);
    CResultList list({{"n", 10}, {"x", 10}});
    size_t total = 0;
    for (int batch : batches) {
      list.AddRows(Numbered(total, static_cast<size_t>(batch)));
      total += static_cast<size_t>(batch);
    }
    const auto rows = list.Rows();
    QCOMPARE(rows.size(), total - static_cast<size_t>(dropped));
    QCOMPARE(list.RowsDropped(), static_cast<uint64_t>(dropped));
    QCOMPARE(rows.front().front(), std::to_string(dropped));
    QCOMPARE(rows.back().front(), std::to_string(total - 1));
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].front() != std::to_string(static_cast<size_t>(dropped) + i)) {
        QFAIL(qPrintable(QStringLiteral("row %1 out of order").arg(i)));
      }
    }
    list.ClearRows();
    QCOMPARE(list.topLevelItemCount(), 0);
    QCOMPARE(list.RowsDropped(), uint64_t{0});
  }

  // New rows keep the end in view while it was in view; a user who scrolled up stays there.
  void listFollowsItsEndUntilScrolledAway() {
    CResultList list({{"n", 10}, {"x", 10}});
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QScrollBar* bar = list.verticalScrollBar();
    list.AddRows(Numbered(0, 500));
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    list.AddRows(Numbered(500, 500));
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(0);
    list.AddRows(Numbered(1000, 500));
    QCOMPARE(bar->value(), 0);
    bar->setValue(bar->maximum());
    list.AddRows(Numbered(1500, 1));
    QCOMPARE(bar->value(), bar->maximum());
  }

  // A run of many rows as fast as it can make them: the list gets them in a few insertions,
  // and at the end holds exactly the latest kMaxListRows in order, with the text and status
  // reported after them. The worker runs well ahead of the window, so it also waits for it.
  void runRowsArriveInBatchesAndEndExact() {
    CListPage page;
    const size_t count = kMaxListRows + 40000;
    page.work = [count](IRunListener& listener) {
      for (size_t i = 0; i < count; ++i) {
        listener.OnRow({std::to_string(i), "x"});
        if (i % 1000 == 0) listener.OnText(std::to_string(i) + ";");
      }
      listener.OnStatus("done");
      return CResult::Ok();
    };
    QSignalSpy inserted(page.list->model(), &QAbstractItemModel::rowsInserted);
    QVERIFY(page.Run());
    const auto rows = page.list->Rows();
    QCOMPARE(rows.size(), kMaxListRows);
    QCOMPARE(page.list->RowsDropped(), count - kMaxListRows);
    QCOMPARE(rows.front().front(), std::to_string(count - kMaxListRows));
    QCOMPARE(rows.back().front(), std::to_string(count - 1));
    std::string text;
    for (size_t i = 0; i < count; i += 1000) text += std::to_string(i) + ";";
    QCOMPARE(page.text->ResultText(), text);
    QCOMPARE(page.status->text(), QStringLiteral("done"));
    // One insertion a row before batching; now one a batch of up to thousands.
    QVERIFY2(inserted.count() < static_cast<int>(count / 100),
             qPrintable(QString::number(inserted.count())));
    QCOMPARE(page.RunOutput().rowsDropped, count - kMaxListRows);
  }

  // A message waits for the rows reported before it; a cleared list loses only the rows
  // before the clear.
  void messagesAndClearsKeepTheirPlace() {
    CListPage page;
    int rowsAtMessage = -1;
    SetMessageBoxObserver([&](const QString&, const QString&, QMessageBox::Icon) {
      rowsAtMessage = page.list->topLevelItemCount();
      return int(QMessageBox::Ok);
    });
    page.work = [](IRunListener& listener) {
      for (size_t i = 0; i < 3000; ++i) listener.OnRow({std::to_string(i), "x"});
      listener.OnMessage("three thousand");
      for (size_t i = 3000; i < 3100; ++i) listener.OnRow({std::to_string(i), "x"});
      listener.OnClearList();
      for (size_t i = 3100; i < 3110; ++i) listener.OnRow({std::to_string(i), "x"});
      return CResult::Ok();
    };
    QVERIFY(page.Run());
    SetMessageBoxObserver(nullptr);
    QCOMPARE(rowsAtMessage, 3000);
    const auto rows = page.list->Rows();
    QCOMPARE(rows.size(), size_t{10});
    QCOMPARE(rows.front().front(), std::string("3100"));
    QCOMPARE(rows.back().front(), std::string("3109"));
  }

  // Stopped while rows stream in: the list ends with every row the run reported.
  void stoppedRunShowsEveryRowItReported() {
    CListPage page;
    std::atomic<size_t> reported{0};
    page.work = [&page, &reported](IRunListener& listener) {
      while (!page.m_stop.IsStopped()) {
        listener.OnRow({std::to_string(reported.load()), "x"});
        ++reported;
        if (reported % 64 == 0) page.m_stop.WaitFor(std::chrono::milliseconds(1));
      }
      return CResult::Stopped();
    };
    QSignalSpy finished(&page, &CToolPage::RunFinished);
    page.findChild<QPushButton*>(QStringLiteral("go"))->click();
    QTRY_VERIFY(page.list->topLevelItemCount() > 1000);
    page.findChild<QPushButton*>(QStringLiteral("stop"))->click();
    QVERIFY(finished.wait(60000));
    QCOMPARE(static_cast<size_t>(page.list->topLevelItemCount()), reported.load());
    QCOMPARE(page.list->Rows().back().front(), std::to_string(reported.load() - 1));
  }

  // Closing a page whose run is ahead of the window ends at once and shows nothing late.
  void closingWhileRowsWaitEnds() {
    auto page = std::make_unique<CListPage>();
    page->work = [stop = &page->m_stop](IRunListener& listener) {
      for (size_t i = 0; !stop->IsStopped(); ++i) listener.OnRow({std::to_string(i)});
      return CResult::Stopped();
    };
    page->findChild<QPushButton*>(QStringLiteral("go"))->click();
    QTRY_VERIFY(page->list->topLevelItemCount() > 0);
    page.reset();
    QTest::qWait(100);  // nothing posted for the page may run now
  }
};

int main(int argc, char** argv) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication app(argc, argv);
  CResultListTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ResultListTest.moc"
