#include "WinsockInfoDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "SystemInfo.h"
#include "core/StringTable.h"
#include "view/MessageBox.h"

namespace {

QString DialogText(const char* control) { return QText(UiText(std::string("189.") + control)); }

// A labelled value row; the value can be selected and copied.
void AddRow(QFormLayout* form, const char* control, const std::string& value) {
  auto* label = new QLabel(QText(value));
  label->setObjectName(QString::fromLatin1(control));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(DialogText(control), label);
}

}  // namespace

CWinsockInfoDlg::CWinsockInfoDlg(const CSocketsInfo& sockets, QWidget* parent) : QDialog(parent) {
  setWindowTitle(DialogText("title"));

  auto* winsock = new QGroupBox(DialogText("winsock"), this);
  auto* winsockForm = new QFormLayout(winsock);
  AddRow(winsockForm, "1080", FormatVersionWord(sockets.version));
  AddRow(winsockForm, "1081", FormatVersionWord(sockets.highVersion));
  AddRow(winsockForm, "1082", sockets.description);
  AddRow(winsockForm, "1083", sockets.systemStatus);
  AddRow(winsockForm, "1019", std::to_string(sockets.maxSockets));
  AddRow(winsockForm, "1084", std::to_string(sockets.maxDatagram));

  const std::vector<std::string> addresses = LocalIPv4Addresses();
  auto* network = new QGroupBox(DialogText("network"), this);
  auto* networkForm = new QFormLayout(network);
  AddRow(networkForm, "1042", ComputerName());
  AddRow(networkForm, "1043", CurrentUserName());
  AddRow(networkForm, "1041", addresses.empty() ? std::string() : addresses.front());
  auto* allAddresses = new QPlainTextEdit(network);
  allAddresses->setObjectName(QStringLiteral("1044"));
  allAddresses->setReadOnly(true);
  QString lines;
  for (const std::string& address : addresses) lines += QText(address) + QLatin1Char('\n');
  allAddresses->setPlainText(lines);
  allAddresses->setFixedHeight(allAddresses->fontMetrics().lineSpacing() * 5 + 12);
  networkForm->addRow(DialogText("1044"), allAddresses);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setText(DialogText("ok"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(winsock);
  layout->addWidget(network);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
