#include "ToolTabStrip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {
constexpr int kIconSize = 16;
constexpr int kIconGap = 4;  // between icon and caption, as QTabBar leaves it

// One tab for screen readers: its caption as name, selected when current, pressable.
class CTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  CTabAccessible(CToolTabStrip* strip, int index) : m_strip(strip), m_index(index) {}

  bool isValid() const override { return m_strip && m_index < m_strip->Count(); }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_strip);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text type) const override {
    return type == QAccessible::Name && isValid() ? m_strip->TabText(m_index) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect tab = m_strip->TabRect(m_index);
    return {m_strip->mapToGlobal(tab.topLeft()), tab.size()};
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    state.selectable = true;
    state.focusable = true;
    state.invisible = !m_strip->isVisible();
    state.disabled = !m_strip->isEnabled();
    const bool current = m_index == m_strip->CurrentIndex();
    state.selected = current;
    state.focused = current && m_strip->hasFocus();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) m_strip->SetCurrentIndex(m_index);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  int Index() const { return m_index; }

 private:
  QPointer<CToolTabStrip> m_strip;
  int m_index;
};

// The strip as a page tab list whose children are its tabs.
class CStripAccessible : public QAccessibleWidget {
 public:
  explicit CStripAccessible(CToolTabStrip* strip)
      : QAccessibleWidget(strip, QAccessible::PageTabList) {}
  ~CStripAccessible() override {
    for (const QAccessible::Id id : std::as_const(m_children)) {
      QAccessible::deleteAccessibleInterface(id);
    }
  }

  int childCount() const override { return Strip()->Count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (const auto known = m_children.constFind(index); known != m_children.cend()) {
      return QAccessible::accessibleInterface(*known);
    }
    auto* tab = new CTabAccessible(Strip(), index);
    m_children.insert(index, QAccessible::registerAccessibleInterface(tab));
    return tab;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || child->role() != QAccessible::PageTab || child->parent() != this) return -1;
    return static_cast<const CTabAccessible*>(child)->Index();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    return child(Strip()->TabAt(Strip()->mapFromGlobal(QPoint(x, y))));
  }

 private:
  CToolTabStrip* Strip() const { return static_cast<CToolTabStrip*>(widget()); }

  mutable QMap<int, QAccessible::Id> m_children;  // made on first request, as a tab bar does
};

QAccessibleInterface* StripAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(CToolTabStrip::staticMetaObject.className())) return nullptr;
  return new CStripAccessible(static_cast<CToolTabStrip*>(object));
}
}  // namespace

CToolTabStrip::CToolTabStrip(QWidget* parent) : QWidget(parent) {
  static std::once_flag accessibleFactory;
  std::call_once(accessibleFactory, [] { QAccessible::installFactory(StripAccessibleFactory); });
  setFocusPolicy(Qt::TabFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  // Not Fixed: a fixed policy would cap the height at the one-row sizeHint, whatever
  // heightForWidth asks for. The pages below take any spare height.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum, QSizePolicy::TabWidget);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int CToolTabStrip::AddTab(const QIcon& icon, const QString& text) {
  CTab tab;
  tab.icon = icon;
  tab.text = text;
  m_tabs.push_back(tab);
  const int index = Count() - 1;
  m_tabs[index].size = NaturalSize(index);
  m_rowHeight = std::max(m_rowHeight, m_tabs[index].size.height());
  Relayout();
  if (m_current < 0) SetCurrentIndex(index);
  return index;
}

void CToolTabStrip::SetCurrentIndex(int index) {
  if (index < 0 || index >= Count() || index == m_current) return;
  m_current = index;
  update();
  if (QAccessible::isActive()) {
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(index);
    QAccessible::updateAccessibility(&selection);
    if (hasFocus()) {
      QAccessibleEvent focus(this, QAccessible::Focus);
      focus.setChild(index);
      QAccessible::updateAccessibility(&focus);
    }
  }
  Q_EMIT CurrentChanged(index);
}

QString CToolTabStrip::TabText(int index) const {
  return index >= 0 && index < Count() ? m_tabs[index].text : QString();
}

QRect CToolTabStrip::TabRect(int index) const {
  return index >= 0 && index < Count() ? m_tabs[index].rect : QRect();
}

int CToolTabStrip::TabAt(const QPoint& pos) const {
  for (int i = 0; i < Count(); ++i) {
    if (m_tabs[i].rect.contains(pos)) return i;
  }
  return -1;
}

void CToolTabStrip::AddNavigationShortcuts(QWidget* scope) {
  // A shortcut outranks the focus widget's own key handling, so the pages' edits and lists
  // never see these keys. Ctrl+Shift+Tab also answers the Backtab that X sends for it.
  const auto bind = [this, scope](QKeyCombination keys, int delta) {
    auto* shortcut = new QShortcut(QKeySequence(keys), scope);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, delta] { Step(delta); });
  };
  bind(Qt::CTRL | Qt::Key_Tab, 1);
  bind(Qt::CTRL | Qt::Key_PageDown, 1);
  bind(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1);
  bind(Qt::CTRL | Qt::Key_PageUp, -1);
}

QSize CToolTabStrip::sizeHint() const {
  // One row when there is room for it; a layout narrows it through heightForWidth.
  int width = 0;
  for (const CTab& tab : m_tabs) width += tab.size.width();
  return {width, RowHeight()};
}

QSize CToolTabStrip::minimumSizeHint() const {
  // The widest tab keeps its whole caption.
  int width = 0;
  for (const CTab& tab : m_tabs) width = std::max(width, tab.size.width());
  return {width, RowHeight()};
}

int CToolTabStrip::heightForWidth(int width) const {
  return std::max(1, LayOut(width, nullptr)) * RowHeight();
}

int CToolTabStrip::RowHeight() const {
  if (m_rowHeight > 0) return m_rowHeight;
  // No tab yet: the height a tab with an icon would have.
  return NaturalSize(-1).height();
}

void CToolTabStrip::InitStyleOption(QStyleOptionTab* option, int index) const {
  option->initFrom(this);
  option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option->shape = QTabBar::RoundedNorth;
  option->iconSize = QSize(kIconSize, kIconSize);
  option->documentMode = false;
  if (index < 0 || index >= Count()) return;
  const CTab& tab = m_tabs[index];
  option->rect = tab.rect;
  option->text = tab.text;
  option->icon = tab.icon;
  option->row = tab.row;
  if (index == m_current) {
    option->state |= QStyle::State_Selected;
    if (hasFocus()) option->state |= QStyle::State_HasFocus;
  }
  if (index == m_hover && isEnabled()) option->state |= QStyle::State_MouseOver;

  // Each row is drawn as a tab bar of its own: its ends and the neighbours of its selection.
  const bool first = index == 0 || m_tabs[index - 1].row != tab.row;
  const bool last = index == Count() - 1 || m_tabs[index + 1].row != tab.row;
  option->position = first && last ? QStyleOptionTab::OnlyOneTab
                     : first       ? QStyleOptionTab::Beginning
                     : last        ? QStyleOptionTab::End
                                   : QStyleOptionTab::Middle;
  option->selectedPosition = QStyleOptionTab::NotAdjacent;
  if (!first && index - 1 == m_current) {
    option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
  } else if (!last && index + 1 == m_current) {
    option->selectedPosition = QStyleOptionTab::NextIsSelected;
  }
}

QSize CToolTabStrip::NaturalSize(int index) const {
  QStyleOptionTab option;
  InitStyleOption(&option, index);
  if (index < 0) option.icon = QIcon();
  const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
  const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
  const QFontMetrics metrics = fontMetrics();
  const int textWidth = metrics.size(Qt::TextShowMnemonic, option.text).width();
  // As QTabBar sizes a tab, so that the style's label layout fits the caption unclipped.
  const QSize contents(textWidth + kIconSize + kIconGap + hspace,
                       std::max(metrics.height(), kIconSize) + vspace);
  return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
}

int CToolTabStrip::LayOut(int width, QVector<QRect>* rects) const {
  if (m_tabs.isEmpty()) return 0;
  const int rowHeight = RowHeight();
  width = std::max(width, 1);
  if (rects) rects->resize(Count());
  int rows = 0;
  int begin = 0;
  while (begin < Count()) {
    // Greedy: a row takes tabs until the next one would not fit; a tab wider than the whole
    // strip gets a row of its own, cut to the width.
    int end = begin;
    int used = 0;
    while (end < Count() && (end == begin || used + m_tabs[end].size.width() <= width)) {
      used += std::min(m_tabs[end].size.width(), width);
      ++end;
    }
    if (rects) {
      // Full rows share the spare width out, so the rows end flush like one block; the last
      // row keeps its tabs' own widths.
      const int spare = end < Count() ? width - used : 0;
      const int count = end - begin;
      int x = 0;
      for (int i = begin; i < end; ++i) {
        const int k = i - begin;
        const int extra = spare * (k + 1) / count - spare * k / count;
        const int w = std::min(m_tabs[i].size.width(), width) + extra;
        (*rects)[i] = QRect(x, rows * rowHeight, w, rowHeight);
        x += w;
      }
    }
    ++rows;
    begin = end;
  }
  return rows;
}

void CToolTabStrip::Relayout() {
  QVector<QRect> rects;
  const int rows = LayOut(width(), &rects);
  for (int i = 0; i < Count(); ++i) {
    m_tabs[i].rect = QStyle::visualRect(layoutDirection(), rect(), rects[i]);
    m_tabs[i].row = rects[i].y() / std::max(1, RowHeight());
  }
  if (rows != m_rowCount) {
    m_rowCount = rows;
    updateGeometry();  // the layout asks heightForWidth again
  }
  update();
}

void CToolTabStrip::UpdateNaturalSizes() {
  m_rowHeight = 0;
  for (int i = 0; i < Count(); ++i) {
    m_tabs[i].size = NaturalSize(i);
    m_rowHeight = std::max(m_rowHeight, m_tabs[i].size.height());
  }
  updateGeometry();
  Relayout();
}

void CToolTabStrip::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
      UpdateNaturalSizes();
      break;
    case QEvent::LayoutDirectionChange:
      Relayout();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void CToolTabStrip::paintEvent(QPaintEvent* event) {
  QStylePainter painter(this);
  const auto draw = [&](int index) {
    const QRect row(0, m_tabs[index].rect.top(), width(), m_tabs[index].rect.height());
    if (!row.intersects(event->rect())) return;
    QStyleOptionTab option;
    InitStyleOption(&option, index);
    // Styles draw a tab into the strip below it (where a tab bar's pane would be); here that
    // is the next row of tabs.
    painter.setClipRect(row);
    painter.drawControl(QStyle::CE_TabBarTab, option);
  };
  // The selected tab last: styles draw it over its neighbours' edges.
  for (int i = 0; i < Count(); ++i) {
    if (i != m_current) draw(i);
  }
  if (m_current >= 0) draw(m_current);
}

void CToolTabStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void CToolTabStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const int index = TabAt(event->position().toPoint());
  if (index >= 0) SetCurrentIndex(index);
}

void CToolTabStrip::mouseMoveEvent(QMouseEvent* event) {
  SetHover(TabAt(event->position().toPoint()));
  QWidget::mouseMoveEvent(event);
}

void CToolTabStrip::leaveEvent(QEvent* event) {
  SetHover(-1);
  QWidget::leaveEvent(event);
}

void CToolTabStrip::SetHover(int index) {
  if (index == m_hover) return;
  const QRect old = TabRect(m_hover);
  m_hover = index;
  update(old.united(TabRect(index)));
}

void CToolTabStrip::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool mirrored = isRightToLeft();
  if (modifiers == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Right:
        // Along the rows, stopping at either end as a tab bar does.
        SetCurrentIndex(std::clamp(
            m_current + ((event->key() == Qt::Key_Right) != mirrored ? 1 : -1), 0, Count() - 1));
        return;
      case Qt::Key_Up:
        MoveVertically(-1);
        return;
      case Qt::Key_Down:
        MoveVertically(1);
        return;
      case Qt::Key_Home:
        SetCurrentIndex(0);
        return;
      case Qt::Key_End:
        SetCurrentIndex(Count() - 1);
        return;
      default:
        break;
    }
  }
  // The same keys as the shortcuts, for a strip that has none installed.
  if (modifiers == Qt::ControlModifier &&
      (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown)) {
    Step(1);
    return;
  }
  if ((modifiers == Qt::ControlModifier && event->key() == Qt::Key_PageUp) ||
      (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) &&
       (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab))) {
    Step(-1);
    return;
  }
  QWidget::keyPressEvent(event);
}

void CToolTabStrip::Step(int delta) {
  if (m_tabs.isEmpty()) return;
  const int count = Count();
  SetCurrentIndex(((std::max(m_current, 0) + delta) % count + count) % count);
}

void CToolTabStrip::MoveVertically(int rows) {
  if (m_current < 0) return;
  const int row = m_tabs[m_current].row + rows;
  const int centre = m_tabs[m_current].rect.center().x();
  int best = -1;
  for (int i = 0; i < Count(); ++i) {
    if (m_tabs[i].row != row) continue;
    if (best < 0 || std::abs(m_tabs[i].rect.center().x() - centre) <
                        std::abs(m_tabs[best].rect.center().x() - centre)) {
      best = i;
    }
  }
  if (best >= 0) SetCurrentIndex(best);
}
