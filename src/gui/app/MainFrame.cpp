#include "MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "AboutDlg.h"
#include "AppPictures.h"
#include "HelpWindow.h"
#include "PondrelDoc.h"
#include "UserTools.h"
#include "UserToolsDlg.h"
#include "WinsockInfoDlg.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "pages/ToolTabs.h"
#include "settings/ProfileStore.h"
#include "view/MessageBox.h"
#include "view/PondrelView.h"
#include "view/ToolIcons.h"

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kBarState = QStringLiteral("BarState");
const QString kBarStateValue = QStringLiteral("State");
const QSize kDefaultSize(800, 600);

constexpr std::array<std::pair<unsigned, const char*>, 3> kLockPanes = {
    {{59137, "capslock"}, {59138, "numlock"}, {59139, "scrolllock"}}};
constexpr int kLockPollMilliseconds = 500;
const char* const kLedsRoot = "/sys/class/leds";

// Stored rectangle values are 32-bit words; a position left of or above the primary screen
// is negative.
int FromWord(quint32 value) { return static_cast<int>(static_cast<qint32>(value)); }
quint32 ToWord(int value) { return static_cast<quint32>(static_cast<qint32>(value)); }

std::optional<int> ReadRectValue(const char* name) {
  quint32 word = 0;
  if (!ReadProfileValue(kGeneral, QString::fromLatin1(name), word)) return std::nullopt;
  return FromWord(word);
}

// A stored length, the default when it is missing or not positive, no longer than `limit`.
int FitLength(std::optional<int> stored, int fallback, int limit) {
  const int length = stored.value_or(0) > 0 ? *stored : fallback;
  return std::max(std::min(length, limit), 1);
}

// A position that keeps `length` pixels from it inside [start, start + extent). In 64 bits:
// stored words near 2^31 overflow int arithmetic, Qt's included.
int FitPosition(int position, int length, int start, int extent) {
  const qint64 last = qint64{start} + extent - length;
  return static_cast<int>(std::clamp<qint64>(position, start, std::max<qint64>(start, last)));
}
}  // namespace

CMainFrame::CMainFrame(const CSocketsInfo& sockets, bool mibAvailable, QWidget* parent)
    : QMainWindow(parent),
      m_sockets(sockets),
      m_doc(new CPondrelDoc(this)),
      m_view(new CPondrelView(ToolTabs(), mibAvailable, this)),
      m_export(this, m_view, m_doc) {
  RestoreWindowRect();
  setCentralWidget(m_view);
  CreateMenus();
  CreateToolBars();
  CreateStatusBar();
  const CDesktopPrograms programs;
  // Defaults only where no list was kept: one the user emptied stays empty. A list that does
  // not read is left as it is, and a copy kept aside, until the user changes the tools.
  CStoredUserTools stored = LoadUserTools();
  m_userTools = stored.tools ? std::move(*stored.tools) : programs.DefaultTools();
  m_keepStoredUserTools = stored.damaged;
  if (stored.damaged && stored.newlyKept) m_damagedUserToolsCopy = stored.damagedCopy;
  QByteArray barState;
  if (ReadProfileValue(kBarState, kBarStateValue, barState)) restoreState(barState);
  // After the bar state, so that a list without tools hides the bar whatever was stored.
  RebuildUserTools(programs);

  connect(m_view, &CPondrelView::PageSelected, m_doc, &CPondrelDoc::SetTitle);
  connect(m_doc, &CPondrelDoc::TitleChanged, this, &CMainFrame::OnUpdateFrameTitle);
  OnUpdateFrameTitle(m_doc->Title());
  // The view chose its first tab before anyone listened: let the document hear it now.
  m_view->SelectTab(m_view->CurrentTabIndex());
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::AddCommand(unsigned id, const std::string& textKey) {
  // Commands without a menu item are named by their tool tip.
  auto* action = new QAction(QText(textKey.empty() ? CommandTip(id) : UiText(textKey)), this);
  action->setData(id);
  const QString prompt = QText(CommandPrompt(id));
  action->setStatusTip(prompt);
  action->setWhatsThis(prompt);
  if (const std::string tip = CommandTip(id); !tip.empty()) action->setToolTip(QText(tip));
  m_actions.insert(id, action);
  return action;
}

QMenu* CMainFrame::AddMenu(const char* key) {
  return menuBar()->addMenu(QText(UiText(std::string("menu.") + key)));
}

void CMainFrame::CreateMenus() {
  QMenu* file = AddMenu("file");
  QAction* saveAs = AddCommand(ids::kCommandFileSaveAs, "menu.file.57604");
  saveAs->setIcon(CommandIcon(ids::kCommandFileSaveAs));
  connect(saveAs, &QAction::triggered, this, [this] { m_export.OnFileSaveAs(); });
  file->addAction(saveAs);
  file->addSeparator();
  // Send joins the File menu at start-up (CPondrelApp::AddSendMenuItem); the toolbar has it.
  QAction* send = AddCommand(ids::kCommandFileSend, "menu.file.57612");
  send->setIcon(CommandIcon(ids::kCommandFileSend));
  send->setEnabled(CResultExport::CanSendMail());
  connect(send, &QAction::triggered, this, [this] { m_export.OnFileSendMail(); });
  QAction* exit = AddCommand(ids::kCommandAppExit, "menu.file.57665");
  connect(exit, &QAction::triggered, this, &QWidget::close);
  file->addAction(exit);

  QAction* copy = AddCommand(ids::kCommandEditCopy, "menu.edit.57634");
  copy->setIcon(CommandIcon(ids::kCommandEditCopy));
  copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
  connect(copy, &QAction::triggered, this, [this] { m_export.OnEditCopy(); });
  AddMenu("edit")->addAction(copy);

  // Accelerators without a menu item.
  QAction* save = AddCommand(ids::kCommandFileSave, {});
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(save, &QAction::triggered, this, [this] { m_export.OnFileSave(); });
  QAction* fileNew = AddCommand(ids::kCommandFileNew, {});
  fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  connect(fileNew, &QAction::triggered, this, &CMainFrame::OnFileNew);
  QAction* fileOpen = AddCommand(ids::kCommandFileOpen, {});
  fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(fileOpen, &QAction::triggered, this, &CMainFrame::OnFileOpen);
  addActions({save, fileNew, fileOpen});

  // View: filled in CreateToolBars and CreateStatusBar, which make the toggled bars.
  m_viewMenu = AddMenu("view");

  m_utilitiesMenu = AddMenu("utilities");
  QAction* customize = AddCommand(ids::kCommandUserTools, "menu.utilities.32794");
  connect(customize, &QAction::triggered, this, &CMainFrame::OnCustomizeUserTools);
  m_utilitiesMenu->addAction(customize);

  QMenu* window = AddMenu("window");
  const CToolTab* tabs = ToolTabs();
  for (int i = 0; i < kToolTabCount; ++i) {
    const unsigned id = tabs[i].commandId;
    QAction* tool = AddCommand(id, "menu.window." + std::to_string(id));
    tool->setIcon(ToolIcon(tabs[i].templateId));
    tool->setEnabled(m_view->HasTab(i));
    connect(tool, &QAction::triggered, this, [this, i] { m_view->SelectTab(i); });
    window->addAction(tool);
  }

  QMenu* help = AddMenu("help");
  QAction* helpIndex = AddCommand(ids::kCommandHelpContents, "menu.help.57670");
  connect(helpIndex, &QAction::triggered, this, [this] { OnHelp(false); });
  QAction* helpFinder = AddCommand(ids::kCommandHelpSearch, "menu.help.57667");
  connect(helpFinder, &QAction::triggered, this, [this] { OnHelp(true); });
  QAction* winsock = AddCommand(ids::kCommandWinsockInfo, "menu.help.32804");
  connect(winsock, &QAction::triggered, this, &CMainFrame::OnWinsockInfo);
  QAction* about = AddCommand(ids::kCommandAppAbout, "menu.help.57664");
  about->setIcon(AppIcon());
  connect(about, &QAction::triggered, this, &CMainFrame::OnAppAbout);
  help->addActions({helpIndex, helpFinder});
  help->addSeparator();
  help->addActions({winsock, about});

  QAction* contextHelp = AddCommand(ids::kCommandContextHelp, {});
  contextHelp->setIcon(CommandIcon(ids::kCommandContextHelp));
  connect(contextHelp, &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
}

void CMainFrame::CreateToolBars() {
  m_toolBar = new QToolBar(this);
  m_toolBar->setObjectName(QStringLiteral("ToolBar128"));
  m_toolBar->setIconSize(QSize(16, 16));
  m_toolBar->addActions({m_actions[ids::kCommandFileSaveAs], m_actions[ids::kCommandEditCopy],
                         m_actions[ids::kCommandFileSend]});
  m_toolBar->addSeparator();
  for (const unsigned id : kToolbarToolCommands) m_toolBar->addAction(m_actions[id]);
  m_toolBar->addSeparator();
  m_toolBar->addAction(m_actions[ids::kCommandContextHelp]);
  addToolBar(Qt::TopToolBarArea, m_toolBar);

  m_userToolBar = new QToolBar(this);
  m_userToolBar->setObjectName(QStringLiteral("ToolBar32795"));
  m_userToolBar->setIconSize(QSize(16, 16));
  addToolBar(Qt::RightToolBarArea, m_userToolBar);
  // Shown or hidden from the View menu, the bar is the user's choice from then on.
  connect(m_userToolBar->toggleViewAction(), &QAction::triggered, this,
          [this] { m_userToolBarHiddenWhileEmpty = false; });

  // The bars' own toggles, titled and numbered as the View menu's items.
  const std::pair<QToolBar*, unsigned> bars[] = {{m_toolBar, ids::kCommandToolBar},
                                                 {m_userToolBar, ids::kCommandUserToolBar}};
  for (const auto& [bar, id] : bars) {
    const QString text = QText(UiText("menu.view." + std::to_string(id)));
    bar->setWindowTitle(QString(text).remove(QLatin1Char('&')));
    QAction* toggle = bar->toggleViewAction();
    toggle->setText(text);
    toggle->setData(id);
    toggle->setStatusTip(QText(CommandPrompt(id)));
    m_actions.insert(id, toggle);
  }
  m_viewMenu->addActions({m_actions[ids::kCommandToolBar], m_actions[ids::kCommandUserToolBar]});
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  // The message pane: status tips cover the idle text while they show.
  bar->addWidget(new QLabel(QText(LoadString(ids::kIdleStatus)), bar), 1);
  for (const auto& [id, led] : kLockPanes) {
    auto* pane = new QLabel(QText(UiText("status." + std::to_string(id))), bar);
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(pane->text()) + 12);
    bar->addPermanentWidget(pane);
    m_lockPanes.append(pane);
  }
  OnUpdateLockPanes();
  connect(&m_lockTimer, &QTimer::timeout, this, &CMainFrame::OnUpdateLockPanes);
  m_lockTimer.start(kLockPollMilliseconds);

  QAction* toggle = AddCommand(ids::kCommandStatusBar, "menu.view.59393");
  toggle->setCheckable(true);
  toggle->setChecked(true);
  connect(toggle, &QAction::toggled, bar, &QWidget::setVisible);
  m_viewMenu->addAction(toggle);
}

void CMainFrame::OnUpdateLockPanes() {
  for (qsizetype i = 0; i < m_lockPanes.size(); ++i) {
    const auto lit = ReadLockLed(kLedsRoot, kLockPanes[static_cast<size_t>(i)].second);
    m_lockPanes[i]->setEnabled(lit.value_or(false));
  }
}

void CMainFrame::OnUpdateFrameTitle(const QString& documentTitle) {
  setWindowTitle(QText(LoadString(ids::kAppTitle)) + QStringLiteral(" - ") + documentTitle);
}

void CMainFrame::OnFileNew() { m_doc->OnNewDocument(); }

void CMainFrame::OnFileOpen() {
  const QString path = DoPromptFileName(this, {}, QFileDialog::AcceptOpen);
  if (!path.isEmpty()) m_doc->SetPathName(path);  // nothing is read
}

void CMainFrame::RebuildUserTools(const CDesktopPrograms& programs) {
  for (QAction* action : std::as_const(m_userToolActions)) {
    m_actions.remove(action->data().toUInt());
    delete action;  // leaves the menu and the bar with it
  }
  m_userToolActions.clear();
  delete m_userToolSeparator;
  m_userToolSeparator = nullptr;
  if (!m_userTools.empty()) m_userToolSeparator = m_utilitiesMenu->addSeparator();
  for (size_t i = 0; i < m_userTools.size(); ++i) {
    const COXUserTool& tool = m_userTools[i];
    const unsigned id = kFirstUserToolCommand + static_cast<unsigned>(i);
    auto* action = new QAction(programs.ToolIcon(tool), QText(tool.menuText), this);
    action->setData(id);
    action->setToolTip(UserToolTip(tool));
    action->setEnabled(id <= kLastUserToolCommand);
    connect(action, &QAction::triggered, this, [this, i] { OnRunUserTool(i); });
    m_utilitiesMenu->addAction(action);
    m_userToolBar->addAction(action);
    m_actions.insert(id, action);
    m_userToolActions.append(action);
  }
  const bool hiddenByUser =
      m_userToolBar->isHidden() && m_userToolBar->testAttribute(Qt::WA_WState_ExplicitShowHide);
  if (m_userTools.empty() && !hiddenByUser) {
    m_userToolBar->hide();
    m_userToolBarHiddenWhileEmpty = true;
  } else if (!m_userTools.empty() && m_userToolBarHiddenWhileEmpty) {
    m_userToolBar->show();
    m_userToolBarHiddenWhileEmpty = false;
  }
}

void CMainFrame::OnCustomizeUserTools() {
  CUserToolsDlg dialog(m_userTools, this);
  if (dialog.exec() != QDialog::Accepted) return;
  m_userTools = dialog.Tools();
  m_keepStoredUserTools = false;
  RebuildUserTools(CDesktopPrograms());
}

void CMainFrame::OnRunUserTool(size_t index) {
  if (index >= m_userTools.size() || RunUserTool(m_userTools[index])) return;
  ShowMessageBox(this, QText(UiText("usertools.runfailed")), QText(LoadString(ids::kAppTitle)),
                 QMessageBox::Warning);
}

void CMainFrame::OnWinsockInfo() {
  CWinsockInfoDlg dialog(m_sockets, this);
  dialog.exec();
}

void CMainFrame::OnAppAbout() {
  CAboutDlg dialog(this);
  dialog.exec();
}

void CMainFrame::OnHelp(bool search) {
  if (!m_help) m_help = new CHelpWindow(ToolTabs(), kToolTabCount, this);
  if (search) {
    m_help->ShowSearch();
  } else {
    m_help->ShowContents();
  }
}

void CMainFrame::RestoreWindowRect() {
  const std::optional<int> cx = ReadRectValue("cx");
  const std::optional<int> cy = ReadRectValue("cy");
  const std::optional<int> x = ReadRectValue("x");
  const std::optional<int> y = ReadRectValue("y");
  const bool hasPosition = x || y;
  const QPoint position(x.value_or(pos().x()), y.value_or(pos().y()));
  // The screen the stored corner is on, else the one the window would open on. Nothing of the
  // rectangle may lie outside its free area: the file may hold any value, and a window larger
  // than the screen hides its own buttons.
  QScreen* target = hasPosition ? QGuiApplication::screenAt(position) : nullptr;
  if (!target) target = screen();
  const QRect area = target ? target->availableGeometry() : QRect(QPoint(0, 0), kDefaultSize);
  const QSize size(FitLength(cx, kDefaultSize.width(), area.width()),
                   FitLength(cy, kDefaultSize.height(), area.height()));
  resize(size);
  if (cx || cy) m_outerSizeToFit = size;
  if (hasPosition) {
    move(FitPosition(position.x(), size.width(), area.left(), area.width()),
         FitPosition(position.y(), size.height(), area.top(), area.height()));
  }
}

void CMainFrame::FitOuterSize() {
  const QSize frame = frameGeometry().size() - size();
  if (!m_outerSizeToFit.isValid() || frame.isNull()) return;
  const QSize outer = m_outerSizeToFit;
  m_outerSizeToFit = QSize();
  resize(outer - frame);
}

bool CMainFrame::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
      FitOuterSize();
      break;
    default:
      break;
  }
  return QMainWindow::event(event);
}

void CMainFrame::SaveWindowRect() {
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect outer = frameGeometry();
  WriteProfileValue(kGeneral, QStringLiteral("cx"), ToWord(outer.width()));
  WriteProfileValue(kGeneral, QStringLiteral("cy"), ToWord(outer.height()));
  WriteProfileValue(kGeneral, QStringLiteral("x"), ToWord(outer.left()));
  WriteProfileValue(kGeneral, QStringLiteral("y"), ToWord(outer.top()));
  // A bar hidden for want of tools is stored as shown: it comes back with its tools.
  if (m_userToolBarHiddenWhileEmpty) m_userToolBar->setVisible(true);
  WriteProfileValue(kBarState, kBarStateValue, saveState());
  if (m_userToolBarHiddenWhileEmpty) m_userToolBar->setVisible(false);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  m_view->SaveAllPages();
  if (!m_keepStoredUserTools) StoreUserTools(m_userTools);
  SaveWindowRect();
  m_view->ShutdownAllPages();
  if (m_help) m_help->close();
  event->accept();
}
