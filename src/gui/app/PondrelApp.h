#pragma once
// The application object: starts the sockets layer, shows the splash, names the settings
// root and builds the main window.

#include <QObject>

#include <memory>

#include "SystemInfo.h"

class CMainFrame;

class CPondrelApp : public QObject {
  Q_OBJECT
 public:
  CPondrelApp();
  ~CPondrelApp() override;

  // The start-up steps; false ends the program (the user has been told why).
  bool InitInstance();

  const CSocketsInfo& SocketsInfo() const { return m_socketsInfo; }
  bool MibAvailable() const { return m_bMibAvailable; }
  CMainFrame* MainFrame() const { return m_frame.get(); }

  // Inserts "Sen&d..." (57612) into the frame's first menu before its last item, between
  // separators, unless an item with that text is there already.
  static void AddSendMenuItem(CMainFrame* frame);

 private:
  CSocketsInfo m_socketsInfo;
  bool m_bMibAvailable = false;
  std::unique_ptr<CMainFrame> m_frame;
};
