#pragma once
// The main window: menus, main toolbar, user-tool toolbar, status bar and the one view; it
// keeps its own rectangle and the state of its bars between runs.

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSize>
#include <QTimer>

#include <vector>

#include "ResultExport.h"
#include "SystemInfo.h"
#include "core/UserToolArchive.h"

class QLabel;
class QMenu;
class QToolBar;
class CDesktopPrograms;
class CHelpWindow;
class CPondrelDoc;
class CPondrelView;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  // `sockets` is the start-up record the Winsock information dialog shows; the network status
  // tools get tabs only when `mibAvailable`.
  CMainFrame(const CSocketsInfo& sockets, bool mibAvailable, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CPondrelView* View() const { return m_view; }
  CPondrelDoc* Document() const { return m_doc; }
  // The action of command `id` (its id is also the action's data); null when there is none.
  QAction* CommandAction(unsigned id) const { return m_actions.value(id); }
  // The user tools, as the Utilities menu and the user-tool bar show them.
  const std::vector<COXUserTool>& UserTools() const { return m_userTools; }
  // Where a stored user-tool list that did not read was kept aside by this start, to be told
  // once; empty otherwise.
  const QString& DamagedUserToolsCopy() const { return m_damagedUserToolsCopy; }

 protected:
  // Saves the pages' settings, the user tools (unless the stored list did not read and the user
  // left the tools as they were), then the rectangle and bar state, then ends every run.
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // A command's action: text from `textKey` (the tool tip when empty), prompt and tip from
  // the command's string.
  QAction* AddCommand(unsigned id, const std::string& textKey);
  QMenu* AddMenu(const char* key);
  void CreateMenus();
  void CreateToolBars();
  void CreateStatusBar();

  // Applies the stored rectangle ("General" cx, cy, x, y), each value only when present, fitted
  // into the free area of its screen.
  void RestoreWindowRect();
  // Stores the outer rectangle and the bar state, unless minimised or maximised.
  void SaveWindowRect();
  // The stored size is the outer one: once the window manager's frame is known, the client
  // area shrinks by it.
  void FitOuterSize();

  void OnUpdateFrameTitle(const QString& documentTitle);
  void OnUpdateLockPanes();
  void OnFileNew();
  void OnFileOpen();
  // Rebuilds the user-tool bar's buttons and the Utilities menu's tool items from the list;
  // the bar hides while the list is empty and shows again when it holds tools.
  void RebuildUserTools(const CDesktopPrograms& programs);
  void OnCustomizeUserTools();
  void OnRunUserTool(size_t index);
  void OnWinsockInfo();
  void OnAppAbout();
  void OnHelp(bool search);

  const CSocketsInfo m_sockets;
  CPondrelDoc* m_doc;
  CPondrelView* m_view;
  CResultExport m_export;
  QHash<unsigned, QAction*> m_actions;
  QMenu* m_viewMenu = nullptr;
  QMenu* m_utilitiesMenu = nullptr;
  QToolBar* m_toolBar = nullptr;
  QToolBar* m_userToolBar = nullptr;
  std::vector<COXUserTool> m_userTools;
  bool m_keepStoredUserTools = false;  // the stored list did not read: written only if changed
  QString m_damagedUserToolsCopy;
  QList<QAction*> m_userToolActions;  // ids 1000 upward, on the bar and in the menu
  QAction* m_userToolSeparator = nullptr;
  // Hidden for want of tools, not by the user: the bar comes back with its tools.
  bool m_userToolBarHiddenWhileEmpty = false;
  QList<QLabel*> m_lockPanes;  // CAP, NUM, SCRL
  QTimer m_lockTimer;
  CHelpWindow* m_help = nullptr;
  QSize m_outerSizeToFit;
};
