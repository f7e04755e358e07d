#include "AppPictures.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <functional>
#include <initializer_list>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "view/MessageBox.h"

namespace {

using CDrawing = std::function<void(QPainter&)>;

// An icon drawn on a 16 x 16 grid, rendered at each of `scales`.
QIcon PaintedIcon(const CDrawing& draw, std::initializer_list<int> scales) {
  QIcon icon;
  for (const int scale : scales) {
    QPixmap pixmap(16 * scale, 16 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    draw(painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A globe with three linked nodes around it, filling `box`.
void DrawNetworkMotif(QPainter& painter, const QRectF& box) {
  const QPointF centre = box.center();
  const qreal radius = box.width() * 0.36;
  QRadialGradient sea(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
  sea.setColorAt(0, QColor(0x81, 0xD4, 0xFA));
  sea.setColorAt(1, QColor(0x0D, 0x47, 0xA1));
  painter.setPen(QPen(QColor(0x0A, 0x30, 0x70), radius / 12));
  painter.setBrush(sea);
  painter.drawEllipse(centre, radius, radius);

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 255, 255, 150), radius / 16));
  painter.drawEllipse(centre, radius * 0.45, radius);
  painter.drawLine(QPointF(centre.x(), centre.y() - radius),
                   QPointF(centre.x(), centre.y() + radius));
  painter.drawLine(QPointF(centre.x() - radius, centre.y()),
                   QPointF(centre.x() + radius, centre.y()));

  const QPointF nodes[] = {box.topLeft() + QPointF(box.width() * 0.14, box.height() * 0.16),
                           box.topLeft() + QPointF(box.width() * 0.88, box.height() * 0.30),
                           box.topLeft() + QPointF(box.width() * 0.30, box.height() * 0.90)};
  painter.setPen(QPen(QColor(0xFF, 0xB3, 0x00), radius / 10));
  for (const QPointF& node : nodes) painter.drawLine(centre, node);
  painter.drawLine(nodes[0], nodes[1]);
  painter.setPen(QPen(QColor(0x8A, 0x4B, 0x00), radius / 20));
  painter.setBrush(QColor(0xFF, 0xCA, 0x28));
  for (const QPointF& node : nodes) painter.drawEllipse(node, radius * 0.2, radius * 0.2);
}

void DrawSaveAs(QPainter& p) {
  p.setPen(QPen(QColor(0x1A, 0x23, 0x7E), 1));
  p.setBrush(QColor(0x39, 0x49, 0xAB));
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3.5, 8.5, 9, 5));
  p.setBrush(QColor(0xCF, 0xD8, 0xDC));
  p.drawRect(QRectF(4.5, 1.5, 7, 4.5));
  p.setPen(QPen(QColor(0x90, 0xA4, 0xAE), 1));
  p.drawLine(QPointF(5, 10.5), QPointF(11, 10.5));
  p.drawLine(QPointF(5, 12), QPointF(11, 12));
}

void DrawCopy(QPainter& p) {
  p.setPen(QPen(QColor(0x54, 0x6E, 0x7A), 1));
  p.setBrush(QColor(0xEC, 0xEF, 0xF1));
  p.drawRect(QRectF(1.5, 1.5, 8, 10));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6.5, 4.5, 8, 10));
  p.setPen(QPen(QColor(0x1E, 0x88, 0xE5), 1));
  for (const qreal y : {7.5, 9.5, 11.5}) p.drawLine(QPointF(8.5, y), QPointF(12.5, y));
}

void DrawSend(QPainter& p) {
  p.setPen(QPen(QColor(0x8D, 0x6E, 0x63), 1));
  p.setBrush(QColor(0xFF, 0xF8, 0xE1));
  p.drawRect(QRectF(1.5, 3.5, 13, 9));
  p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
  p.setPen(QPen(QColor(0xE5, 0x39, 0x35), 1.6));
  p.drawLine(QPointF(9, 14), QPointF(15, 14));
  p.drawPolyline(QPolygonF({QPointF(13, 12), QPointF(15, 14), QPointF(13, 16)}));
}

void DrawContextHelp(QPainter& p) {
  QPainterPath arrow;
  arrow.addPolygon(
      QPolygonF({QPointF(1.5, 1.5), QPointF(1.5, 12), QPointF(4, 9.5), QPointF(6, 14),
                 QPointF(7.5, 13.3), QPointF(5.6, 9), QPointF(9, 9), QPointF(1.5, 1.5)}));
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPath(arrow);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(QColor(0x15, 0x65, 0xC0));
  p.drawText(QRectF(8, 0, 8, 11), Qt::AlignCenter, QStringLiteral("?"));
}

// Icon 170: a program window with a gear, for a tool whose program has no icon.
void DrawUserTool(QPainter& p) {
  p.setPen(QPen(QColor(0x37, 0x47, 0x4F), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(0.5, 1.5, 13, 11));
  p.fillRect(QRectF(1, 2, 12, 3), QColor(0x1E, 0x88, 0xE5));
  QPainterPath gear;
  const QPointF centre(11, 11);
  for (int tooth = 0; tooth < 8; ++tooth) {
    const qreal angle = tooth * 45.0;
    QTransform turn;
    turn.translate(centre.x(), centre.y()).rotate(angle);
    gear.addPolygon(turn.map(QPolygonF(QRectF(-1, -4.6, 2, 2))));
  }
  gear.addEllipse(centre, 3.6, 3.6);
  gear.setFillRule(Qt::WindingFill);
  p.setPen(QPen(QColor(0x8A, 0x4B, 0x00), 0.8));
  p.setBrush(QColor(0xFF, 0xB3, 0x00));
  p.drawPath(gear.simplified());
  p.setBrush(Qt::white);
  p.drawEllipse(centre, 1.3, 1.3);
}

// The edit list's commands: new row, delete row, move up, move down.
void DrawNewItem(QPainter& p) {
  p.setPen(QPen(QColor(0x54, 0x6E, 0x7A), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2.5, 3.5, 11, 10));
  p.setPen(QPen(QColor(0x43, 0xA0, 0x47), 2));
  p.drawLine(QPointF(8, 5.5), QPointF(8, 11.5));
  p.drawLine(QPointF(5, 8.5), QPointF(11, 8.5));
}

void DrawDeleteItem(QPainter& p) {
  p.setPen(QPen(QColor(0xE5, 0x39, 0x35), 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, 4), QPointF(12, 12));
  p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void DrawArrow(QPainter& p, bool up) {
  p.setPen(QPen(QColor(0x0D, 0x47, 0xA1), 1));
  p.setBrush(QColor(0x42, 0xA5, 0xF5));
  const qreal tip = up ? 2 : 14;
  const qreal base = 8;
  const qreal tail = up ? 14 : 2;
  p.drawPolygon(
      QPolygonF({QPointF(8, tip), QPointF(14, base), QPointF(10.5, base), QPointF(10.5, tail),
                 QPointF(5.5, tail), QPointF(5.5, base), QPointF(2, base)}));
}

}  // namespace

QIcon AppIcon() {
  return PaintedIcon([](QPainter& p) { PaintAppIcon(p, QRectF(0, 0, 16, 16)); }, {1, 2, 3, 4});
}

void PaintAppIcon(QPainter& painter, const QRectF& box) { DrawNetworkMotif(painter, box); }

QPixmap SplashPicture() {
  const QSize size(440, 250);
  const qreal ratio = qGuiApp->devicePixelRatio();
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient sky(0, 0, size.width(), size.height());
  sky.setColorAt(0, QColor(0x0B, 0x25, 0x45));
  sky.setColorAt(1, QColor(0x1B, 0x4F, 0x8A));
  painter.fillRect(QRect(QPoint(0, 0), size), sky);
  painter.setPen(QPen(QColor(0x90, 0xCA, 0xF9), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
  DrawNetworkMotif(painter, QRectF(28, 45, 150, 150));

  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(28);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(190, 70, 240, 40), Qt::AlignLeft | Qt::AlignVCenter,
                   QText(UiText("splash.title")));
  font.setBold(false);
  font.setPixelSize(15);
  painter.setFont(font);
  painter.setPen(QColor(0xBB, 0xDE, 0xFB));
  painter.drawText(QRectF(192, 112, 240, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QText(UiText("splash.version")));
  painter.drawText(QRectF(192, 140, 240, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QText(UiText("splash.tagline")));
  return pixmap;
}

QIcon UserToolIcon() { return PaintedIcon(DrawUserTool, {1, 2}); }

QIcon CommandIcon(unsigned commandId) {
  switch (commandId) {
    case ids::kCommandFileSaveAs:
      return PaintedIcon(DrawSaveAs, {1, 2});
    case ids::kCommandEditCopy:
      return PaintedIcon(DrawCopy, {1, 2});
    case ids::kCommandFileSend:
      return PaintedIcon(DrawSend, {1, 2});
    case ids::kCommandContextHelp:
      return PaintedIcon(DrawContextHelp, {1, 2});
    case ids::kEditListNew:
      return PaintedIcon(DrawNewItem, {1, 2});
    case ids::kEditListDelete:
      return PaintedIcon(DrawDeleteItem, {1, 2});
    case ids::kEditListUp:
      return PaintedIcon([](QPainter& p) { DrawArrow(p, true); }, {1, 2});
    case ids::kEditListDown:
      return PaintedIcon([](QPainter& p) { DrawArrow(p, false); }, {1, 2});
    default:
      return {};
  }
}
