#include "ResultEdit.h"

#include <QFontDatabase>
#include <QTextCursor>

#include "MessageBox.h"

namespace {
QString Displayable(std::string_view text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QChar(u'\0'), QChar(0x2400));  // "␀": a NUL would end the line in some fonts
  return shown;
}
// How much of `text` can be shown now: not a CR that an LF may follow, nor the start of a
// UTF-8 sequence whose rest has not arrived.
size_t ShowableLength(std::string_view text) {
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\r') --end;
  for (size_t back = 1; back <= 3 && back <= end; ++back) {
    const auto byte = static_cast<unsigned char>(text[end - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (length > back) end -= back;
    break;
  }
  return end;
}
}  // namespace

CResultEdit::CResultEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  ApplyResultColors(this);
}

void CResultEdit::SetResultText(std::string text) {
  m_text = std::move(text);
  m_shown = m_text.size();
  m_shownLineLength = 0;
  setPlainText(BreakLongLines(Displayable(m_text)));
}

void CResultEdit::AppendResultText(std::string_view text) {
  m_text += text;
  const size_t showable = ShowableLength(m_text);
  if (showable <= m_shown) return;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(
      BreakLongLines(Displayable(std::string_view(m_text).substr(m_shown, showable - m_shown))));
  m_shown = showable;
}

QString CResultEdit::BreakLongLines(const QString& shown) {
  QString broken;
  broken.reserve(shown.size() + shown.size() / kMaxShownLine + 1);
  for (const QChar c : shown) {
    if (c == u'\n') {
      m_shownLineLength = 0;
    } else {
      // A surrogate pair goes whole onto one line.
      const qsizetype room = c.isHighSurrogate() ? 2 : 1;
      if (!c.isLowSurrogate() && m_shownLineLength + room > kMaxShownLine) {
        broken += u'\n';
        m_shownLineLength = 0;
      }
      ++m_shownLineLength;
    }
    broken += c;
  }
  return broken;
}

void CResultEdit::ClearResult() {
  m_text.clear();
  m_shown = 0;
  m_shownLineLength = 0;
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
