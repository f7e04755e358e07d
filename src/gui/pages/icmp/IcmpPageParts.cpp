#include "IcmpPageParts.h"

#include <QGridLayout>
#include <QLabel>

#include "core/StringTable.h"
#include "view/MessageBox.h"
#include "view/ResultList.h"
#include "view/StatisticsDisplay.h"
#include "view/ToolPage.h"

namespace {
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
constexpr const char* kLabelIds[] = {"1069", "1070", "1071", "1072", "1073"};
}  // namespace

CPingReadoutPanel::CPingReadoutPanel(unsigned templateId, QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  for (size_t i = 0; i < m_displays.size(); ++i) {
    m_labels[i] = new QLabel(PageText(templateId, kLabelIds[i]), this);
    m_displays[i] = new CStatisticsDisplay(this);
    m_displays[i]->setMinimumWidth(
        m_displays[i]->fontMetrics().horizontalAdvance(QStringLiteral("64000 ms")) + 12);
    const int column = static_cast<int>(i) * 2;
    grid->addWidget(m_labels[i], 0, column, Qt::AlignRight);
    grid->addWidget(m_displays[i], 0, column + 1);
    grid->setColumnStretch(column + 1, 1);
  }
  // Control ids of the read-outs, for tests: maximum, minimum, average, loss, lost count.
  const char* ids[] = {"1019", "1020", "1023", "1022", "1024"};
  for (size_t i = 0; i < m_displays.size(); ++i) {
    m_displays[i]->setObjectName(QString::fromLatin1(ids[i]));
  }
  Show(CPingStatistics::ClearedReadouts());
}

void CPingReadoutPanel::Show(const CPingReadouts& readouts) {
  m_shown = readouts;
  const std::string* texts[] = {&readouts.maximum, &readouts.minimum, &readouts.average,
                                &readouts.loss, &readouts.lostCount};
  for (size_t i = 0; i < m_displays.size(); ++i) {
    m_displays[i]->setText(QText(*texts[i]));
    const bool lossReadout = i >= 3;
    m_displays[i]->SetColors(lossReadout ? (readouts.lossRed ? kRed : kGreen) : kYellow, Qt::black);
  }
}

std::array<std::string, 5> CPingReadoutPanel::Labels() const {
  std::array<std::string, 5> labels;
  for (size_t i = 0; i < labels.size(); ++i) labels[i] = m_labels[i]->text().toStdString();
  return labels;
}

void CIcmpPageListener::OnRow(const std::vector<std::string>& cells) {
  m_page.RunOnUi([this, &cells] { m_list.AddRow(cells); });
}

void CIcmpPageListener::OnReadouts(const CPingReadouts& readouts) {
  if (m_readouts) m_page.RunOnUi([this, &readouts] { m_readouts->Show(readouts); });
}

void CIcmpPageListener::OnMessage(const std::string& text) { m_page.ShowPageMessage(text); }

QGridLayout* HostAndEchoGrid(const CPageField& host, const CPageField& timeout,
                             const CPageField& delay, const CPageField& packetSize) {
  auto* grid = new QGridLayout;
  grid->addWidget(host.label, 0, 0);
  grid->addWidget(host.field, 0, 1, 1, 5);
  AddFieldRow(grid, 1, {timeout, delay, packetSize});
  for (int column : {1, 3, 5}) grid->setColumnStretch(column, 1);
  return grid;
}
