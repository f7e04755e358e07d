#pragma once
// The splash picture shown while the main window is built: one at a time, gone after
// 1500 ms or at the first key or mouse press anywhere in the application, which it consumes.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class CSplashWnd : public QWidget {
  Q_OBJECT
 public:
  // Allows or forbids later ShowSplashScreen calls.
  static void EnableSplashScreen(bool enable = true);
  // Shows the splash, centred on the screen, when enabled and none is showing.
  static void ShowSplashScreen();
  static bool IsShowing();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Application-wide: a key or mouse press while the splash is up closes it and goes no
  // further.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CSplashWnd();
  ~CSplashWnd() override;
  void HideSplashScreen();

  QPixmap m_picture;
  QTimer m_timer;
};
