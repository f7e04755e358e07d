#pragma once
// "Winsock 정보" (dialog 189): the sockets start-up record and the machine's network names.

#include <QDialog>

struct CSocketsInfo;

class CWinsockInfoDlg : public QDialog {
  Q_OBJECT
 public:
  // Fills every control; the value controls are named after their ids ("1080", "1044").
  explicit CWinsockInfoDlg(const CSocketsInfo& sockets, QWidget* parent = nullptr);
};
