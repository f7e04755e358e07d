#pragma once
// What the ping, trace route and ping scan pages share: the five statistics read-outs and
// the listener that carries a run's rows, read-outs and messages into the page.

#include <QWidget>

#include <array>
#include <string>

#include "tools/icmp/IcmpRuns.h"
#include "view/PageLayout.h"

class CResultList;
class QGridLayout;
class CStatisticsDisplay;
class CToolPage;
class QLabel;

// Maximum, minimum and average (yellow), loss and lost count (green, red once a request is
// lost), each with its label; texts keyed "<page>.1069" to "<page>.1073".
class CPingReadoutPanel : public QWidget {
  Q_OBJECT
 public:
  CPingReadoutPanel(unsigned templateId, QWidget* parent);

  void Show(const CPingReadouts& readouts);
  const CPingReadouts& Shown() const { return m_shown; }
  // The label texts, in read-out order.
  std::array<std::string, 5> Labels() const;

 private:
  std::array<QLabel*, 5> m_labels{};
  std::array<CStatisticsDisplay*, 5> m_displays{};
  CPingReadouts m_shown;
};

class CIcmpPageListener final : public IIcmpRunListener {
 public:
  CIcmpPageListener(CToolPage& page, CResultList& list, CPingReadoutPanel* readouts)
      : m_page(page), m_list(list), m_readouts(readouts) {}

  void OnRow(const std::vector<std::string>& cells) override;
  void OnReadouts(const CPingReadouts& readouts) override;
  void OnMessage(const std::string& text) override;

 private:
  CToolPage& m_page;
  CResultList& m_list;
  CPingReadoutPanel* m_readouts;
};

// The inputs of the ping and trace route pages: the host across row 0, then time-out, delay
// and packet size in row 1; the page adds its own fields from row 2 on.
QGridLayout* HostAndEchoGrid(const CPageField& host, const CPageField& timeout,
                             const CPageField& delay, const CPageField& packetSize);
