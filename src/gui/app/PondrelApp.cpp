#include "PondrelApp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>

#include <string>
#include <utility>
#include <vector>

#include "AppPictures.h"
#include "MainFrame.h"
#include "SplashWnd.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "net/mib/MibAccess.h"
#include "settings/MessageDlg.h"
#include "settings/ProfileStore.h"
#include "view/MessageBox.h"

namespace {
const QString kCompany = QStringLiteral("Haldrick Software");
const QString kApplication = QStringLiteral("Morvane");
}  // namespace

bool LoadQtTranslation(QTranslator& translator, const QLocale& locale) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QString name = QStringLiteral("qtbase");
  const QString prefix = QStringLiteral("_");
  return translator.load(locale, name, prefix, folder) ||
         translator.load(QLocale(QLocale::Korean, QLocale::SouthKorea), name, prefix, folder);
}

CPondrelApp::CPondrelApp(std::filesystem::path mibRoot) : m_mibRoot(std::move(mibRoot)) {}

CPondrelApp::~CPondrelApp() = default;

bool CPondrelApp::InitInstance() {
  // First, so that every standard button and dialog from here on speaks the user's language.
  m_qtTranslator = std::make_unique<QTranslator>();
  if (LoadQtTranslation(*m_qtTranslator, QLocale::system()))
    QCoreApplication::installTranslator(m_qtTranslator.get());
  QApplication::setWindowIcon(AppIcon());
  if (!StartupSockets(m_socketsInfo)) {
    ShowMessageBox(nullptr, QText(LoadString(ids::kSocketsInitFailed)),
                   QText(LoadString(ids::kAppTitle)));
    return false;
  }
  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen();

  QCoreApplication::setOrganizationName(kCompany);
  QCoreApplication::setApplicationName(kApplication);
  SetProfileRoot(kCompany, kApplication);
  // Before the window reads its settings and long before anything is written back.
  const QString damagedCopy = KeepDamagedProfileCopy();
  // Without a readable stack the network status tools have no tabs; the user may silence
  // the message for later starts.
  CResult mibFailure;
  m_bMibAvailable = LoadMibLibrary(&mibFailure, m_mibRoot);
  if (!m_bMibAvailable) {
    CMessageDlg::ShowMessage(nullptr, mibFailure.messageId, QText(mibFailure.detail));
  }

  m_frame = std::make_unique<CMainFrame>(m_socketsInfo, m_bMibAvailable);
  m_frame->show();
  AddSendMenuItem(m_frame.get());
  if (!damagedCopy.isEmpty()) {
    const std::vector<std::string> where{QDir::toNativeSeparators(damagedCopy).toStdString()};
    ShowMessageBox(m_frame.get(), QText(FormatMessageText(UiText("settings.damaged"), where)),
                   QText(LoadString(ids::kAppTitle)));
  }
  if (const QString& copy = m_frame->DamagedUserToolsCopy(); !copy.isEmpty()) {
    const std::vector<std::string> where{QDir::toNativeSeparators(copy).toStdString()};
    ShowMessageBox(m_frame.get(), QText(FormatMessageText(UiText("usertools.damaged"), where)),
                   QText(LoadString(ids::kAppTitle)));
  }
  return true;
}

void CPondrelApp::AddSendMenuItem(CMainFrame* frame) {
  if (!frame || !frame->menuBar() || frame->menuBar()->actions().isEmpty()) return;
  QMenu* file = frame->menuBar()->actions().constFirst()->menu();
  QAction* send = frame->CommandAction(ids::kCommandFileSend);
  if (!file || !send) return;
  const QList<QAction*> items = file->actions();
  const QString sendText = send->text();
  for (const QAction* item : items) {
    if (item->text() == sendText) return;
  }
  // Both at the position before the last item: the separator first, then Send before it.
  QAction* before = items.isEmpty() ? nullptr : items.constLast();
  QAction* separator = file->insertSeparator(before);
  file->insertAction(separator, send);
}
