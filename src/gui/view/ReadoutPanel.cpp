#include "ReadoutPanel.h"

#include <QGridLayout>
#include <QLabel>

#include "MessageBox.h"
#include "StatisticsDisplay.h"
#include "core/StringTable.h"

namespace {
QColor TextColor(EReadoutColor color) {
  switch (color) {
    case EReadoutColor::kYellow:
      return {255, 255, 0};
    case EReadoutColor::kGreen:
      return {0, 255, 0};
    case EReadoutColor::kRed:
      return {255, 0, 0};
    case EReadoutColor::kDefault:
      break;
  }
  return Qt::white;
}
}  // namespace

CReadoutPanel::CReadoutPanel(const std::vector<CReadoutDeclaration>& readouts, QWidget* parent)
    : QWidget(parent), m_declared(readouts) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  for (size_t i = 0; i < m_declared.size(); ++i) {
    auto* label = new QLabel(QText(UiText(m_declared[i].labelKey)), this);
    auto* display = new CStatisticsDisplay(this);
    display->setObjectName(QString::fromLatin1(m_declared[i].controlId));
    display->setMinimumWidth(display->fontMetrics().horizontalAdvance(QStringLiteral("64000 ms")) +
                             12);
    const int column = static_cast<int>(i) * 2;
    grid->addWidget(label, 0, column, Qt::AlignRight);
    grid->addWidget(display, 0, column + 1);
    grid->setColumnStretch(column + 1, 1);
    m_displays.push_back(display);
    m_shown.push_back({m_declared[i].name, {}, EReadoutColor::kDefault});
  }
  Reset();
}

void CReadoutPanel::Show(const std::string& name, const std::string& text, EReadoutColor color) {
  for (size_t i = 0; i < m_shown.size(); ++i) {
    if (m_shown[i].name != name) continue;
    m_shown[i].text = text;
    m_shown[i].color = color;
    m_displays[i]->setText(QText(text));
    m_displays[i]->SetColors(TextColor(color), Qt::black);
  }
}

void CReadoutPanel::Reset() {
  for (const CReadoutDeclaration& declared : m_declared)
    Show(declared.name, declared.initialText, declared.initialColor);
}

std::vector<CReadout> CReadoutPanel::Shown() const { return m_shown; }
