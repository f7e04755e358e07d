#include "gui/settings/OXHistoryCombo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QSettings>
#include <QStyle>
#include <QToolButton>

#include <utility>

#include "ProfileStore.h"
#include "core/StringIds.h"
#include "core/StringTable.h"

namespace {

const QChar kSeparator = u'|';
const QChar kEscape = u'\\';

// The stored form of a list: its entries joined by "|", each with "\\" before a "|" or "\\"
// of its own, so that any text comes back as it went. Lists stored before, without those
// escapes, read as they always did unless an entry had a "\\" just before a "|" or another
// "\\".
QString JoinEntries(const QStringList& entries) {
  QString joined;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    if (i > 0) joined += kSeparator;
    for (const QChar c : entries[i]) {
      if (c == kSeparator || c == kEscape) joined += kEscape;
      joined += c;
    }
  }
  return joined;
}

// Whether two entries name the same thing, as the combo's own matching decides.
bool SameEntry(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The entries of a stored list; empty ones are dropped.
QStringList SplitEntries(const QString& stored) {
  QStringList entries;
  QString entry;
  for (qsizetype i = 0; i < stored.size(); ++i) {
    const QChar c = stored[i];
    if (c == kEscape && i + 1 < stored.size() &&
        (stored[i + 1] == kSeparator || stored[i + 1] == kEscape)) {
      entry += stored[++i];
    } else if (c == kSeparator) {
      if (!entry.isEmpty()) entries.append(entry);
      entry.clear();
    } else {
      entry += c;
    }
  }
  if (!entry.isEmpty()) entries.append(entry);
  return entries;
}
// The least width of the combo, in wide characters (about twelve of a host name), whatever its
// entries: a pasted URL of hundreds of characters must not widen the page and the window with
// it. The combo still stretches with the page.
constexpr int kVisibleCharacters = 6;

QString HistoryGroup() { return QStringLiteral("HistoryCombo"); }

// Fills in the application's names for empty ones; false when a name is still missing.
bool ResolveNames(const QString& valueName, QString& company, QString& application) {
  if (valueName.isEmpty()) return false;
  if (company.isEmpty()) company = QCoreApplication::organizationName();
  if (application.isEmpty()) application = QCoreApplication::applicationName();
  return !company.isEmpty();
}

}  // namespace

COXHistoryCombo::COXHistoryCombo(QWidget* parent)
    : QWidget(parent), m_combo(new QComboBox(this)), m_deleteButton(new QToolButton(this)) {
  m_combo->setEditable(true);
  m_combo->setInsertPolicy(QComboBox::NoInsert);  // the page adds the text when it runs
  m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_combo->setMinimumContentsLength(kVisibleCharacters);
  m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_combo->installEventFilter(this);

  m_deleteButton->setIcon(
      QIcon::fromTheme(QStringLiteral("edit-delete"), style()->standardIcon(QStyle::SP_TrashIcon)));
  m_deleteButton->setAutoRaise(true);
  m_deleteButton->setFocusPolicy(Qt::NoFocus);
  m_deleteButton->setToolTip(QString::fromStdString(CommandTip(ids::kHistoryDelete)));
  m_deleteButton->setStatusTip(QString::fromStdString(CommandPrompt(ids::kHistoryDelete)));
  connect(m_deleteButton, &QToolButton::clicked, this, [this] { DeleteHistoryItem(); });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(m_combo);
  layout->addWidget(m_deleteButton);
  setFocusProxy(m_combo);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

COXHistoryCombo::~COXHistoryCombo() {
  if (m_autoPersist) SaveHistory(m_valueName, m_company, m_application, true);
}

void COXHistoryCombo::SetMaxHistoryCount(int count) {
  m_maxCount = qMax(count, 0);
  TrimToMaximum();
}

void COXHistoryCombo::TrimToMaximum() {
  while (m_combo->count() > m_maxCount) m_combo->removeItem(m_combo->count() - 1);
}

bool COXHistoryCombo::AddNewItemToHistory(const QString& text) {
  const QString entry = text.isEmpty() ? m_combo->currentText() : text;
  if (entry.trimmed().isEmpty()) return false;  // blanks name no host
  // A fixed-string match ignores letter case unless asked otherwise.
  const int existing = m_combo->findText(entry, Qt::MatchFixedString);
  if (existing >= 0) m_combo->removeItem(existing);
  m_combo->insertItem(0, entry);
  m_changes.push_back({true, entry});
  m_combo->setCurrentIndex(0);
  TrimToMaximum();
  m_combo->lineEdit()->selectAll();
  return existing < 0;
}

bool COXHistoryCombo::DeleteHistoryItem(int index) {
  if (index == -1) index = m_combo->currentIndex();
  if (index < 0 || index >= m_combo->count()) return false;
  m_changes.push_back({false, m_combo->itemText(index)});
  m_combo->removeItem(index);
  return true;
}

bool COXHistoryCombo::SaveHistory(const QString& valueName, const QString& company,
                                  const QString& application, bool addCurrent) {
  QString companyName = company;
  QString applicationName = application;
  if (!ResolveNames(valueName, companyName, applicationName)) return false;
  if (addCurrent) AddNewItemToHistory();

  const std::vector<CChange> changes = std::exchange(m_changes, {});
  return ChangeSettings(companyName, applicationName, [&](QSettings& settings) {
    settings.beginGroup(HistoryGroup());
    // Read here, in the same write: another window may have saved since this one loaded.
    const QVariant stored = settings.value(valueName);
    QStringList entries = Entries();
    if (stored.typeId() == QMetaType::QString) {
      entries = SplitEntries(stored.toString());
      for (const CChange& change : changes) {
        entries.removeIf([&](const QString& entry) {
          return change.added ? SameEntry(entry, change.entry) : entry == change.entry;
        });
        if (change.added) entries.prepend(change.entry);
      }
      while (entries.size() > m_maxCount) entries.removeLast();
    }
    const QString joined = JoinEntries(entries);
    if (joined.isEmpty()) {
      settings.remove(valueName);
    } else {
      settings.setValue(valueName, joined);
    }
    settings.endGroup();
  });
}

bool COXHistoryCombo::LoadHistory(const QString& valueName, const QString& company,
                                  const QString& application, bool selectFirst) {
  QString companyName = company;
  QString applicationName = application;
  if (!ResolveNames(valueName, companyName, applicationName)) return false;

  QString stored;
  QSettings settings(companyName, applicationName);
  if (settings.status() == QSettings::NoError) {
    settings.beginGroup(HistoryGroup());
    const QVariant value = settings.value(valueName);
    if (value.typeId() == QMetaType::QString) stored = value.toString();
  }

  m_combo->clear();
  m_changes.clear();
  if (m_maxCount > 0) m_combo->addItems(SplitEntries(stored));
  if (selectFirst && m_combo->count() > 0) {
    m_combo->setCurrentIndex(0);
    if (m_combo->hasFocus() && m_combo->isEnabled()) m_combo->lineEdit()->selectAll();
  }
  return true;
}

bool COXHistoryCombo::AttachHistory(const QString& valueName, const QString& company,
                                    const QString& application) {
  if (!LoadHistory(valueName, company, application, true)) return false;
  m_autoPersist = true;
  m_valueName = valueName;
  m_company = company;
  m_application = application;
  return true;
}

QString COXHistoryCombo::EditText() const { return m_combo->currentText(); }

void COXHistoryCombo::SetEditText(const QString& text) { m_combo->setEditText(text); }

QStringList COXHistoryCombo::Entries() const {
  QStringList entries;
  entries.reserve(m_combo->count());
  for (int i = 0; i < m_combo->count(); ++i) entries.append(m_combo->itemText(i));
  return entries;
}

int COXHistoryCombo::Count() const { return m_combo->count(); }

void COXHistoryCombo::AddEntries(const QStringList& entries) { m_combo->addItems(entries); }

bool COXHistoryCombo::eventFilter(QObject* watched, QEvent* event) {
  // The delete button follows the combo, whether the combo or this widget was switched.
  if (watched == m_combo && event->type() == QEvent::EnabledChange)
    m_deleteButton->setEnabled(m_combo->isEnabled());
  return QWidget::eventFilter(watched, event);
}

void AttachHostHistory(COXHistoryCombo& combo, const QString& valueName) {
  combo.SetMaxHistoryCount(kHostHistoryCount);
  combo.AttachHistory(valueName, kHistoryCompany, kHistoryApplication);
}

void LoadHostHistory(COXHistoryCombo& combo, const QString& valueName) {
  combo.SetMaxHistoryCount(kHostHistoryCount);
  combo.LoadHistory(valueName, kHistoryCompany, kHistoryApplication, true);
}

void SaveHostHistory(COXHistoryCombo& combo, const QString& valueName) {
  combo.SaveHistory(valueName, kHistoryCompany, kHistoryApplication, false);
}

void OfferBuiltInList(COXHistoryCombo& combo, std::span<const std::string_view> builtIn) {
  if (combo.Count() == 0) {
    QStringList entries;
    for (const std::string_view entry : builtIn) {
      entries << QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
    }
    combo.AddEntries(entries);
  }
  if (combo.Count() > 0) combo.ComboBox()->setCurrentIndex(0);
}
