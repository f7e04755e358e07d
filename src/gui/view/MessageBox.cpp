#include "MessageBox.h"

#include "core/StringIds.h"
#include "core/StringTable.h"

namespace {
MessageBoxObserver& Observer() {
  static MessageBoxObserver observer;
  return observer;
}
}  // namespace

int ShowMessageBox(QWidget* parent, const QString& text, const QString& title,
                   QMessageBox::Icon icon) {
  if (Observer()) return Observer()(text, title, icon);
  // A question offers Yes and No; every other box only OK.
  const QMessageBox::StandardButtons buttons = icon == QMessageBox::Question
                                                   ? QMessageBox::Yes | QMessageBox::No
                                                   : QMessageBox::StandardButtons(QMessageBox::Ok);
  QMessageBox box(icon, title, text, buttons, parent);
  return box.exec();
}

void SetMessageBoxObserver(MessageBoxObserver observer) { Observer() = std::move(observer); }

QString QText(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void ShowAppMessage(QWidget* parent, unsigned id, QMessageBox::Icon icon) {
  ShowMessageBox(parent, QText(LoadString(id)), QText(LoadString(ids::kAppTitle)), icon);
}

QString PageText(unsigned templateId, const char* control) {
  return QText(UiText(std::to_string(templateId) + "." + control));
}
