#pragma once
// The shared look of a tool page: input rows at the top left, the run buttons and the busy
// indicator at the top right, and the result area below, filling the rest with the page's
// margin on the sides and 10 pixels below.

#include <QGridLayout>
#include <QList>
#include <QPushButton>

class CBusyIndicator;
class QLabel;
class QLayout;
class QSpinBox;
class QWidget;

struct CPageField {
  QLabel* label;
  QWidget* field;
};

struct CRunButtons {
  QPushButton* go;
  QPushButton* stop;   // checkable: pressed while a stop is pending
  QPushButton* clear;  // null on pages without one
  CBusyIndicator* busy;
};

// "실행(&G)", "중지(&S)" and, when `withClear`, "지우기(&C)", plus the busy indicator.
CRunButtons MakeRunButtons(QWidget* page, bool withClear = true);

// A number field with the range of its setting.
QSpinBox* MakeNumberField(QWidget* page, int minimum, int maximum);

// A label with `text` whose buddy is `field`.
QLabel* MakeLabel(QWidget* page, const QString& text, QWidget* field);

// Label and field pairs side by side from `column` on in row `row` of `grid`.
void AddFieldRow(QGridLayout* grid, int row, const QList<CPageField>& fields, int column = 0);

// One label and field pair per row.
QGridLayout* FieldGrid(const QList<CPageField>& fields);

// `status`, when given, is a line under the result (why an answer is incomplete).
void LayOutToolPage(QWidget* page, QLayout* inputs, const CRunButtons& buttons, QWidget* result,
                    QLabel* status = nullptr);
