#pragma once
// The small animation a page plays while it runs.

#include <QTimer>
#include <QWidget>

class CBusyIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit CBusyIndicator(QWidget* parent = nullptr);
  void Start();
  void Stop();
  bool IsPlaying() const { return m_timer.isActive(); }
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer m_timer;
  int m_frame = 0;
};
