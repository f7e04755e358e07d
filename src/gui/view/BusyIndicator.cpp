#include "BusyIndicator.h"

#include <QPainter>

namespace {
constexpr int kDots = 8;
constexpr int kFrameMs = 90;
}  // namespace

CBusyIndicator::CBusyIndicator(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
  m_timer.setInterval(kFrameMs);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_frame = (m_frame + 1) % kDots;
    update();
  });
}

void CBusyIndicator::Start() {
  m_frame = 0;
  m_timer.start();
  update();
}

void CBusyIndicator::Stop() {
  m_timer.stop();
  update();
}

void CBusyIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  const double radius = qMin(width(), height()) / 2.0 - 4.0;
  const QColor base = palette().color(QPalette::WindowText);
  for (int i = 0; i < kDots; ++i) {
    QColor color = base;
    // Idle: all dots faint. Running: a bright dot chases round the circle.
    const int age = (m_frame - i + kDots) % kDots;
    color.setAlphaF(IsPlaying() ? 1.0f - static_cast<float>(age) / kDots : 0.2f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(0, -radius), 2.6, 2.6);
    painter.rotate(360.0 / kDots);
  }
}
