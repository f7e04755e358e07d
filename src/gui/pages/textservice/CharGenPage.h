#pragma once
// Character generator: measures a chargen stream (TCP 19) while showing its first chunks.

#include "tools/textservice/SimpleServiceTools.h"
#include "view/PageLayout.h"
#include "view/ToolPageOf.h"

class COXHistoryCombo;
class CReadoutPanel;
class CResultEdit;
class QLabel;

class CCharGenPage : public CToolPageOf<CCharGenTool> {
  Q_OBJECT
 public:
  explicit CCharGenPage(QWidget* parent = nullptr);
  ~CCharGenPage() override;

  void OnGo();
  void OnClear();

 protected:
  QWidget* InputControl(const std::string& name) override;

 private:
  COXHistoryCombo* m_hostCombo;  // 1029
  QLabel* m_hostLabel;           // 1066
  CReadoutPanel* m_readouts;     // 1030..1034 in the group "통계"
  CResultEdit* m_resultEdit;     // 1010
  CRunButtons m_buttons;
};
