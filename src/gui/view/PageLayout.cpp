#include "PageLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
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

QLabel* MakeLabel(QWidget* page, const QString& text, QWidget* field) {
  auto* label = new QLabel(text, page);
  label->setBuddy(field);
  return label;
}

void LayOutToolPage(QWidget* page, const QList<CPageField>& fields, const CRunButtons& buttons,
                    QWidget* result) {
  auto* form = new QGridLayout;
  form->setColumnStretch(1, 1);
  int row = 0;
  for (const CPageField& field : fields) {
    form->addWidget(field.label, row, 0);
    form->addWidget(field.field, row, 1);
    ++row;
  }
  form->setRowStretch(row, 1);

  auto* buttonColumn = new QVBoxLayout;
  for (QWidget* button : {static_cast<QWidget*>(buttons.go), static_cast<QWidget*>(buttons.stop),
                          static_cast<QWidget*>(buttons.clear)}) {
    if (button) buttonColumn->addWidget(button);
  }
  buttonColumn->addWidget(buttons.busy, 0, Qt::AlignHCenter);
  buttonColumn->addStretch(1);

  auto* top = new QHBoxLayout;
  top->addLayout(form, 1);
  top->addSpacing(kPageMargin);
  top->addLayout(buttonColumn);

  auto* page_layout = new QVBoxLayout(page);
  page_layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
  page_layout->addLayout(top);
  page_layout->addWidget(result, 1);
}
