#pragma once
// The three ways a report leaves the program: clipboard, text file, mail attachment. Every
// export takes the selected page's report fresh from the view.

#include <QString>

#include <string>

class QWidget;
class CPondrelDoc;
class CPondrelView;

// Puts `text` (UTF-8, CR LF kept) on the clipboard; on failure tells the user (string 154,
// titled with the application name) and returns false.
bool CopyTextToClipboard(QWidget* owner, const std::string& text);

// The export commands of the main frame.
class CResultExport {
 public:
  CResultExport(QWidget* owner, CPondrelView* view, CPondrelDoc* doc);

  // Copy (57634): the selected page's report to the clipboard.
  void OnEditCopy();
  // Save (57603): as Save As the first time, later into the document's file without asking.
  bool OnFileSave();
  // Save As (57604): asks for a file name, proposing the document title with ".txt".
  bool OnFileSaveAs();
  // Send (57612): the report as a ".txt" attachment named after the document title, in a
  // private folder of its own for each send.
  void OnFileSendMail();

  // Whether a mail client can be asked to compose a message (xdg-email is on PATH).
  static bool CanSendMail();

 private:
  std::string CurrentReport() const;
  // Writes the report's bytes as they are into `path`; tells the user when that fails.
  bool WriteReport(const QString& path, const std::string& report) const;
  bool DoSave(const QString& path);

  QWidget* m_owner;
  CPondrelView* m_view;
  CPondrelDoc* m_doc;
};
