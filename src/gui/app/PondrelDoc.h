#pragma once
// The document: no data of its own, only a title (the selected tool's caption, or the file
// name after a save or open) and the path of the file it was last saved to or opened from.

#include <QFileDialog>
#include <QObject>
#include <QString>

class CPondrelDoc : public QObject {
  Q_OBJECT
 public:
  explicit CPondrelDoc(QObject* parent = nullptr);

  // A fresh document: no path, titled with the first tool's caption.
  void OnNewDocument();

  const QString& Title() const { return m_strTitle; }
  void SetTitle(const QString& title);
  const QString& PathName() const { return m_strPathName; }
  // The document now belongs to `path`; its title becomes the file name.
  void SetPathName(const QString& path);

 Q_SIGNALS:
  void TitleChanged(const QString& title);

 private:
  QString m_strTitle;
  QString m_strPathName;
};

// Asks for a text file to save to or open (filter and extension of the document template),
// proposing `proposedName`; empty when cancelled.
QString DoPromptFileName(QWidget* owner, const QString& proposedName, QFileDialog::AcceptMode mode);
