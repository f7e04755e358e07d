#include "ResultExport.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "PondrelDoc.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "view/MessageBox.h"
#include "view/PondrelView.h"

namespace {
const QString kMailProgram = QStringLiteral("xdg-email");
const QString kReportSuffix = QStringLiteral(".txt");
// Attachments older than this are gone from the send folder at the next send; a mail client
// may read its attachment only when the message leaves, even after this program has ended, so
// the newest ones stay.
constexpr qint64 kAttachmentLifetimeSeconds = 24 * 60 * 60;
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::string FormatUiText(std::string_view key, std::initializer_list<std::string> args) {
  const std::vector<std::string> insertions(args);
  return FormatMessageText(UiText(key), insertions);
}

// The document title as a report file name: ".txt" added unless it is there already.
QString ReportFileName(const QString& title) {
  return title.endsWith(kReportSuffix, Qt::CaseInsensitive) ? title : title + kReportSuffix;
}

void ShowExportMessage(QWidget* owner, const std::string& text) {
  ShowMessageBox(owner, QText(text), QText(LoadString(ids::kAppTitle)));
}

QString SendFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/send");
}

// Each send's own folder, and loose files that earlier versions left.
void RemoveOldAttachments(const QString& folder) {
  const QDateTime oldest = QDateTime::currentDateTime().addSecs(-kAttachmentLifetimeSeconds);
  QDirIterator entries(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  while (entries.hasNext()) {
    const QFileInfo entry = entries.nextFileInfo();
    if (entry.lastModified() >= oldest) continue;
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.absoluteFilePath()).removeRecursively();
    else
      QFile::remove(entry.absoluteFilePath());
  }
}
}  // namespace

bool CopyTextToClipboard(QWidget* owner, const std::string& text) {
  const QString copy = QText(text);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(copy);
  // The clipboard gives no status; a clipboard that refused the data reads back otherwise.
  const QMimeData* data = clipboard->mimeData();
  if ((!data || !data->hasText()) ? !copy.isEmpty() : data->text() != copy) {
    ShowExportMessage(owner, LoadString(ids::kCopyFailed));
    return false;
  }
  return true;
}

CResultExport::CResultExport(QWidget* owner, CPondrelView* view, CPondrelDoc* doc)
    : m_owner(owner), m_view(view), m_doc(doc) {}

std::string CResultExport::CurrentReport() const {
  std::string report;
  m_view->GetCurrentResults(report);
  return report;
}

void CResultExport::OnEditCopy() { CopyTextToClipboard(m_owner, CurrentReport()); }

bool CResultExport::OnFileSave() {
  if (m_doc->PathName().isEmpty()) return OnFileSaveAs();
  return DoSave(m_doc->PathName());
}

bool CResultExport::OnFileSaveAs() {
  QString proposed = ReportFileName(m_doc->Title());
  if (!m_doc->PathName().isEmpty()) {
    proposed = QFileInfo(m_doc->PathName()).dir().filePath(proposed);
  }
  const QString path = DoPromptFileName(m_owner, proposed, QFileDialog::AcceptSave);
  return !path.isEmpty() && DoSave(path);
}

bool CResultExport::DoSave(const QString& path) {
  if (!WriteReport(path, CurrentReport())) return false;
  m_doc->SetPathName(path);
  return true;
}

bool CResultExport::WriteReport(const QString& path, const std::string& report) const {
  QFile file(path);
  const auto size = static_cast<qint64>(report.size());
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      file.write(report.data(), size) == size && file.flush()) {
    return true;
  }
  ShowExportMessage(m_owner,
                    FormatUiText("export.writefail", {QDir::toNativeSeparators(path).toStdString(),
                                                      file.errorString().toStdString()}));
  return false;
}

void CResultExport::OnFileSendMail() {
  const QString program = QStandardPaths::findExecutable(kMailProgram);
  if (program.isEmpty()) return;
  const QString folder = SendFolder();
  QDir().mkpath(folder);
  QFile::setPermissions(folder, kOwnerOnly);
  RemoveOldAttachments(folder);
  // A folder of its own (mode 0700) for every send: the attachment keeps the report's name,
  // and a draft still open keeps reading its own report after the next send.
  QTemporaryDir sendFolder(QDir(folder).filePath(QStringLiteral("XXXXXX")));
  if (!sendFolder.isValid()) {
    ShowExportMessage(
        m_owner, FormatUiText("export.writefail", {QDir::toNativeSeparators(folder).toStdString(),
                                                   sendFolder.errorString().toStdString()}));
    return;
  }
  const QString path = sendFolder.filePath(ReportFileName(m_doc->Title()));
  if (!WriteReport(path, CurrentReport())) return;
  sendFolder.setAutoRemove(false);  // the sweep of old attachments removes it
  if (!QProcess::startDetached(program, {QStringLiteral("--attach"), path})) {
    ShowExportMessage(m_owner, FormatUiText("export.sendfail", {kMailProgram.toStdString()}));
  }
}

bool CResultExport::CanSendMail() {
  return !QStandardPaths::findExecutable(kMailProgram).isEmpty();
}
