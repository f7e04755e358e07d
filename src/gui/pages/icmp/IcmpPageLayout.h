#pragma once
// The input grid the ping and trace route pages share: the host across row 0, then time-out,
// delay and packet size in row 1; the page adds its own fields from row 2 on.

#include "view/PageLayout.h"

class QGridLayout;
class CPageSettings;

QGridLayout* HostAndEchoGrid(const CPageField& host, const CPageSettings& settings, QWidget* page);
