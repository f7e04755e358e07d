#pragma once
// An editable host combo box that keeps a most-recent-first history, with a small button
// beside it that deletes the selected entry. The history persists as one "|"-joined text
// value in group "HistoryCombo" of the settings file named by company and application.
// A save keeps what another window saved meanwhile: the entries added and deleted here since
// the load are made again on the list the file holds at that moment.

#include <QString>
#include <QStringList>

#include <QWidget>
#include <span>
#include <string_view>
#include <vector>

class QComboBox;
class QToolButton;

// Where the pages keep their histories.
inline const QString kHistoryCompany = QStringLiteral("Haldrick Software");
inline const QString kHistoryApplication = QStringLiteral("Morvane");
inline constexpr int kHostHistoryCount = 25;

class COXHistoryCombo : public QWidget {
  Q_OBJECT
 public:
  explicit COXHistoryCombo(QWidget* parent = nullptr);
  // An attached history saves itself here, with the current edit text added.
  ~COXHistoryCombo() override;

  // Sets the maximum number of entries (default 6), dropping entries beyond it at the end.
  void SetMaxHistoryCount(int count);
  int GetMaxHistoryCount() const { return m_maxCount; }

  // Puts `text` (the edit text when empty) at the top, replacing an entry that matches it
  // ignoring letter case, trims the list to the maximum and selects the whole edit text.
  // True when the text was not in the list before; false, changing nothing, when there is no
  // text but blanks.
  bool AddNewItemToHistory(const QString& text = {});
  // Deletes entry `index`, or the selected entry when -1. False when there is no such entry.
  bool DeleteHistoryItem(int index = -1);

  // Stores the entries under `valueName`, first adding the edit text when `addCurrent`: the
  // stored list with this combo's additions and deletions since its load made on it, or,
  // where none is stored, this combo's list. An empty list removes the value. Empty company and application names default to the
  // application's organisation and application names. False when a name is missing or the
  // settings file cannot be written.
  bool SaveHistory(const QString& valueName, const QString& company, const QString& application,
                   bool addCurrent);
  // Replaces the entries by the stored ones, all of them even beyond the maximum; with
  // `selectFirst` shows the first. True also when nothing was stored; false when a name is
  // missing.
  bool LoadHistory(const QString& valueName, const QString& company, const QString& application,
                   bool selectFirst);
  // Loads the history now and saves it, the edit text added, when this widget is destroyed.
  bool AttachHistory(const QString& valueName, const QString& company, const QString& application);

  QComboBox* ComboBox() const { return m_combo; }
  QString EditText() const;
  void SetEditText(const QString& text);
  // The entries, top to bottom.
  QStringList Entries() const;
  int Count() const;
  // Appends `entries` in order (a page's built-in list); the maximum is not applied.
  void AddEntries(const QStringList& entries);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TrimToMaximum();

  struct CChange {
    bool added;  // else deleted
    QString entry;
  };
  std::vector<CChange> m_changes;  // since the last load or save

  QComboBox* m_combo;
  QToolButton* m_deleteButton;
  int m_maxCount = 6;
  bool m_autoPersist = false;
  QString m_valueName;
  QString m_company;
  QString m_application;
};

// A page's host history: 25 entries, attached under `valueName` (it saves itself).
void AttachHostHistory(COXHistoryCombo& combo, const QString& valueName);
// A page's host history that the page saves itself: 25 entries, loaded from `valueName`.
void LoadHostHistory(COXHistoryCombo& combo, const QString& valueName);
// Saves a history loaded with LoadHostHistory, without adding the edit text.
void SaveHostHistory(COXHistoryCombo& combo, const QString& valueName);
// Adds `builtIn` to a history that holds nothing, then selects its first entry.
void OfferBuiltInList(COXHistoryCombo& combo, std::span<const std::string_view> builtIn);
