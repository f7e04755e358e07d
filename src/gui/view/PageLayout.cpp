#include "PageLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "BusyIndicator.h"
#include "MessageBox.h"
#include "core/StringTable.h"

namespace {
constexpr int kPageMargin = 10;
}

CRunButtons MakeRunButtons(QWidget* page, bool withClear) {
  CRunButtons buttons{};
  buttons.go = new QPushButton(QText(UiText("page.go")), page);
  buttons.go->setDefault(true);
  buttons.go->setAutoDefault(true);
  buttons.stop = new QPushButton(QText(UiText("page.stop")), page);
  buttons.stop->setCheckable(true);
  if (withClear) buttons.clear = new QPushButton(QText(UiText("page.clear")), page);
  buttons.busy = new CBusyIndicator(page);
  // Tests and accessibility find the run controls by name.
  buttons.go->setObjectName(QStringLiteral("go"));
  buttons.stop->setObjectName(QStringLiteral("stop"));
  if (buttons.clear) buttons.clear->setObjectName(QStringLiteral("clear"));
  return buttons;
}

QSpinBox* MakeNumberField(QWidget* page, int minimum, int maximum) {
  auto* spin = new QSpinBox(page);
  spin->setRange(minimum, maximum);
  spin->setAccelerated(true);
  return spin;
}

QLabel* MakeLabel(QWidget* page, const QString& text, QWidget* field) {
  auto* label = new QLabel(text, page);
  label->setBuddy(field);
  return label;
}

void AddFieldRow(QGridLayout* grid, int row, const QList<CPageField>& fields, int column) {
  for (const CPageField& field : fields) {
    if (field.label) grid->addWidget(field.label, row, column);
    grid->addWidget(field.field, row, column + 1);
    column += 2;
  }
}

QGridLayout* FieldGrid(const QList<CPageField>& fields) {
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  for (int row = 0; row < fields.size(); ++row) AddFieldRow(grid, row, {fields[row]});
  return grid;
}

void LayOutToolPage(QWidget* page, QLayout* inputs, const CRunButtons& buttons, QWidget* result,
                    QLabel* status) {
  auto* buttonColumn = new QVBoxLayout;
  for (QWidget* button : {static_cast<QWidget*>(buttons.go), static_cast<QWidget*>(buttons.stop),
                          static_cast<QWidget*>(buttons.clear)}) {
    if (button) buttonColumn->addWidget(button);
  }
  buttonColumn->addWidget(buttons.busy, 0, Qt::AlignHCenter);
  buttonColumn->addStretch(1);

  auto* top = new QHBoxLayout;
  auto* inputColumn = new QVBoxLayout;  // inputs keep their height; the space goes below
  inputColumn->addLayout(inputs);
  inputColumn->addStretch(1);
  top->addLayout(inputColumn, 1);
  top->addSpacing(kPageMargin);
  top->addLayout(buttonColumn);

  auto* page_layout = new QVBoxLayout(page);
  page_layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
  page_layout->addLayout(top);
  page_layout->addWidget(result, 1);
  if (status) {
    status->setWordWrap(true);
    page_layout->addWidget(status);
  }
}
