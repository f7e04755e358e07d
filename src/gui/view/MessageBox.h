#pragma once
// Every message box of the window goes through here, so tests can answer them.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>

// Shows a modal message box and returns the button pressed.
int ShowMessageBox(QWidget* parent, const QString& text, const QString& title,
                   QMessageBox::Icon icon = QMessageBox::Warning);

// Tests: the observer sees each box instead of the user and returns the answer.
using MessageBoxObserver =
    std::function<int(const QString& text, const QString& title, QMessageBox::Icon icon)>;
void SetMessageBoxObserver(MessageBoxObserver observer);

// UTF-8 text of the string table as a QString.
QString QText(const std::string& utf8);

// String-table message `id` in a box titled with the application's name.
void ShowAppMessage(QWidget* parent, unsigned id, QMessageBox::Icon icon = QMessageBox::Warning);

// The text of control `control` of page `templateId` ("5001", "1064" -> UiText("5001.1064")).
QString PageText(unsigned templateId, const char* control);

// Messages the pages share.
inline constexpr unsigned kHostInvalidMessage = 106;  // "원격 호스트 주소가 잘못되었습니다."
inline constexpr unsigned kServerMissingMessage = 139;  // "대상 서버를 입력해야 합니다"
inline constexpr unsigned kApplicationTitle = 57344;    // "Morvane"
