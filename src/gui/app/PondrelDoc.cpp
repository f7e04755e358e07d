#include "PondrelDoc.h"

#include <QFileInfo>
#include <QStringList>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "view/MessageBox.h"

namespace {
constexpr int kFilterField = 3;
constexpr int kExtensionField = 4;

QString DocTemplateField(int field) {
  return QText(LoadString(ids::kDocumentTemplate)).split(QLatin1Char('\n')).value(field);
}
}  // namespace

CPondrelDoc::CPondrelDoc(QObject* parent) : QObject(parent) { OnNewDocument(); }

void CPondrelDoc::OnNewDocument() {
  m_strPathName.clear();
  SetTitle(QText(LoadString(ids::kCaptionPing)));
}

void CPondrelDoc::SetTitle(const QString& title) {
  m_strTitle = title;
  Q_EMIT TitleChanged(m_strTitle);
}

void CPondrelDoc::SetPathName(const QString& path) {
  m_strPathName = QFileInfo(path).absoluteFilePath();
  SetTitle(QFileInfo(path).fileName());
}

QString DoPromptFileName(QWidget* owner, const QString& proposedName,
                         QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                     : QFileDialog::ExistingFile);
  dialog.setNameFilter(DocTemplateField(kFilterField));
  dialog.setDefaultSuffix(DocTemplateField(kExtensionField).mid(1));  // without the dot
  if (!proposedName.isEmpty()) dialog.selectFile(proposedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}
