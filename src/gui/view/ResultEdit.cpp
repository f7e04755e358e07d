#include "ResultEdit.h"

#include <QFontDatabase>

#include "MessageBox.h"

namespace {
QString Displayable(const std::string& text) {
  QString shown = QText(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QChar(u'\0'), QChar(0x2400));  // "␀": a NUL would end the line in some fonts
  return shown;
}
}  // namespace

CResultEdit::CResultEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  ApplyResultColors(this);
}

void CResultEdit::SetResultText(std::string text) {
  m_text = std::move(text);
  setPlainText(Displayable(m_text));
}

void CResultEdit::ClearResult() {
  m_text.clear();
  clear();
}

void ApplyResultColors(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, QColor(kResultBackground));
  palette.setColor(QPalette::Text, Qt::black);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void SetFixedPitchFont(QWidget* widget) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(widget->font().pointSizeF());
  font.setFixedPitch(true);
  widget->setFont(font);
}
