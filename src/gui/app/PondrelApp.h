#pragma once
// The application object: loads Qt's own texts, starts the sockets layer, shows the splash,
// names the settings root, keeps a copy of a damaged settings file and builds the main window.

#include <QObject>

#include <filesystem>
#include <memory>

#include "SystemInfo.h"

class CMainFrame;
class QLocale;
class QTranslator;

// Loads Qt's own texts (standard buttons and dialogs, text field menus) for `locale` into
// `translator`; Korean, as the rest of the window, when Qt has none for it (the C locale among
// them). False when neither is installed.
bool LoadQtTranslation(QTranslator& translator, const QLocale& locale);

class CPondrelApp : public QObject {
  Q_OBJECT
 public:
  // `mibRoot`: where the network status agent reads the stack's /proc and /sys.
  explicit CPondrelApp(std::filesystem::path mibRoot = "/");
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
  std::filesystem::path m_mibRoot;
  bool m_bMibAvailable = false;
  std::unique_ptr<QTranslator> m_qtTranslator;  // installed while the application lives
  std::unique_ptr<CMainFrame> m_frame;
};
