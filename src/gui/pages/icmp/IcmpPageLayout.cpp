#include "IcmpPageLayout.h"

#include <QGridLayout>
#include <QLabel>

#include "view/PageSettings.h"

QGridLayout* HostAndEchoGrid(const CPageField& host, const CPageSettings& settings, QWidget* page) {
  auto* grid = new QGridLayout;
  grid->addWidget(host.label, 0, 0);
  grid->addWidget(host.field, 0, 1, 1, 5);
  QList<CPageField> echo;
  for (const char* name : {"Timeout", "Delay", "PacketSize"}) {
    echo.push_back({settings.MakeLabel(name, page), settings.Control(name)});
  }
  AddFieldRow(grid, 1, echo);
  for (int column : {1, 3, 5}) grid->setColumnStretch(column, 1);
  return grid;
}
