#pragma once
// "Customize User Tools" (dialog 167): the user tools as an edit list (one row per tool, an
// empty last row to type a new one into) with the program, arguments and start folder of the
// current row. It works on a copy: the caller takes Tools() after OK, so Cancel changes
// nothing.

#include <QDialog>

#include <vector>

#include "UserTools.h"
#include "core/UserToolArchive.h"

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class CEditListDelegate;

class CUserToolsDlg : public QDialog {
  Q_OBJECT
 public:
  // The controls are named after their ids: list "1089", edits "1002", "1004", "1005",
  // browse "1000"; the list's commands are actions "53000" to "53003".
  CUserToolsDlg(const std::vector<COXUserTool>& tools, QWidget* parent = nullptr);

  // Every row but the empty last one, in row order.
  std::vector<COXUserTool> Tools() const;

 private:
  QListWidgetItem* AddRow(const COXUserTool& tool);
  bool IsEmptyLastRow(int row) const;
  // Whether `text` may name row `row`; a duplicate is refused with a message, after which the
  // rename starts again with the refused text.
  bool AcceptRowText(int row, const QString& text);

  void OnCurrentRowChanged();
  void OnRowRenamed(QListWidgetItem* item);
  void OnNewItem();
  void OnDeleteItem();
  void OnMoveItem(int step);
  void OnBrowse();
  void UpdateCommands();

  CDesktopPrograms m_programs;
  QListWidget* m_list;
  CEditListDelegate* m_delegate;
  QLineEdit* m_program;
  QLineEdit* m_arguments;
  QLineEdit* m_folder;
  QPushButton* m_browse;
  QAction* m_new;
  QAction* m_delete;
  QAction* m_up;
  QAction* m_down;
};
