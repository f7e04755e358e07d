#include "UserTools.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <optional>
#include <string>

#include "AppPictures.h"
#include "core/ShellWords.h"
#include "core/UserToolDefaults.h"
#include "settings/OXRegistryValFile.h"
#include "settings/ProfileStore.h"
#include "view/MessageBox.h"

namespace {

const QString kUserToolsValue = QStringLiteral("UserTools");
constexpr qsizetype kMaxTipLength = 79;

std::span<const uint8_t> AsBytes(const QByteArray& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

}  // namespace

CStoredUserTools LoadUserTools() {
  CStoredUserTools stored;
  COXRegistryValFile value(QString(), kUserToolsValue);
  // A missing value opens as an empty file, which is no archive.
  if (!ProfileValueExists(QString(), kUserToolsValue) ||
      !value.Open(COXRegistryValFile::EMode::kRead)) {
    return stored;
  }
  const QByteArray bytes = value.Content();
  value.Close();
  stored.tools = ReadUserToolArchive(AsBytes(bytes));
  if (!stored.tools) {
    stored.damaged = true;
    stored.damagedCopy = KeepDamagedValueCopy(kUserToolsValue, bytes, stored.newlyKept);
  }
  return stored;
}

bool StoreUserTools(const std::vector<COXUserTool>& tools) {
  COXRegistryValFile value(QString(), kUserToolsValue);
  value.Open(COXRegistryValFile::EMode::kWrite);
  const std::vector<uint8_t> bytes = WriteUserToolArchive(tools);
  value.SetContent(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size())));
  return value.Close();
}

CDesktopPrograms::CDesktopPrograms()
    : m_desktop(DesktopEnvironmentFromProcess()),
      m_entries(ScanDesktopEntries(m_desktop.dataDirs, m_desktop.locale)) {}

std::vector<COXUserTool> CDesktopPrograms::DefaultTools() const {
  return FindDefaultUserTools(m_entries, m_desktop);
}

QIcon CDesktopPrograms::GetFileSmallIcon(const QString& command) const {
  const QString icon = QText(FindProgramIcon(m_entries, command.toStdString(), m_desktop.path));
  if (icon.isEmpty()) return {};
  if (QFileInfo(icon).isAbsolute()) {
    return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
  }
  return QIcon::fromTheme(icon);
}

QIcon CDesktopPrograms::ToolIcon(const COXUserTool& tool) const {
  const QIcon icon = GetFileSmallIcon(QText(tool.command));
  return icon.isNull() ? UserToolIcon() : icon;
}

QString UserToolTip(const COXUserTool& tool) {
  const QString text = QText(tool.menuText);
  QString tip;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 == text.size() || text[i + 1] != QLatin1Char('&')) continue;
      ++i;  // "&&" shows one
    }
    tip += text[i];
  }
  if (tip.size() <= kMaxTipLength) return tip;
  // Never half of a character beyond the 16-bit range.
  const qsizetype cut =
      tip[kMaxTipLength - 1].isHighSurrogate() ? kMaxTipLength - 1 : kMaxTipLength;
  return tip.left(cut);
}

bool RunUserTool(const COXUserTool& tool) {
  const std::optional<std::vector<std::string>> words = SplitShellWords(tool.arguments);
  if (!words || tool.command.empty()) return false;
  QStringList arguments;
  for (const std::string& word : *words) arguments << QText(word);
  return QProcess::startDetached(QText(tool.command), arguments, QText(tool.startFolder));
}
