#include "SplashWnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "AppPictures.h"

namespace {
constexpr int kSplashMilliseconds = 1500;

bool g_splashEnabled = false;
CSplashWnd* g_splash = nullptr;
}  // namespace

void CSplashWnd::EnableSplashScreen(bool enable) { g_splashEnabled = enable; }

bool CSplashWnd::IsShowing() { return g_splash != nullptr; }

void CSplashWnd::ShowSplashScreen() {
  if (!g_splashEnabled || g_splash) return;
  g_splash = new CSplashWnd;
  g_splash->show();
  // The main window is built before the event loop runs: paint now.
  QCoreApplication::processEvents();
}

CSplashWnd::CSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(SplashPicture()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);  // closing the splash never ends the program
  setCursor(Qt::ArrowCursor);
  setFixedSize(m_picture.deviceIndependentSize().toSize());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area(QPoint(0, 0), size());
    area.moveCenter(screen->availableGeometry().center());
    move(area.topLeft());
  }
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &CSplashWnd::HideSplashScreen);
  m_timer.start(kSplashMilliseconds);
  qApp->installEventFilter(this);
}

CSplashWnd::~CSplashWnd() {
  if (g_splash == this) g_splash = nullptr;
}

void CSplashWnd::HideSplashScreen() {
  qApp->removeEventFilter(this);
  g_splash = nullptr;
  close();
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_picture);
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Claim the key so that no shortcut fires; the press that follows closes the splash.
      event->accept();
      return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
      HideSplashScreen();
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}
