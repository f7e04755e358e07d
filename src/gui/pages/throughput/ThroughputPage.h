#pragma once
// Throughput test: times the download of a web page and the objects it embeds, or of an FTP
// file, a row per item and six statistics. The user name is a setting; the password lives in
// the desktop's secret service. A password an earlier version left in the settings file stays
// there until a secret service takes it; without one, a note under the password says that a
// new password cannot be kept.

#include <QString>

#include <optional>

#include "tools/throughput/Throughput.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CReadoutPanel;
class CResultList;
class QLabel;
class QLineEdit;

class CThroughputPage : public CToolPageOf<CThroughputTool> {
  Q_OBJECT
 public:
  explicit CThroughputPage(QWidget* parent = nullptr);
  ~CThroughputPage() override;

  // Writes the user to the settings file and the password, when it changed, to the secret
  // service.
  bool SaveSettings() override;

  void OnGo();
  void OnClear();

 protected:
  QWidget* InputControl(const std::string& name) override;

 private:
  void LoadCredentials();
  // Shows the note under the password while the password typed cannot be kept.
  void UpdatePasswordNote();

  COXHistoryCombo* m_urlCombo;  // 1100
  QLineEdit* m_userEdit;        // 1011
  QLineEdit* m_passwordEdit;    // 1060
  QLabel* m_passwordNote;       // "passwordNote"
  CReadoutPanel* m_readouts;    // 1020, 1021, 1023, 1103, 1101, 1102 and the status 1104
  CResultList* m_list;          // 1013
  CRunButtons m_buttons;
  // What the secret service holds, as far as this page knows (empty: nothing); unknown while
  // the service could not be asked.
  std::optional<QString> m_storedPassword;
  // The password an earlier version left in the settings file, while it is still there.
  std::optional<QString> m_plainPassword;
  bool m_secretServiceMissing = false;  // the last call to the service found none
  // The last run's URL with its password, and as the combo shows it without: go with the
  // combo unchanged runs with the password again.
  QString m_lastUrl;
  QString m_lastShownUrl;
};
