#pragma once
// The typed half of a tool page: the tool's declared settings bound to their controls, the
// input check with its message and focus, the start of a run, the report of the last run and
// the settings' save. A page adds its own inputs, layout and histories.

#include <QApplication>
#include <QComboBox>

#include <optional>
#include <string>

#include "MessageBox.h"
#include "PageSettings.h"
#include "ToolPage.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "settings/OXHistoryCombo.h"
#include "tools/ToolDefinition.h"

template <class TTool>
class CToolPageOf : public CToolPage {
 public:
  using Input = typename TTool::Input;
  using Settings = typename TTool::Settings;

  bool GetResults(std::string& results) override {
    const CRunOutput output = RunOutput();
    results = TTool::Report(ReportInput(), ReportSettings(), output);
    AppendLeftOutRows(results, output, false);
    return true;
  }
  bool SaveSettings() override {
    m_settings.Save();
    SaveHistories();
    return true;
  }

 protected:
  CToolPageOf(const CToolDescriptor& tool, QWidget* parent)
      : CToolPage(tool.identity.templateId, parent),
        m_settings(tool, this),
        m_lastSettings(CToolTypes<TTool>::SettingsFrom(m_settings.Values())) {}

  // The settings the controls hold now; nullopt, after telling the user, when a number field
  // holds text out of its range.
  std::optional<Settings> TakeSettings() {
    if (!m_settings.CheckInputs(this)) return std::nullopt;
    return CToolTypes<TTool>::SettingsFrom(m_settings.Values());
  }

  // Runs the tool's input check; on a refusal with a message, beeps, shows it titled with the
  // application's name and focuses the input it names. False when the run must not start.
  bool CheckInput(Input& input, const Settings& settings) {
    const CResult result = TTool::Check(input, settings);
    if (result.IsOk()) return true;
    const std::string text = result.Text();
    if (text.empty()) return false;  // nothing to do
    QApplication::beep();
    ShowMessageBox(this, QText(text), QText(LoadString(ids::kAppTitle)));
    if (QWidget* control = InputControl(result.detail)) {
      if (auto* combo = qobject_cast<COXHistoryCombo*>(control)) control = combo->ComboBox();
      control->setFocus();
    }
    return false;
  }

  // Starts the run; its input and settings become the report's.
  void Start(const Input& input, const Settings& settings, typename TTool::Services services) {
    m_lastInput = input;
    m_lastSettings = settings;
    StartRun([this, input, settings, services](IRunListener& listener) mutable {
      return TTool::Run(input, settings, services, m_stop, listener);
    });
  }

  // The control of input or setting `name` (a check's detail); nullptr when none.
  virtual QWidget* InputControl(const std::string& name) {
    const CSettingDeclaration* declared = nullptr;
    for (const CSettingDeclaration& setting : m_settings.Tool().settings) {
      if (name == setting.name) declared = &setting;
    }
    return declared != nullptr ? m_settings.Control(declared->name) : nullptr;
  }
  // What the report shows: by default the last run's input and settings.
  virtual Input ReportInput() const { return m_lastInput; }
  virtual Settings ReportSettings() const { return m_lastSettings; }
  // Histories the page keeps itself (not attached to their combos).
  virtual void SaveHistories() {}

  CPageSettings m_settings;
  Input m_lastInput{};
  Settings m_lastSettings;
};
