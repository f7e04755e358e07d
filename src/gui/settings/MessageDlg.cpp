#include "gui/settings/MessageDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <utility>

#include "core/StringTable.h"
#include "gui/settings/ProfileStore.h"

namespace {

MessageDlgAnswer& Answer() {
  static MessageDlgAnswer answer;
  return answer;
}

QString Ui(std::string_view key) { return QString::fromStdString(UiText(key)); }

QIcon StandardIcon(const QStyle* style, QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Information:
      return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case QMessageBox::Warning:
      return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case QMessageBox::Critical:
      return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case QMessageBox::Question:
      return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case QMessageBox::NoIcon:
      break;
  }
  return {};
}

}  // namespace

void SetMessageDlgAnswer(MessageDlgAnswer answer) { Answer() = std::move(answer); }

CMessageDlg::CMessageDlg(const QString& text, QMessageBox::Icon icon, QWidget* parent)
    : QDialog(parent), m_suppress(new QCheckBox(Ui("197.1051"), this)) {
  setWindowTitle(Ui("197.title"));

  auto* iconLabel = new QLabel(this);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  iconLabel->setPixmap(StandardIcon(style(), icon).pixmap(iconSize, iconSize));
  iconLabel->setAlignment(Qt::AlignTop);

  auto* textLabel = new QLabel(text, this);
  textLabel->setWordWrap(true);
  textLabel->setTextFormat(Qt::PlainText);
  textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setText(Ui("197.ok"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(iconLabel, 0, 0);
  layout->addWidget(textLabel, 0, 1);
  layout->addWidget(m_suppress, 1, 1);
  layout->addWidget(buttons, 2, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  textLabel->setMinimumWidth(320);
}

int CMessageDlg::ShowMessage(QWidget* parent, unsigned id, const QString& argument,
                             QMessageBox::Icon icon) {
  const QString valueName = QStringLiteral("ID%1").arg(id);
  quint32 suppressed = 0;
  ReadProfileValue(u"Messages", valueName, suppressed);
  if (suppressed != 0) return static_cast<int>(suppressed);

  const QString text = QString::fromStdString(FormatString(id, {argument.toStdString()}));
  CMessageDlg dialog(text, icon, parent);
  int result = QDialog::Accepted;
  if (Answer())
    dialog.m_suppress->setChecked(Answer()(text));
  else
    result = dialog.exec();

  if (dialog.m_suppress->isChecked()) return WriteProfileValue(u"Messages", valueName, 1u) ? 1 : 0;
  return result;
}
