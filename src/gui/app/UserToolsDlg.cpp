#include "UserToolsDlg.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "AppPictures.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "view/MessageBox.h"

namespace {

// A row's tool, beside its text (the menu text) and its picture.
constexpr int kCommandRole = Qt::UserRole;
constexpr int kArgumentsRole = Qt::UserRole + 1;
constexpr int kFolderRole = Qt::UserRole + 2;
constexpr int kShowRole = Qt::UserRole + 3;

QString DialogText(const char* control) { return QText(UiText(std::string("167.") + control)); }

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// In-place renames of the edit list: the dialog decides what a committed text does, and a
// refused text can be offered again in the next editor. (Enter in the editor ends the rename:
// the view keeps it from the dialog's default button.)
class CEditListDelegate : public QStyledItemDelegate {
 public:
  using Commit = std::function<void(int row, const QString& text)>;
  CEditListDelegate(Commit commit, QObject* parent)
      : QStyledItemDelegate(parent), m_commit(std::move(commit)) {}

  // The next editor opens with `text` instead of the row's.
  void RestartWith(const QString& text) { m_restartText = text; }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && m_restartText) {
      line->setText(*m_restartText);
      line->selectAll();
      m_restartText.reset();
      m_restartedEditor = editor;
      return;
    }
    // The view refreshes open editors now and then; the restarted one keeps its text.
    if (editor != m_restartedEditor) QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
      m_commit(index.row(), line->text().trimmed());
  }

 private:
  Commit m_commit;
  mutable std::optional<QString> m_restartText;
  mutable QPointer<QWidget> m_restartedEditor;
};

CUserToolsDlg::CUserToolsDlg(const std::vector<COXUserTool>& tools, QWidget* parent)
    : QDialog(parent),
      m_list(new QListWidget(this)),
      m_delegate(new CEditListDelegate(
          [this](int row, const QString& text) {
            if (AcceptRowText(row, text)) m_list->item(row)->setText(text);
          },
          this)),
      m_program(new QLineEdit(this)),
      m_arguments(new QLineEdit(this)),
      m_folder(new QLineEdit(this)),
      m_browse(new QPushButton(DialogText("1000"), this)) {
  setWindowTitle(DialogText("title"));

  auto* commands = new QToolBar(this);
  commands->setIconSize(QSize(16, 16));
  const auto addCommand = [&](unsigned id, QKeySequence shortcut) {
    const QString tip = QText(CommandTip(id));
    QAction* action = commands->addAction(CommandIcon(id), tip);
    action->setObjectName(QString::number(id));
    action->setToolTip(tip);
    action->setStatusTip(QText(CommandPrompt(id)));
    action->setShortcut(shortcut);
    return action;
  };
  m_new = addCommand(ids::kEditListNew, {});
  m_delete = addCommand(ids::kEditListDelete, {});
  m_up = addCommand(ids::kEditListUp, QKeySequence(Qt::ALT | Qt::Key_Up));
  m_down = addCommand(ids::kEditListDown, QKeySequence(Qt::ALT | Qt::Key_Down));
  connect(m_new, &QAction::triggered, this, &CUserToolsDlg::OnNewItem);
  connect(m_delete, &QAction::triggered, this, &CUserToolsDlg::OnDeleteItem);
  connect(m_up, &QAction::triggered, this, [this] { OnMoveItem(-1); });
  connect(m_down, &QAction::triggered, this, [this] { OnMoveItem(1); });
  auto* deleteKey =
      new QShortcut(QKeySequence::Delete, m_list, nullptr, nullptr, Qt::WidgetShortcut);
  connect(deleteKey, &QShortcut::activated, this, &CUserToolsDlg::OnDeleteItem);

  m_list->setObjectName(QStringLiteral("1089"));
  m_list->setIconSize(QSize(16, 16));
  m_list->setItemDelegate(m_delegate);
  m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
  for (const COXUserTool& tool : tools) AddRow(tool)->setIcon(m_programs.ToolIcon(tool));
  AddRow({"", "", "", "", COXUserTool::kShowNormal});
  connect(m_list, &QListWidget::currentRowChanged, this, &CUserToolsDlg::OnCurrentRowChanged);
  connect(m_delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
    if (!IsEmptyLastRow(m_list->currentRow())) m_program->setFocus();
  });

  m_program->setObjectName(QStringLiteral("1002"));
  m_arguments->setObjectName(QStringLiteral("1004"));
  m_folder->setObjectName(QStringLiteral("1005"));
  m_browse->setObjectName(QStringLiteral("1000"));
  m_browse->setAutoDefault(false);
  const std::pair<QLineEdit*, int> edits[] = {
      {m_program, kCommandRole}, {m_arguments, kArgumentsRole}, {m_folder, kFolderRole}};
  for (const auto& [edit, role] : edits) {
    connect(edit, &QLineEdit::textEdited, this, [this, role = role](const QString& text) {
      if (QListWidgetItem* item = m_list->currentItem()) item->setData(role, text);
    });
  }
  connect(m_program, &QLineEdit::editingFinished, this, [this] {
    QListWidgetItem* item = m_list->currentItem();
    if (!item || IsEmptyLastRow(m_list->currentRow())) return;
    const QIcon icon = m_programs.GetFileSmallIcon(m_program->text());
    item->setIcon(icon.isNull() ? UserToolIcon() : icon);
  });
  connect(m_browse, &QPushButton::clicked, this, &CUserToolsDlg::OnBrowse);

  auto* programRow = new QHBoxLayout;
  programRow->addWidget(m_program, 1);
  programRow->addWidget(m_browse);
  m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(m_browse->text()) + 24);
  auto* form = new QFormLayout;
  form->addRow(DialogText("1002"), programRow);
  form->addRow(DialogText("1004"), m_arguments);
  form->addRow(DialogText("1005"), m_folder);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(DialogText("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setText(DialogText("cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(4);
  layout->addWidget(commands);
  layout->addWidget(m_list, 1);
  layout->addSpacing(6);
  layout->addLayout(form);
  layout->addSpacing(6);
  layout->addWidget(buttons);
  resize(420, 380);

  m_list->setCurrentRow(0);
  OnCurrentRowChanged();
}

std::vector<COXUserTool> CUserToolsDlg::Tools() const {
  std::vector<COXUserTool> tools;
  for (int row = 0; row < m_list->count(); ++row) {
    if (IsEmptyLastRow(row)) continue;
    const QListWidgetItem* item = m_list->item(row);
    tools.push_back({Utf8(item->text()), Utf8(item->data(kCommandRole).toString()),
                     Utf8(item->data(kArgumentsRole).toString()),
                     Utf8(item->data(kFolderRole).toString()), item->data(kShowRole).toInt()});
  }
  return tools;
}

QListWidgetItem* CUserToolsDlg::AddRow(const COXUserTool& tool) {
  auto* item = new QListWidgetItem(QText(tool.menuText));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setData(kCommandRole, QText(tool.command));
  item->setData(kArgumentsRole, QText(tool.arguments));
  item->setData(kFolderRole, QText(tool.startFolder));
  item->setData(kShowRole, tool.showCommand);
  m_list->addItem(item);
  return item;
}

bool CUserToolsDlg::IsEmptyLastRow(int row) const { return row < 0 || row == m_list->count() - 1; }

bool CUserToolsDlg::AcceptRowText(int row, const QString& text) {
  QListWidgetItem* item = m_list->item(row);
  // An empty text keeps the old name; the empty last row stays empty.
  if (!item || text.isEmpty() || text == item->text()) return false;
  for (int other = 0; other < m_list->count() - 1; ++other) {
    if (other == row || m_list->item(other)->text().compare(text, Qt::CaseInsensitive) != 0) {
      continue;
    }
    // After the editor has closed: the message, then the same row's rename again.
    QTimer::singleShot(0, this, [this, row, text] {
      ShowMessageBox(this, DialogText("duplicate"), QText(LoadString(ids::kAppTitle)),
                     QMessageBox::Warning);
      if (QListWidgetItem* refused = m_list->item(row)) {
        m_list->setCurrentItem(refused);
        m_delegate->RestartWith(text);
        m_list->editItem(refused);
      }
    });
    return false;
  }
  if (IsEmptyLastRow(row)) {  // a new tool: the row becomes its, and a new empty row follows
    item->setIcon(UserToolIcon());
    AddRow({"", "", "", "", COXUserTool::kShowNormal});
    QTimer::singleShot(0, this, &CUserToolsDlg::OnCurrentRowChanged);  // its edits open
  }
  return true;
}

void CUserToolsDlg::OnCurrentRowChanged() {
  const int row = m_list->currentRow();
  const QListWidgetItem* item = m_list->item(row);
  const bool tool = item && !IsEmptyLastRow(row) && !item->text().isEmpty();
  const std::pair<QLineEdit*, int> edits[] = {
      {m_program, kCommandRole}, {m_arguments, kArgumentsRole}, {m_folder, kFolderRole}};
  for (const auto& [edit, role] : edits) {
    edit->setEnabled(tool);
    edit->setText(tool ? item->data(role).toString() : QString());
  }
  m_browse->setEnabled(tool);
  UpdateCommands();
}

void CUserToolsDlg::UpdateCommands() {
  const int row = m_list->currentRow();
  const bool tool = !IsEmptyLastRow(row);
  m_delete->setEnabled(tool);
  m_up->setEnabled(tool && row > 0);
  m_down->setEnabled(tool && row < m_list->count() - 2);
}

void CUserToolsDlg::OnNewItem() {
  QListWidgetItem* empty = m_list->item(m_list->count() - 1);
  m_list->setCurrentItem(empty);
  m_list->editItem(empty);
}

void CUserToolsDlg::OnDeleteItem() {
  const int row = m_list->currentRow();
  if (IsEmptyLastRow(row)) return;
  delete m_list->takeItem(row);
  m_list->setCurrentRow(row);
  OnCurrentRowChanged();
}

void CUserToolsDlg::OnMoveItem(int step) {
  const int row = m_list->currentRow();
  const int target = row + step;
  if (IsEmptyLastRow(row) || target < 0 || IsEmptyLastRow(target)) return;
  QListWidgetItem* item = m_list->takeItem(row);
  m_list->insertItem(target, item);
  m_list->setCurrentRow(target);
}

void CUserToolsDlg::OnBrowse() {
  QListWidgetItem* item = m_list->currentItem();
  if (!item || IsEmptyLastRow(m_list->currentRow())) return;
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(DialogText("filter"));
  dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
  const QFileInfo current(m_program->text());
  if (current.isAbsolute() && current.dir().exists()) dialog.setDirectory(current.dir());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().constFirst();
  m_program->setText(path);
  item->setData(kCommandRole, path);
  const QIcon icon = m_programs.GetFileSmallIcon(path);
  if (!icon.isNull()) item->setIcon(icon);
}
