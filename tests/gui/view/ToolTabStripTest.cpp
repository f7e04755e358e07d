// The tool view's wrapping tab strip, with placeholder pages under the twenty real captions:
// every tab visible at common window widths, the current tab kept through resizes, the
// keyboard and the mouse, and the view's page switching on top of it.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <array>
#include <vector>

#include "core/StringTable.h"
#include "view/MessageBox.h"
#include "view/PondrelView.h"
#include "view/TabTable.h"
#include "view/ToolIcons.h"
#include "view/ToolPage.h"
#include "view/ToolTabStrip.h"

namespace {
// The tools' caption ids in tab order.
constexpr std::array<unsigned, kToolTabCount> kCaptionIds = {
    5001, 5002, 5009, 5003, 5004, 5006, 5017, 190,  5008, 5015,
    5016, 5011, 5012, 5013, 5014, 5018, 5022, 5019, 5020, 5021};

// A page with one of each kind of input a tool page holds, to type into while switching.
class CPlaceholderPage : public CToolPage {
 public:
  CPlaceholderPage(unsigned templateId, QWidget* parent) : CToolPage(templateId, parent) {
    auto* layout = new QVBoxLayout(this);
    m_edit = new QLineEdit(this);
    m_text = new QPlainTextEdit(this);
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    m_spin = new QSpinBox(this);
    m_tree = new QTreeWidget(this);
    new QTreeWidgetItem(m_tree, {QStringLiteral("row")});
    for (QWidget* input :
         std::initializer_list<QWidget*>{m_edit, m_text, m_combo, m_spin, m_tree}) {
      layout->addWidget(input);
    }
  }
  bool GetResults(std::string& results) override {
    results = Caption().toStdString();
    return true;
  }
  bool SaveSettings() override { return true; }

  QWidget* Input(const QString& kind) const {
    if (kind == u"line edit") return m_edit;
    if (kind == u"text edit") return m_text;
    if (kind == u"combo box") return m_combo;
    if (kind == u"spin box") return m_spin;
    if (kind == u"tree") return m_tree;
    return nullptr;
  }

 private:
  QLineEdit* m_edit;
  QPlainTextEdit* m_text;
  QComboBox* m_combo;
  QSpinBox* m_spin;
  QTreeWidget* m_tree;
};

// The tab table with a placeholder page behind every row but those in `missing`.
std::vector<CToolTab> PlaceholderTabs(std::initializer_list<int> missing = {}) {
  std::vector<CToolTab> tabs;
  for (int i = 0; i < kToolTabCount; ++i) {
    CToolTab tab{i, kCaptionIds[static_cast<size_t>(i)], 0, false, {}};
    if (std::find(missing.begin(), missing.end(), i) == missing.end()) {
      tab.create = [id = tab.templateId](QWidget* parent) {
        return new CPlaceholderPage(id, parent);
      };
    }
    tabs.push_back(tab);
  }
  return tabs;
}

QString Caption(int tabIndex) {
  return QText(LoadString(kCaptionIds[static_cast<size_t>(tabIndex)]));
}

// The view over the placeholder pages, shown `width` wide.
struct CShownView {
  explicit CShownView(int width, std::initializer_list<int> missing = {})
      : tabs(PlaceholderTabs(missing)), view(tabs.data(), true) {
    view.resize(width, 600);
    view.show();
  }
  bool Activate() {
    view.activateWindow();
    return QTest::qWaitForWindowActive(&view);
  }
  CToolTabStrip* Strip() const { return view.findChild<CToolTabStrip*>(); }
  QStackedWidget* Stack() const { return view.findChild<QStackedWidget*>(); }
  CPlaceholderPage* Page(int tabIndex) const {
    return static_cast<CPlaceholderPage*>(view.PageAt(tabIndex));
  }

  std::vector<CToolTab> tabs;
  CPondrelView view;
};

// What a tab bar in the same font makes of each tab on one row: the style's padding around
// the icon and the whole caption.
std::vector<int> NaturalWidths(const CToolTabStrip& strip) {
  struct CReferenceBar : QTabBar {
    using QTabBar::tabSizeHint;
  } reference;
  reference.setFont(strip.font());
  reference.setIconSize(QSize(16, 16));
  std::vector<int> widths;
  for (int i = 0; i < strip.Count(); ++i) {
    reference.addTab(ToolIcon(kCaptionIds[static_cast<size_t>(i)]), strip.TabText(i));
    widths.push_back(reference.tabSizeHint(i).width());
  }
  return widths;
}

// Every tab inside the strip, whole and apart from the others, and no row ended early.
void VerifyAllTabsVisible(const CToolTabStrip& strip) {
  const std::vector<int> natural = NaturalWidths(strip);
  const QFontMetrics metrics = strip.fontMetrics();
  int rowWidth = 0;  // natural widths of the row's tabs so far
  for (int i = 0; i < strip.Count(); ++i) {
    const QRect tab = strip.TabRect(i);
    const int need = natural[static_cast<size_t>(i)];
    QVERIFY2(strip.rect().contains(tab), qPrintable(QStringLiteral("tab %1 outside").arg(i)));
    QVERIFY2(
        tab.width() >= metrics.horizontalAdvance(strip.TabText(i)) + 16 && tab.width() >= need,
        qPrintable(QStringLiteral("tab %1 cut: %2 px of %3").arg(i).arg(tab.width()).arg(need)));
    for (int j = 0; j < i; ++j) {
      QVERIFY2(!tab.intersects(strip.TabRect(j)),
               qPrintable(QStringLiteral("tabs %1 and %2 overlap").arg(j).arg(i)));
    }
    if (i > 0 && tab.top() != strip.TabRect(i - 1).top()) {
      QVERIFY2(rowWidth + need > strip.width(),
               qPrintable(QStringLiteral("tab %1 would have fitted the row above").arg(i)));
      rowWidth = 0;
    }
    rowWidth += need;
  }
}
}  // namespace

class CToolTabStripTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void wrapsToTheWidth() {
    CShownView shown(800);
    CToolTabStrip* strip = shown.Strip();
    QCOMPARE(strip->Count(), kToolTabCount);
    for (int i = 0; i < kToolTabCount; ++i) QCOMPARE(strip->TabText(i), Caption(i));

    // The view's layout hands the strip the height of its rows at every width.
    int rowsBefore = 0;
    for (const int width : {800, 1280, 500, 800}) {
      shown.view.resize(width, 600);
      QTRY_COMPARE(strip->width(), width);
      VerifyAllTabsVisible(*strip);
      if (QTest::currentTestFailed()) QFAIL(qPrintable(QStringLiteral("at %1 px").arg(width)));
      QCOMPARE(strip->height(), strip->heightForWidth(width));
      QCOMPARE(strip->TabRect(kToolTabCount - 1).bottom(), strip->rect().bottom());
      QVERIFY(shown.Stack()->mapTo(&shown.view, QPoint(0, 0)).y() > strip->geometry().bottom());
      if (width == 800) {
        QVERIFY2(strip->RowCount() > 1, "twenty tabs in one row at 800 px");
      }
      if (width == 1280) QVERIFY(strip->RowCount() <= rowsBefore);
      if (width == 500) QVERIFY(strip->RowCount() >= rowsBefore);
      rowsBefore = strip->RowCount();
    }
  }

  void tabsKeepTheirOrderAlongTheRows() {
    CShownView shown(800);
    const CToolTabStrip* strip = shown.Strip();
    for (int i = 1; i < kToolTabCount; ++i) {
      const QRect before = strip->TabRect(i - 1);
      const QRect tab = strip->TabRect(i);
      // Either right after its predecessor in the same row or at the start of the next row.
      const bool sameRow = tab.top() == before.top() && tab.left() == before.right() + 1;
      const bool nextRow = tab.top() == before.bottom() + 1 && tab.left() == 0;
      QVERIFY2(sameRow || nextRow, qPrintable(QStringLiteral("tab %1").arg(i)));
    }
  }

  void currentSurvivesResize() {
    CShownView shown(800);
    CToolTabStrip* strip = shown.Strip();
    shown.view.SelectTab(13);
    QSignalSpy changes(strip, &CToolTabStrip::CurrentChanged);
    const int rowsAt800 = strip->RowCount();
    for (const int width : {1280, 420, 800}) {
      shown.view.resize(width, 600);
      QTRY_COMPARE(strip->width(), width);
      QCOMPARE(strip->CurrentIndex(), 13);
      QCOMPARE(shown.view.CurrentTabIndex(), 13);
    }
    QCOMPARE(strip->RowCount(), rowsAt800);
    QCOMPARE(changes.count(), 0);
  }

  void keyboardMoves_data() {
    QTest::addColumn<QString>("focus");  // the strip or an input of the current page
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    for (const QString& focus :
         {QStringLiteral("strip"), QStringLiteral("line edit"), QStringLiteral("text edit"),
          QStringLiteral("combo box"), QStringLiteral("spin box"), QStringLiteral("tree")}) {
      const auto row = [&focus](const char* name) -> QTestData& {
        return QTest::addRow("%s, %s", qPrintable(focus), name);
      };
      row("ctrl+tab") << focus << 4 << int(Qt::Key_Tab) << ctrl << 5;
      row("ctrl+tab wraps") << focus << 19 << int(Qt::Key_Tab) << ctrl << 0;
      row("ctrl+shift+tab") << focus << 4 << int(Qt::Key_Tab) << ctrlShift << 3;
      // X delivers Ctrl+Shift+Tab as Backtab.
      row("ctrl+shift+backtab wraps") << focus << 0 << int(Qt::Key_Backtab) << ctrlShift << 19;
      row("ctrl+pgdown") << focus << 8 << int(Qt::Key_PageDown) << ctrl << 9;
      row("ctrl+pgdown wraps") << focus << 19 << int(Qt::Key_PageDown) << ctrl << 0;
      row("ctrl+pgup") << focus << 8 << int(Qt::Key_PageUp) << ctrl << 7;
      row("ctrl+pgup wraps") << focus << 0 << int(Qt::Key_PageUp) << ctrl << 19;
    }
    // Arrows move along the tabs only while the strip has the focus; inputs keep theirs.
    const auto strip = [](const char* name) -> QTestData& {
      return QTest::addRow("strip, %s", name);
    };
    strip("right") << QStringLiteral("strip") << 4 << int(Qt::Key_Right) << 0 << 5;
    strip("left") << QStringLiteral("strip") << 4 << int(Qt::Key_Left) << 0 << 3;
    strip("left stops at the first") << QStringLiteral("strip") << 0 << int(Qt::Key_Left) << 0 << 0;
    strip("right stops at the last")
        << QStringLiteral("strip") << 19 << int(Qt::Key_Right) << 0 << 19;
    strip("end") << QStringLiteral("strip") << 4 << int(Qt::Key_End) << 0 << 19;
    strip("home") << QStringLiteral("strip") << 14 << int(Qt::Key_Home) << 0 << 0;
    QTest::addRow("line edit, right")
        << QStringLiteral("line edit") << 4 << int(Qt::Key_Right) << 0 << 4;
    QTest::addRow("tree, down") << QStringLiteral("tree") << 4 << int(Qt::Key_Down) << 0 << 4;
  }

  void keyboardMoves() {
    QFETCH(QString, focus);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    CShownView shown(800);
    QVERIFY(shown.Activate());
    CToolTabStrip* strip = shown.Strip();
    shown.view.SelectTab(start);
    QWidget* target = focus == u"strip" ? strip : shown.Page(start)->Input(focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(strip->CurrentIndex(), expected);
    QCOMPARE(shown.Stack()->currentWidget(), shown.Page(expected));
  }

  void upAndDownChangeRows() {
    CShownView shown(800);
    QVERIFY(shown.Activate());
    CToolTabStrip* strip = shown.Strip();
    QVERIFY(strip->RowCount() > 1);
    strip->setFocus();
    QTRY_VERIFY(strip->hasFocus());
    const auto row = [strip] { return strip->TabRect(strip->CurrentIndex()).top(); };
    const int firstRow = row();
    QTest::keyClick(strip, Qt::Key_Down);
    QCOMPARE(row(), firstRow + strip->TabRect(0).height());
    // The tab below the first one starts the row, and stays under it.
    QCOMPARE(strip->TabRect(strip->CurrentIndex()).left(), 0);
    QTest::keyClick(strip, Qt::Key_Up);
    QCOMPARE(strip->CurrentIndex(), 0);
    QTest::keyClick(strip, Qt::Key_Up);  // no row above
    QCOMPARE(strip->CurrentIndex(), 0);
  }

  void stripTakesFocusByTab() {
    CShownView shown(800);
    QVERIFY(shown.Activate());
    QWidget* first = shown.Page(0)->Input(QStringLiteral("line edit"));
    // Backwards from the page's first input: the strip comes before the page.
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(shown.Strip()->hasFocus());
  }

  void clickSelects_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("first row") << 2;
    QTest::newRow("last of a row") << -1;  // found below: the last tab of the first row
    QTest::newRow("last tab") << 19;
  }

  void clickSelects() {
    QFETCH(int, tab);
    CShownView shown(800);
    QVERIFY(shown.Activate());
    CToolTabStrip* strip = shown.Strip();
    if (tab < 0) {
      tab = 0;
      while (strip->TabRect(tab + 1).top() == strip->TabRect(0).top()) ++tab;
    }
    QSignalSpy titles(&shown.view, &CPondrelView::PageSelected);
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->TabRect(tab).center());
    QCOMPARE(strip->CurrentIndex(), tab);
    QCOMPARE(shown.view.CurrentTabIndex(), tab);
    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.at(0).at(0).toString(), Caption(tab));
    QVERIFY(shown.Page(tab)->isVisible());
    QVERIFY(!shown.Page(tab == 0 ? 1 : 0)->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), shown.Page(tab));

    // The current tab again: no change and no title.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->TabRect(tab).center());
    QCOMPARE(titles.count(), 1);
    // Past the last tab of the last row: nothing.
    const QRect last = strip->TabRect(kToolTabCount - 1);
    if (last.right() + 5 < strip->width()) {
      QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(last.right() + 5, last.center().y()));
      QCOMPARE(strip->CurrentIndex(), tab);
    }
  }

  void selectTabRetitles() {
    // Rows 3 and 17 have no page: positions and table indexes part after 3.
    CShownView shown(800, {3, 17});
    CToolTabStrip* strip = shown.Strip();
    QCOMPARE(strip->Count(), kToolTabCount - 2);
    QCOMPARE(strip->TabText(3), Caption(4));
    QSignalSpy titles(&shown.view, &CPondrelView::PageSelected);
    QSignalSpy changes(strip, &CToolTabStrip::CurrentChanged);

    shown.view.SelectTab(18);
    QCOMPARE(shown.view.CurrentTabIndex(), 18);
    QCOMPARE(strip->CurrentIndex(), 16);
    QCOMPARE(shown.Stack()->currentWidget(), shown.Page(18));
    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.last().at(0).toString(), Caption(18));

    // The current tab again retitles, as a menu command must; the strip does not change.
    shown.view.SelectTab(18);
    QCOMPARE(titles.count(), 2);
    QCOMPARE(titles.last().at(0).toString(), Caption(18));
    QCOMPARE(changes.count(), 1);

    // A row without a page changes nothing.
    for (const int missing : {3, 17, -1, kToolTabCount}) {
      shown.view.SelectTab(missing);
      QCOMPARE(shown.view.CurrentTabIndex(), 18);
      QVERIFY(!shown.view.HasTab(missing));
    }
    QCOMPARE(titles.count(), 2);

    strip->SetCurrentIndex(3);  // as a click would
    QCOMPARE(shown.view.CurrentTabIndex(), 4);
    QCOMPARE(shown.view.CurrentPage(), shown.Page(4));
    std::string report;
    QVERIFY(shown.view.GetCurrentResults(report));
    QCOMPARE(QString::fromStdString(report), Caption(4));
    QCOMPARE(titles.last().at(0).toString(), Caption(4));
  }

  void stripOnItsOwn() {
    CToolTabStrip strip;
    QCOMPARE(strip.CurrentIndex(), -1);
    QCOMPARE(strip.RowCount(), 0);
    QVERIFY(strip.TabRect(0).isNull());
    QSignalSpy changes(&strip, &CToolTabStrip::CurrentChanged);
    QCOMPARE(strip.AddTab(ToolIcon(5001), Caption(0)), 0);
    QCOMPARE(strip.AddTab(ToolIcon(5002), Caption(1)), 1);
    QCOMPARE(strip.CurrentIndex(), 0);  // the first tab becomes current
    QCOMPARE(changes.count(), 1);
    for (const int index : {0, -1, 2}) strip.SetCurrentIndex(index);
    QCOMPARE(changes.count(), 1);
    strip.SetCurrentIndex(1);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.last().at(0).toInt(), 1);
  }

  void tabsAreNamedForScreenReaders() {
    CShownView shown(800);
    CToolTabStrip* strip = shown.Strip();
    shown.view.SelectTab(6);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(strip);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QCOMPARE(list->childCount(), kToolTabCount);
    for (int i = 0; i < kToolTabCount; ++i) {
      QAccessibleInterface* tab = list->child(i);
      QVERIFY(tab);
      QCOMPARE(tab->role(), QAccessible::PageTab);
      QCOMPARE(tab->text(QAccessible::Name), Caption(i));
      QCOMPARE(tab->state().selected, i == 6);
      QCOMPARE(list->indexOfChild(tab), i);
      QCOMPARE(list->child(i), tab);  // one interface per tab, not one per request
      const QPoint centre = tab->rect().center();
      QCOMPARE(list->childAt(centre.x(), centre.y()), tab);
    }
    QAccessibleActionInterface* press = list->child(15)->actionInterface();
    QVERIFY(press);
    press->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(shown.view.CurrentTabIndex(), 15);
    QVERIFY(list->child(15)->state().selected);
    QVERIFY(!list->child(6)->state().selected);
  }

  void screenshots() {
    const QString folder = qEnvironmentVariable("MORVANE_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("MORVANE_SCREENSHOT_DIR not set");
    QVERIFY(QDir().mkpath(folder));
    CShownView shown(800);
    QVERIFY(shown.Activate());
    shown.view.SelectTab(9);
    for (const int width : {800, 1280}) {
      shown.view.resize(width, 360);
      QTRY_COMPARE(shown.view.width(), width);
      const QString path = QDir(folder).filePath(QStringLiteral("tabs-%1.png").arg(width));
      QVERIFY2(shown.view.grab().save(path), qPrintable(path));
    }
  }
};

int main(int argc, char** argv) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication app(argc, argv);
  CToolTabStripTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ToolTabStripTest.moc"
