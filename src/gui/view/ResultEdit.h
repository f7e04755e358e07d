#pragma once
// The read-only result text of a page, black on pale yellow. It keeps the received bytes
// exactly as they came (CR LF, stray CRs, NULs), because the report must carry them; what is
// shown is the same text made displayable, a line longer than kMaxShownLine shown in pieces.

#include <QPlainTextEdit>

#include <string>
#include <string_view>

class CResultEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  // Laying out a line costs time in its length at every insertion into it: an answer without
  // line ends would take time in the square of its size to show.
  static constexpr qsizetype kMaxShownLine = 1024;

  explicit CResultEdit(QWidget* parent = nullptr);

  void SetResultText(std::string text);
  // Adds text that arrived; what cannot be shown yet (a CR before a possible LF, a split UTF-8
  // sequence) shows with the next piece. The kept text is always everything received.
  void AppendResultText(std::string_view text);
  const std::string& ResultText() const { return m_text; }
  void ClearResult();

 private:
  // `shown` with a line break wherever the line it continues would pass kMaxShownLine.
  QString BreakLongLines(const QString& shown);

  std::string m_text;
  size_t m_shown = 0;               // bytes of m_text already in the widget
  qsizetype m_shownLineLength = 0;  // characters of the widget's last line
};

// The background of result edits and result lists.
inline constexpr QRgb kResultBackground = qRgb(255, 254, 217);

// Applies the result colours (black on pale yellow) to a text or list widget.
void ApplyResultColors(QWidget* widget);

// The system's fixed-pitch font at the widget's current size, for server output.
void SetFixedPitchFont(QWidget* widget);
