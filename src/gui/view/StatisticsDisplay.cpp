#include "StatisticsDisplay.h"

CStatisticsDisplay::CStatisticsDisplay(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(true);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setMinimumHeight(fontMetrics().height() + 12);
  SetColors(Qt::white, Qt::black);
}

void CStatisticsDisplay::SetColors(const QColor& text, const QColor& background) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Window, background);
  setPalette(palette);
}

QColor CStatisticsDisplay::TextColor() const { return palette().color(QPalette::WindowText); }
