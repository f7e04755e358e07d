#pragma once
// The main window: menus, main toolbar, user-tool toolbar, status bar and the one view; it
// keeps its own rectangle and the state of its bars between runs.

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSize>
#include <QTimer>

#include "ResultExport.h"
#include "SystemInfo.h"

class QLabel;
class QMenu;
class QToolBar;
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

 protected:
  // Saves the pages' settings, then the rectangle and bar state, then ends every run.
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
  void OnWinsockInfo();
  void OnAppAbout();
  void OnHelp(bool search);

  const CSocketsInfo m_sockets;
  CPondrelDoc* m_doc;
  CPondrelView* m_view;
  CResultExport m_export;
  QHash<unsigned, QAction*> m_actions;
  QMenu* m_viewMenu = nullptr;
  QToolBar* m_toolBar = nullptr;
  QToolBar* m_userToolBar = nullptr;
  QList<QLabel*> m_lockPanes;  // CAP, NUM, SCRL
  QTimer m_lockTimer;
  CHelpWindow* m_help = nullptr;
  QSize m_outerSizeToFit;
};
