#pragma once
// Every message box of the window goes through here, so tests can answer them.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>

// Shows a modal message box and returns the button pressed; a Question has Yes and No.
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
