#pragma once
// A message box whose check box "do not show this message again" suppresses the message
// from then on; the choice is remembered per message id in section "Messages".

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>

class QCheckBox;

class CMessageDlg : public QDialog {
  Q_OBJECT
 public:
  CMessageDlg(const QString& text, QMessageBox::Icon icon, QWidget* parent = nullptr);

  // Shows string-table message `id` with `argument` inserted, unless the user suppressed it.
  // Returns the stored flag of a suppressed message without showing it; when the user ticks
  // the box, whether the flag could be stored; otherwise the dialog's result.
  static int ShowMessage(QWidget* parent, unsigned id, const QString& argument,
                         QMessageBox::Icon icon = QMessageBox::Warning);

 private:
  QCheckBox* m_suppress;
};

// Tests: `answer` sees each message text instead of the user, who accepts the dialog and
// ticks the check box when it returns true. An empty function restores the user.
using MessageDlgAnswer = std::function<bool(const QString& text)>;
void SetMessageDlgAnswer(MessageDlgAnswer answer);
