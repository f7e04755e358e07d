#pragma once
// The view's tab strip: one tab per tool, wrapped into as many rows as the width needs so
// that every tab shows its whole caption. The rows keep their order when a tab is selected;
// the height follows the width (heightForWidth), so a layout gives the strip its rows.

#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

class QStyleOptionTab;

class CToolTabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit CToolTabStrip(QWidget* parent = nullptr);

  // Appends a tab with a 16 x 16 icon; the first tab becomes current. Returns its index.
  int AddTab(const QIcon& icon, const QString& text);
  int Count() const { return static_cast<int>(m_tabs.size()); }
  // -1 while there is no tab.
  int CurrentIndex() const { return m_current; }
  // Makes tab `index` current; an index out of range or the current one changes nothing.
  void SetCurrentIndex(int index);
  QString TabText(int index) const;
  // Where tab `index` is at the present width; empty for an index out of range.
  QRect TabRect(int index) const;
  // The tab under `pos`, -1 for none.
  int TabAt(const QPoint& pos) const;
  // Rows at the present width.
  int RowCount() const { return m_rowCount; }

  // Ctrl+Tab / Ctrl+PgDown (next) and Ctrl+Shift+Tab / Ctrl+PgUp (previous), wrapping around,
  // while the focus is anywhere inside `scope` (the strip's owner with its pages).
  void AddNavigationShortcuts(QWidget* scope);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 Q_SIGNALS:
  // The current tab changed to `index`; not emitted when it stays.
  void CurrentChanged(int index);

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct CTab {
    QIcon icon;
    QString text;
    QSize size;  // natural size: icon, caption and the style's padding
    QRect rect;  // at the present width
    int row = 0;
  };

  void InitStyleOption(QStyleOptionTab* option, int index) const;
  QSize NaturalSize(int index) const;
  // Places the tabs in rows `width` wide, into `rects` when given. Returns the row count.
  int LayOut(int width, QVector<QRect>* rects) const;
  void Relayout();
  void UpdateNaturalSizes();
  int RowHeight() const;
  void Step(int delta);           // wrapping
  void MoveVertically(int rows);  // to the tab of the row above or below nearest in x
  void SetHover(int index);

  QVector<CTab> m_tabs;
  int m_current = -1;
  int m_hover = -1;
  int m_rowCount = 0;
  int m_rowHeight = 0;
};
