// The user tools in the frame (Utilities menu, user-tool bar, stored list, defaults, running a
// tool) and the "Customize User Tools" dialog, driven as a user would.

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PageDriver.h"
#include "app/AppPictures.h"
#include "app/MainFrame.h"
#include "app/SystemInfo.h"
#include "app/UserTools.h"
#include "app/UserToolsDlg.h"
#include "core/StringTable.h"
#include "settings/ProfileStore.h"
#include "view/MessageBox.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr unsigned kCustomize = 32794;
const QString kDuplicate = u"This item is already part of the list, please use another name"_s;
const QString kRunFailed = u"Could not execute Tool"_s;

CSocketsInfo Sockets() {
  CSocketsInfo sockets;
  StartupSockets(sockets);
  return sockets;
}

COXUserTool Tool(const std::string& name, const std::string& command = "/bin/true",
                 const std::string& arguments = {}, const std::string& folder = {}) {
  return {name, command, arguments, folder, COXUserTool::kShowNormal};
}

QStringList Names(const std::vector<COXUserTool>& tools) {
  QStringList names;
  for (const COXUserTool& tool : tools) names << QText(tool.menuText);
  return names;
}

QMenu* UtilitiesMenu(const CMainFrame& frame) {
  for (QAction* menu : frame.menuBar()->actions()) {
    if (menu->menu() && menu->menu()->actions().contains(frame.CommandAction(kCustomize)))
      return menu->menu();
  }
  qFatal("no Utilities menu");
}

QToolBar* UserToolBar(const CMainFrame& frame) {
  return frame.findChild<QToolBar*>(u"ToolBar32795"_s);
}

// The Utilities menu as text: "-" for a separator, "text #id" for a command, "(off)" when
// disabled.
QStringList MenuItems(const CMainFrame& frame) {
  QStringList items;
  for (const QAction* action : UtilitiesMenu(frame)->actions()) {
    if (action->isSeparator()) {
      items << u"-"_s;
      continue;
    }
    QString item = action->text() + u" #"_s + QString::number(action->data().toUInt());
    if (!action->isEnabled()) item += u" (off)"_s;
    items << item;
  }
  return items;
}

QImage IconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// Runs `drive` on the user-tools dialog that the Customise command opens, and waits for it.
void Customize(CMainFrame& frame, const std::function<void(CUserToolsDlg&)>& drive) {
  bool driven = false;
  auto* poll = new QTimer(&frame);
  QObject::connect(poll, &QTimer::timeout, &frame, [&driven, poll, &drive] {
    auto* dialog = qobject_cast<CUserToolsDlg*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    drive(*dialog);
    driven = true;
    if (dialog->isVisible()) dialog->reject();  // a test that failed half-way
  });
  poll->start(10);
  frame.CommandAction(kCustomize)->trigger();
  QVERIFY(driven);
}

QListWidget* List(CUserToolsDlg& dialog) { return Control<QListWidget>(dialog, "1089"); }

void Press(CUserToolsDlg& dialog, QDialogButtonBox::StandardButton button) {
  dialog.findChild<QDialogButtonBox*>()->button(button)->click();
}

void Command(CUserToolsDlg& dialog, unsigned id) {
  auto* action = dialog.findChild<QAction*>(QString::number(id));
  QVERIFY(action);
  QVERIFY(action->isEnabled());
  action->trigger();
}

// The list's open in-place editor; null when none is open (a closed one lingers hidden until
// it is deleted).
QLineEdit* OpenEditor(CUserToolsDlg& dialog) {
  for (QLineEdit* editor : List(dialog)->viewport()->findChildren<QLineEdit*>()) {
    if (editor->isVisible()) return editor;
  }
  return nullptr;
}

// Renames row `row` in place: the text typed over the old one, then Enter.
QLineEdit* Rename(CUserToolsDlg& dialog, int row, const QString& text) {
  QListWidget* list = List(dialog);
  list->setCurrentRow(row);
  list->editItem(list->item(row));
  QLineEdit* editor = OpenEditor(dialog);
  if (!editor) return nullptr;
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  return editor;
}

QStringList RowTexts(CUserToolsDlg& dialog) {
  QStringList texts;
  for (int row = 0; row < List(dialog)->count(); ++row) texts << List(dialog)->item(row)->text();
  return texts;
}

// A small picture for a desktop entry's icon.
QImage Picture(QColor colour) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour.darker(160), 2));
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(3, 3, 26, 26));
  painter.setPen(QPen(Qt::white, 2));
  painter.drawLine(QPointF(16, 4), QPointF(16, 28));
  painter.drawEllipse(QRectF(10, 4, 12, 24));
  painter.drawLine(QPointF(4, 16), QPointF(28, 16));
  return image;
}

QImage TerminalPicture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x26, 0x32, 0x38), 2));
  painter.setBrush(QColor(0x21, 0x21, 0x21));
  painter.drawRoundedRect(QRectF(2, 4, 28, 24), 3, 3);
  painter.setPen(QPen(QColor(0x69, 0xF0, 0xAE), 2.5));
  painter.drawPolyline(QPolygonF({QPointF(7, 11), QPointF(12, 16), QPointF(7, 21)}));
  painter.drawLine(QPointF(15, 22), QPointF(23, 22));
  return image;
}

}  // namespace

class CUserToolsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void toolTip_data();
  void toolTip();
  void menuAndBarShowTheList();
  void programIconsOnTheBar();
  void missingOrUnreadableListBringsDefaults_data();
  void missingOrUnreadableListBringsDefaults();
  void damagedListIsKeptUntilTheUserChangesTheTools();
  void deletingAllToolsEmptiesMenuAndHidesBar();
  void renameThenCloseTheDialog_data();
  void renameThenCloseTheDialog();
  void duplicateNameIsRefused();
  void newRowMovesAndRuns();
  void browseFillsProgramAndIcon();
  void toolStartsWithItsArguments_data();
  void toolStartsWithItsArguments();
  void failureToStartIsReported_data();
  void failureToStartIsReported();
  void screenshots();

 private:
  // Desktop entries, programs and icons of this test alone, as the environment names them.
  void MakeDesktop(const QString& folderTemplate);
  QString Program(const QString& name, const QByteArray& script = "#!/bin/sh\nexit 0\n");
  QString Icon(const QString& name, const QImage& image);
  void Entry(const QString& id, const QString& body);
  // Two browsers and a terminal, with telnet: the defaults the screenshot shows.
  void InstallBrowsersAndTerminal();
  std::unique_ptr<CMainFrame> ShownFrame();
  void Close(std::unique_ptr<CMainFrame>& frame);

  QByteArray m_path;
  std::unique_ptr<QTemporaryDir> m_desktop;
  std::vector<CSeenMessage> m_messages;
};

void CUserToolsTest::initTestCase() { m_path = qgetenv("PATH"); }

void CUserToolsTest::init() {
  QSettings(u"Haldrick Software"_s, u"Morvane"_s).clear();
  CollectMessages(m_messages);
  MakeDesktop(QDir::tempPath() + u"/user_tools_tests-XXXXXX"_s);
}

void CUserToolsTest::MakeDesktop(const QString& folderTemplate) {
  m_desktop = std::make_unique<QTemporaryDir>(folderTemplate);
  QVERIFY(m_desktop->isValid());
  for (const char* dir : {"home", "data/applications", "config", "bin", "icons"})
    QVERIFY(QDir().mkpath(m_desktop->filePath(QString::fromLatin1(dir))));
  qputenv("XDG_DATA_HOME", m_desktop->filePath(u"home"_s).toUtf8());
  qputenv("XDG_DATA_DIRS", m_desktop->filePath(u"data"_s).toUtf8());
  qputenv("XDG_CONFIG_DIRS", m_desktop->filePath(u"config"_s).toUtf8());
  qputenv("PATH", m_desktop->filePath(u"bin"_s).toUtf8() + ':' + m_path);
}

void CUserToolsTest::cleanup() {
  qputenv("PATH", m_path);
  SetMessageBoxObserver({});
}

QString CUserToolsTest::Program(const QString& name, const QByteArray& script) {
  const QString path = m_desktop->filePath(u"bin/"_s + name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) qFatal("no program");
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

QString CUserToolsTest::Icon(const QString& name, const QImage& image) {
  const QString path = m_desktop->filePath(u"icons/"_s + name + u".png"_s);
  if (!image.save(path)) qFatal("no icon");
  return path;
}

void CUserToolsTest::Entry(const QString& id, const QString& body) {
  QFile file(m_desktop->filePath(u"data/applications/"_s + id));
  const QByteArray text = "[Desktop Entry]\nType=Application\n" + body.toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) qFatal("no entry");
}

void CUserToolsTest::InstallBrowsersAndTerminal() {
  Program(u"lumen"_s);
  Program(u"keel"_s);
  Program(u"xterm"_s);
  Program(u"telnet"_s);
  Entry(u"lumen.desktop"_s,
        u"Name=Lumen Browser\nExec=lumen %u\nCategories=Network;WebBrowser;\n"
        "Icon="_s +
            Icon(u"lumen"_s, Picture(QColor(0x1E, 0x88, 0xE5))));
  Entry(u"keel.desktop"_s,
        u"Name=Keel Web\nExec=keel --new-window %U\nCategories=WebBrowser;\n"
        "Icon="_s +
            Icon(u"keel"_s, Picture(QColor(0xFB, 0x8C, 0x00))));
  Entry(u"xterm.desktop"_s,
        u"Name=XTerm\nExec=xterm\nCategories=System;TerminalEmulator;\n"
        "Icon="_s +
            Icon(u"xterm"_s, TerminalPicture()));
  // The desktop's own browser comes first, though its id sorts last.
  QFile defaults(m_desktop->filePath(u"config/mimeapps.list"_s));
  if (!defaults.open(QIODevice::WriteOnly) ||
      defaults.write("[Default Applications]\nx-scheme-handler/http=lumen.desktop\n") < 0)
    qFatal("no mimeapps.list");
}

std::unique_ptr<CMainFrame> CUserToolsTest::ShownFrame() {
  auto frame = std::make_unique<CMainFrame>(Sockets(), false);
  frame->show();
  if (!QTest::qWaitForWindowExposed(frame.get())) qFatal("frame not shown");
  return frame;
}

void CUserToolsTest::Close(std::unique_ptr<CMainFrame>& frame) {
  frame->close();
  frame.reset();
}

void CUserToolsTest::toolTip_data() {
  QTest::addColumn<QString>("menuText");
  QTest::addColumn<QString>("tip");
  const QString seventyNine(79, u'x');
  QTest::newRow("plain") << u"Web"_s << u"Web"_s;
  QTest::newRow("mnemonic") << u"&Web && Mail"_s << u"Web & Mail"_s;
  QTest::newRow("79 characters") << seventyNine << seventyNine;
  QTest::newRow("80 characters") << seventyNine + u'y' << seventyNine;
  QTest::newRow("mnemonic not counted") << u'&' + seventyNine << seventyNine;
  QTest::newRow("Korean") << QString(100, u'웹') << QString(79, u'웹');
  // A character beyond 16 bits that would be cut in half goes whole.
  QTest::newRow("surrogate pair at the cut")
      << QString(78, u'x') + u"\U0001F310"_s << QString(78, u'x');
}

void CUserToolsTest::toolTip() {
  QFETCH(QString, menuText);
  QFETCH(QString, tip);
  QCOMPARE(UserToolTip(Tool(menuText.toStdString())), tip);
}

void CUserToolsTest::menuAndBarShowTheList() {
  std::vector<COXUserTool> tools;
  for (int i = 0; i < 12; ++i) tools.push_back(Tool("Tool &" + std::to_string(i)));
  tools[1].menuText = std::string(90, 'w');
  QVERIFY(StoreUserTools(tools));
  auto frame = ShownFrame();
  QVERIFY(frame->CommandAction(kCustomize)->isEnabled());
  QStringList expected = {u"설정(&C) #32794"_s, u"-"_s};
  for (int i = 0; i < 12; ++i) {
    expected << QText(tools[size_t(i)].menuText) + u" #"_s + QString::number(1000 + i) +
                    (i > 10 ? u" (off)"_s : QString());
  }
  QCOMPARE(MenuItems(*frame), expected);
  QToolBar* bar = UserToolBar(*frame);
  QVERIFY(bar->isVisible());
  QCOMPARE(frame->toolBarArea(bar), Qt::RightToolBarArea);
  QCOMPARE(bar->actions().size(), 12);
  QCOMPARE(bar->actions()[0], frame->CommandAction(1000));
  QCOMPARE(bar->actions()[0]->toolTip(), u"Tool 0"_s);
  QCOMPARE(bar->actions()[1]->toolTip(), QString(79, u'w'));
  QVERIFY(!frame->CommandAction(1011)->isEnabled());
}

void CUserToolsTest::programIconsOnTheBar() {
  const QString withIcon = Program(u"painter"_s);
  const QString withoutIcon = Program(u"plain"_s);
  const QImage picture = Picture(Qt::darkGreen);
  Entry(u"painter.desktop"_s, u"Name=Painter\nExec=painter %F\nIcon="_s + Icon(u"p"_s, picture));
  QVERIFY(StoreUserTools({Tool("Painter", withIcon.toStdString()),
                          Tool("Plain", withoutIcon.toStdString()), Tool("Gone", "/nonexistent")}));
  auto frame = ShownFrame();
  const QList<QAction*> buttons = UserToolBar(*frame)->actions();
  QCOMPARE(buttons.size(), 3);
  QCOMPARE(IconImage(buttons[0]->icon()),
           QIcon(QPixmap::fromImage(picture)).pixmap(16, 16).toImage());
  QCOMPARE(IconImage(buttons[1]->icon()), IconImage(UserToolIcon()));
  QCOMPARE(IconImage(buttons[2]->icon()), IconImage(UserToolIcon()));
  QVERIFY(IconImage(buttons[0]->icon()) != IconImage(UserToolIcon()));
}

void CUserToolsTest::missingOrUnreadableListBringsDefaults_data() {
  QTest::addColumn<QVariant>("stored");  // invalid: nothing stored
  QTest::newRow("first start") << QVariant();
  QTest::newRow("text value") << QVariant(u"lumen"_s);
}

void CUserToolsTest::missingOrUnreadableListBringsDefaults() {
  QFETCH(QVariant, stored);
  if (stored.isValid())
    QSettings(u"Haldrick Software"_s, u"Morvane"_s).setValue(u"UserTools"_s, stored);
  InstallBrowsersAndTerminal();
  auto frame = ShownFrame();
  const QStringList names = {u"Lumen Browser"_s, u"Keel Web"_s, u"XTerm"_s};
  QCOMPARE(Names(frame->UserTools()), names);
  const COXUserTool& keel = frame->UserTools()[1];
  QCOMPARE(QString::fromStdString(keel.command), m_desktop->filePath(u"bin/keel"_s));
  QCOMPARE(keel.arguments, "--new-window");
  QCOMPARE(QString::fromStdString(frame->UserTools()[2].arguments),
           u"-e "_s + m_desktop->filePath(u"bin/telnet"_s));
  QCOMPARE(MenuItems(*frame), (QStringList{u"설정(&C) #32794"_s, u"-"_s, u"Lumen Browser #1000"_s,
                                           u"Keel Web #1001"_s, u"XTerm #1002"_s}));
  QVERIFY(UserToolBar(*frame)->isVisible());
  QCOMPARE(frame->DamagedUserToolsCopy(), QString());
  Close(frame);
  // The defaults are stored in the archive's form.
  QCOMPARE(Names(LoadUserTools().tools.value_or(std::vector<COXUserTool>())), names);
}

// A stored list that does not read (bytes of another archive, a list cut short) brings the
// defaults for the session, but stays in the file, with a copy kept aside and named once,
// until the user changes the tools.
void CUserToolsTest::damagedListIsKeptUntilTheUserChangesTheTools() {
  QVERIFY(StoreUserTools({Tool("Mine", "/bin/mine")}));
  QByteArray damaged;
  QVERIFY(ReadProfileValue(QString(), u"UserTools"_s, damaged));
  damaged.chop(3);  // cut short
  QVERIFY(WriteProfileValue(QString(), u"UserTools"_s, damaged));
  InstallBrowsersAndTerminal();

  for (const bool first : {true, false}) {
    auto frame = ShownFrame();
    QCOMPARE(Names(frame->UserTools()),
             (QStringList{u"Lumen Browser"_s, u"Keel Web"_s, u"XTerm"_s}));
    const QString copy = frame->DamagedUserToolsCopy();
    QCOMPARE(copy.isEmpty(), !first);  // told at the first start only
    if (first) {
      QVERIFY(copy.endsWith(u".UserTools.damaged"_s));
      QFile kept(copy);
      QVERIFY(kept.open(QIODevice::ReadOnly));
      QCOMPARE(kept.readAll(), damaged);
    }
    Close(frame);
    QByteArray stored;
    QVERIFY(ReadProfileValue(QString(), u"UserTools"_s, stored));
    QCOMPARE(stored, damaged);
  }

  auto frame = ShownFrame();
  Customize(*frame, [](CUserToolsDlg& dialog) {
    QVERIFY(Rename(dialog, 0, u"Chosen"_s));
    Press(dialog, QDialogButtonBox::Ok);
  });
  Close(frame);
  QCOMPARE(Names(LoadUserTools().tools.value_or(std::vector<COXUserTool>())).value(0),
           u"Chosen"_s);
}

void CUserToolsTest::deletingAllToolsEmptiesMenuAndHidesBar() {
  // Programs the defaults would offer: an emptied list must not bring them back.
  InstallBrowsersAndTerminal();
  QVERIFY(StoreUserTools({Tool("One"), Tool("Two")}));
  auto frame = ShownFrame();
  QVERIFY(UserToolBar(*frame)->isVisible());
  Customize(*frame, [](CUserToolsDlg& dialog) {
    List(dialog)->setCurrentRow(0);
    Command(dialog, 53001);
    Command(dialog, 53001);
    QCOMPARE(RowTexts(dialog), QStringList{QString()});  // only the empty row for a new one
    Press(dialog, QDialogButtonBox::Ok);
  });
  QCOMPARE(MenuItems(*frame), QStringList{u"설정(&C) #32794"_s});
  QVERIFY(!UserToolBar(*frame)->isVisible());
  QVERIFY(!frame->CommandAction(1000));
  Close(frame);
  const std::optional<std::vector<COXUserTool>> emptied = LoadUserTools().tools;
  QVERIFY(emptied && emptied->empty());

  // The bar stayed hidden only for want of tools: with a tool again, it is back.
  frame = ShownFrame();
  QVERIFY(frame->UserTools().empty());
  QCOMPARE(MenuItems(*frame), QStringList{u"설정(&C) #32794"_s});
  QVERIFY(!UserToolBar(*frame)->isVisible());
  Customize(*frame, [](CUserToolsDlg& dialog) {
    QVERIFY(Rename(dialog, 0, u"Back"_s));
    Press(dialog, QDialogButtonBox::Ok);
  });
  QCOMPARE(MenuItems(*frame), (QStringList{u"설정(&C) #32794"_s, u"-"_s, u"Back #1000"_s}));
  QVERIFY(UserToolBar(*frame)->isVisible());
  Close(frame);
  frame = ShownFrame();
  QVERIFY(UserToolBar(*frame)->isVisible());
}

void CUserToolsTest::renameThenCloseTheDialog_data() {
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("name");
  QTest::newRow("OK") << true << u"New"_s;
  QTest::newRow("Cancel") << false << u"Old"_s;
}

void CUserToolsTest::renameThenCloseTheDialog() {
  QFETCH(bool, ok);
  QFETCH(QString, name);
  QVERIFY(StoreUserTools({Tool("Old", "/bin/old", "-o", "/tmp")}));
  auto frame = ShownFrame();
  Customize(*frame, [ok](CUserToolsDlg& dialog) {
    QVERIFY(Rename(dialog, 0, u"New"_s));
    // Enter ended the rename, not the dialog, and the program is next to edit.
    QVERIFY(dialog.isVisible());
    QCOMPARE(RowTexts(dialog), (QStringList{u"New"_s, QString()}));
    QCOMPARE(dialog.focusWidget(), Control<QLineEdit>(dialog, "1002"));
    QTest::keyClicks(Control<QLineEdit>(dialog, "1004"), u" -n"_s);
    Press(dialog, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
  });
  QCOMPARE(MenuItems(*frame).value(2), name + u" #1000"_s);
  Close(frame);
  const std::vector<COXUserTool> stored = LoadUserTools().tools.value_or(std::vector<COXUserTool>());
  QCOMPARE(stored.size(), size_t(1));
  QCOMPARE(QText(stored[0].menuText), name);
  QCOMPARE(stored[0].arguments, ok ? "-o -n" : "-o");
  QCOMPARE(stored[0].command, "/bin/old");
}

void CUserToolsTest::duplicateNameIsRefused() {
  QVERIFY(StoreUserTools({Tool("Alpha"), Tool("Beta")}));
  auto frame = ShownFrame();
  Customize(*frame, [this](CUserToolsDlg& dialog) {
    QLineEdit* editor = Rename(dialog, 1, u"ALPHA"_s);
    QVERIFY(editor);
    QTRY_COMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].text, kDuplicate);
    QCOMPARE(RowTexts(dialog), (QStringList{u"Alpha"_s, u"Beta"_s, QString()}));
    // The rename starts again with the refused text, to be corrected.
    QTRY_VERIFY(OpenEditor(dialog));
    QLineEdit* again = OpenEditor(dialog);
    QCOMPARE(again->text(), u"ALPHA"_s);
    again->selectAll();
    QTest::keyClicks(again, u"Gamma"_s);
    QTest::keyClick(again, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(RowTexts(dialog), (QStringList{u"Alpha"_s, u"Gamma"_s, QString()}));
    // A new row may not take a name in use either.
    Rename(dialog, 2, u"gamma"_s);
    QTRY_COMPARE(m_messages.size(), size_t(2));
    QTRY_VERIFY(OpenEditor(dialog));
    QCOMPARE(OpenEditor(dialog)->text(), u"gamma"_s);
    QTest::keyClick(OpenEditor(dialog), Qt::Key_Escape);
    QCOMPARE(RowTexts(dialog), (QStringList{u"Alpha"_s, u"Gamma"_s, QString()}));
    Press(dialog, QDialogButtonBox::Ok);
  });
  QCOMPARE(Names(frame->UserTools()), (QStringList{u"Alpha"_s, u"Gamma"_s}));
  m_messages.clear();
}

void CUserToolsTest::newRowMovesAndRuns() {
  QVERIFY(StoreUserTools({Tool("First")}));
  const QString record = m_desktop->filePath(u"record"_s);
  qputenv("MORVANE_RECORD_FILE", record.toUtf8());
  auto frame = ShownFrame();
  Customize(*frame, [this](CUserToolsDlg& dialog) {
    auto* program = Control<QLineEdit>(dialog, "1002");
    Command(dialog, 53000);  // edits the empty last row
    QCOMPARE(List(dialog)->currentRow(), 1);
    QVERIFY(!program->isEnabled());
    QLineEdit* editor = OpenEditor(dialog);
    QVERIFY(editor);
    QTest::keyClicks(editor, u"Rec&ord"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(RowTexts(dialog), (QStringList{u"First"_s, u"Rec&ord"_s, QString()}));
    QTRY_VERIFY(program->isEnabled());
    QCOMPARE(program->text(), QString());
    QTest::keyClicks(program, QStringLiteral(MORVANE_RECORD_ARGS));
    QTest::keyClicks(Control<QLineEdit>(dialog, "1004"), u"new row"_s);
    QTest::keyClicks(Control<QLineEdit>(dialog, "1005"), m_desktop->path());
    // Moved to the top with Alt+Up; the empty row cannot move.
    QTest::keyClick(&dialog, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(RowTexts(dialog), (QStringList{u"Rec&ord"_s, u"First"_s, QString()}));
    QVERIFY(!dialog.findChild<QAction*>(u"53002"_s)->isEnabled());
    QCOMPARE(program->text(), QStringLiteral(MORVANE_RECORD_ARGS));
    Press(dialog, QDialogButtonBox::Ok);
  });
  QCOMPARE(MenuItems(*frame),
           (QStringList{u"설정(&C) #32794"_s, u"-"_s, u"Rec&ord #1000"_s, u"First #1001"_s}));
  UtilitiesMenu(*frame)->actions()[2]->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 5000);
  QFile file(record);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QDir(m_desktop->path()).canonicalPath().toUtf8() + "\0new\0row\0"_ba);
}

void CUserToolsTest::browseFillsProgramAndIcon() {
  const QString program = Program(u"painter"_s);
  const QImage picture = Picture(Qt::darkRed);
  Entry(u"painter.desktop"_s, u"Name=Painter\nExec=painter\nIcon="_s + Icon(u"p"_s, picture));
  QVERIFY(StoreUserTools({Tool("Tool", "/nonexistent/tool")}));
  auto frame = ShownFrame();
  Customize(*frame, [&](CUserToolsDlg& dialog) {
    QListWidgetItem* row = List(dialog)->item(0);
    QCOMPARE(IconImage(row->icon()), IconImage(UserToolIcon()));
    bool answered = false;
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [&answered, poll, program] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!files) return;
      poll->stop();
      // As typed: selectFile() leaves the name field alone once it has the focus.
      files->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(program);
      static_cast<QDialog*>(files)->accept();  // public in the base, dispatched to the override
      answered = true;
    });
    poll->start(10);
    Control<QPushButton>(dialog, "1000")->click();
    QVERIFY(answered);
    QCOMPARE(Control<QLineEdit>(dialog, "1002")->text(), program);
    QCOMPARE(IconImage(row->icon()), QIcon(QPixmap::fromImage(picture)).pixmap(16, 16).toImage());
    Press(dialog, QDialogButtonBox::Ok);
  });
  QCOMPARE(QText(frame->UserTools()[0].command), program);
}

void CUserToolsTest::toolStartsWithItsArguments_data() {
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QStringList>("argv");
  QTest::newRow("none") << QString() << QStringList();
  QTest::newRow("plain") << u"-a -b value"_s << QStringList{u"-a"_s, u"-b"_s, u"value"_s};
  QTest::newRow("quotes") << uR"('single  quoted' "double \"q\" \$x" back\ slash a"b"'c')"_s
                          << QStringList{u"single  quoted"_s, uR"(double "q" $x)"_s,
                                         u"back slash"_s, u"abc"_s};
  QTest::newRow("no shell") << u"$HOME ~ *.txt a;b c|d `id` > out"_s
                            << QStringList{u"$HOME"_s, u"~"_s,    u"*.txt"_s, u"a;b"_s,
                                           u"c|d"_s,   u"`id`"_s, u">"_s,     u"out"_s};
  QTest::newRow("empty words") << u"'' x \"\""_s << QStringList{QString(), u"x"_s, QString()};
  QTest::newRow("Korean") << u"--제목 '웹 브라우저'"_s
                          << QStringList{u"--제목"_s, u"웹 브라우저"_s};
}

void CUserToolsTest::toolStartsWithItsArguments() {
  QFETCH(QString, arguments);
  QFETCH(QStringList, argv);
  const QString folder = m_desktop->filePath(u"시작 폴더"_s);
  QVERIFY(QDir().mkpath(folder));
  const QString record = m_desktop->filePath(u"record"_s);
  qputenv("MORVANE_RECORD_FILE", record.toUtf8());
  QVERIFY(StoreUserTools(
      {Tool("Record", MORVANE_RECORD_ARGS, arguments.toStdString(), folder.toStdString())}));
  auto frame = ShownFrame();
  const QString ownFolder = QDir::currentPath();
  frame->CommandAction(1000)->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 5000);
  QFile file(record);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QByteArray expected = QDir(folder).canonicalPath().toUtf8() + '\0';
  for (const QString& word : argv) expected += word.toUtf8() + '\0';
  QCOMPARE(file.readAll(), expected);
  QCOMPARE(QDir::currentPath(), ownFolder);  // the tool's folder is the tool's alone
  QVERIFY(m_messages.empty());
}

void CUserToolsTest::failureToStartIsReported_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QString>("folder");
  const QString program = QStringLiteral(MORVANE_RECORD_ARGS);
  QTest::newRow("no such program") << u"/nonexistent/program"_s << QString() << QString();
  QTest::newRow("not executable") << u"/etc/hostname"_s << QString() << QString();
  QTest::newRow("no such folder") << program << QString() << u"/nonexistent/folder"_s;
  QTest::newRow("open quote") << program << u"'unclosed"_s << QString();
  QTest::newRow("no program") << QString() << QString() << QString();
}

void CUserToolsTest::failureToStartIsReported() {
  QFETCH(QString, command);
  QFETCH(QString, arguments);
  QFETCH(QString, folder);
  const QString record = m_desktop->filePath(u"record"_s);
  qputenv("MORVANE_RECORD_FILE", record.toUtf8());
  QVERIFY(StoreUserTools(
      {Tool("Tool", command.toStdString(), arguments.toStdString(), folder.toStdString())}));
  auto frame = ShownFrame();
  m_messages.clear();
  QList<QMessageBox::Icon> icons;
  SetMessageBoxObserver(
      [this, &icons](const QString& text, const QString& title, QMessageBox::Icon icon) {
        m_messages.push_back({text, title});
        icons << icon;
        return int(QMessageBox::Ok);
      });
  frame->CommandAction(1000)->trigger();
  QCOMPARE(m_messages.size(), size_t(1));
  QCOMPARE(m_messages[0].text, kRunFailed);
  QCOMPARE(m_messages[0].title, u"Morvane"_s);
  QCOMPARE(icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
  QTest::qWait(200);
  QVERIFY(!QFile::exists(record));
  m_messages.clear();
}

void CUserToolsTest::screenshots() {
  if (ScreenshotFolder().isEmpty()) QSKIP("MORVANE_SCREENSHOT_DIR is not set");
  MakeDesktop(u"/tmp/morvane-XXXXXX"_s);  // paths as short as a user's in the dialog
  InstallBrowsersAndTerminal();
  CMainFrame frame(Sockets(), false);
  QVERIFY(SaveScreenshot(frame, u"usertools"_s, QSize(1000, 620)));
  CUserToolsDlg dialog(frame.UserTools(), &frame);
  List(dialog)->setCurrentRow(1);
  QVERIFY(SaveScreenshot(dialog, u"usertools-dialog"_s, QSize(440, 380)));
}

int main(int argc, char** argv) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  for (const char* name : {"LC_ALL", "LC_MESSAGES"}) qunsetenv(name);
  qputenv("LANG", "C.UTF-8");
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  CUserToolsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "UserToolsTest.moc"
