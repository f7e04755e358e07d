#pragma once
// "Morvane 정보" (dialog 5000): icon, name and version, and a link to the maker's site.

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
