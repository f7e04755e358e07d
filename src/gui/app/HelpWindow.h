#pragma once
// The help behind "내용(&C)" and "찾기(&S)": a short description of every tool by its caption,
// with a search field.

#include <QWidget>

class QLineEdit;
class QTextBrowser;
struct CToolTab;

class CHelpWindow : public QWidget {
  Q_OBJECT
 public:
  // Describes the `count` tools of `tabs` in tab order.
  CHelpWindow(const CToolTab* tabs, int count, QWidget* parent = nullptr);

  // Help contents (57670): shows the window.
  void ShowContents();
  // Help search (57667): shows the window with the focus in the search field.
  void ShowSearch();

 private:
  // Selects the next occurrence of the search text, starting over at the top when needed.
  void FindNext();

  QLineEdit* m_search;
  QTextBrowser* m_browser;
};
