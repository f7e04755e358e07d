#include "ToolIcons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

struct CToolGlyph {
  unsigned templateId;
  const char16_t* glyph;  // one or two characters found in every common font
  QRgb colour;
};

// Tab order; each tool a colour and glyph of its own.
constexpr CToolGlyph kGlyphs[] = {
    {5001, u"P", 0x2E7D32},      {5002, u"R", 0x00838F},  {5009, u"D", 0x1565C0},
    {5003, u"F", 0x6A1B9A},      {5004, u"W", 0xAD1457},  {5006, u"T", 0xEF6C00},
    {5017, u"DT", 0xC79100},     {190, u"A", 0x8D6E63},   {5008, u"Q", 0xC62828},
    {5015, u"E", 0x0277BD},      {5016, u"PS", 0x558B2F}, {5011, u"NS", 0x283593},
    {5012, u"#", 0xD84315},      {5013, u"SS", 0x00695C}, {5014, u"\u00BB", 0xFF8F00},
    {5018, u"@", 0x3949AB},      {5022, u"!", 0xB71C1C},  {5019, u"C", 0x455A64},
    {5020, u"\u03A3", 0x6D4C41}, {5021, u"RT", 0x9E9D24},
};

// A rounded tile in the tool's colour with its glyph in white, drawn on a 16 x 16 grid.
QPixmap DrawTile(const CToolGlyph& tool, int scale) {
  QPixmap pixmap(16 * scale, 16 * scale);
  pixmap.setDevicePixelRatio(scale);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QColor colour = QColor::fromRgb(tool.colour);
  painter.setPen(QPen(colour.darker(140), 1));
  painter.setBrush(colour);
  painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  const QString glyph = QString::fromUtf16(tool.glyph);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(glyph.size() > 1 ? 8 : 12);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, glyph);
  return pixmap;
}

}  // namespace

QIcon ToolIcon(unsigned templateId) {
  for (const CToolGlyph& tool : kGlyphs) {
    if (tool.templateId != templateId) continue;
    QIcon icon;
    icon.addPixmap(DrawTile(tool, 1));
    icon.addPixmap(DrawTile(tool, 2));
    return icon;
  }
  return {};
}
