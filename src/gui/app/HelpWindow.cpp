#include "HelpWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/StringTable.h"
#include "view/MessageBox.h"
#include "view/TabTable.h"

CHelpWindow::CHelpWindow(const CToolTab* tabs, int count, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_search(new QLineEdit(this)),
      m_browser(new QTextBrowser(this)) {
  setWindowTitle(QText(UiText("help.title")));
  QString html = QStringLiteral("<h2>%1</h2><p>%2</p><h3>%3</h3>")
                     .arg(QText(UiText("help.title")).toHtmlEscaped(),
                          QText(UiText("help.intro")).toHtmlEscaped(),
                          QText(UiText("help.tools")).toHtmlEscaped());
  for (int i = 0; i < count; ++i) {
    html += QStringLiteral("<p><b>%1</b><br>%2</p>")
                .arg(QText(LoadString(tabs[i].templateId)).toHtmlEscaped(),
                     QText(CommandPrompt(tabs[i].commandId)).toHtmlEscaped());
  }
  m_browser->setHtml(html);

  auto* searchLabel = new QLabel(QText(UiText("help.search")), this);
  searchLabel->setBuddy(m_search);
  m_search->setClearButtonEnabled(true);
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(searchLabel);
  searchRow->addWidget(m_search, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(searchRow);
  layout->addWidget(m_browser, 1);
  resize(480, 520);

  connect(m_search, &QLineEdit::returnPressed, this, &CHelpWindow::FindNext);
  connect(m_search, &QLineEdit::textEdited, this, [this] {
    m_browser->moveCursor(QTextCursor::Start);
    FindNext();
  });
}

void CHelpWindow::ShowContents() {
  show();
  raise();
  activateWindow();
}

void CHelpWindow::ShowSearch() {
  ShowContents();
  m_search->setFocus();
  m_search->selectAll();
}

void CHelpWindow::FindNext() {
  const QString text = m_search->text();
  if (text.isEmpty() || m_browser->find(text)) return;
  m_browser->moveCursor(QTextCursor::Start);
  m_browser->find(text);
}
