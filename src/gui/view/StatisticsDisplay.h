#pragma once
// A coloured read-out: white on black unless a page sets its colours.

#include <QLabel>

class CStatisticsDisplay : public QLabel {
  Q_OBJECT
 public:
  explicit CStatisticsDisplay(QWidget* parent = nullptr);
  void SetColors(const QColor& text, const QColor& background);
  QColor TextColor() const;
};
