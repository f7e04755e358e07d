#pragma once
// The base of every tool page and the one mechanism that runs a page's worker: it makes the
// page busy, runs the work on a thread of its own, lets the work reach widgets only through
// the UI thread, and makes the page idle again on every way out.
// What a run shows (rows, text, read-outs, status) is queued by the worker and shown by the UI
// thread in batches, in the order reported: a run of many rows costs one insertion and one
// scroll a batch rather than a round trip and a scroll a row. Messages, questions and the
// run's end wait for the queue to be shown first.

#include <QList>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "PageLayout.h"
#include "core/Result.h"
#include "core/StopSignal.h"
#include "tools/RunListener.h"

class CReadoutPanel;
class CResultEdit;
class CResultList;
class QLabel;
class QTimer;

// Where a page shows what its runs report; any of them may be null.
struct CPageOutputs {
  CResultList* list = nullptr;
  CResultList* secondList = nullptr;
  CResultEdit* text = nullptr;
  CReadoutPanel* readouts = nullptr;
  QLabel* status = nullptr;
};

class CToolPage : public QWidget {
  Q_OBJECT
 public:
  // `templateId` names the page; its caption is the string with that id.
  explicit CToolPage(unsigned templateId, QWidget* parent = nullptr);
  ~CToolPage() override;

  unsigned TemplateId() const { return m_templateId; }
  const QString& Caption() const { return m_strCaption; }

  // The page's report, CR LF line ends.
  virtual bool GetResults(std::string& results) = 0;
  // Writes the page's settings and the histories it keeps itself.
  virtual bool SaveSettings() = 0;

  bool IsRunning() const { return m_running; }
  // Stops a run and waits for its worker (every wait in a worker is cancellable). Called by
  // the view before the pages are destroyed; pages call it from their own destructor too.
  void ShutdownRun();

  // Worker thread: runs `update` on the UI thread, after the output queued before it, and
  // waits for it. Returns false without running it when the page is shutting down. Captures
  // must not outlive the call.
  bool RunOnUi(const std::function<void()>& update);

  // What the page shows now, as a run's output: the report is made from it.
  CRunOutput RunOutput() const;

  // A message box with `text`, titled "Morvane - <caption>"; from the UI or a worker.
  void ShowPageMessage(const std::string& text);

 Q_SIGNALS:
  void RunFinished();

 protected:
  // Declares the controls a run switches (the inputs are disabled while it runs) and wires
  // them: go and Enter in an input's text field call `onGo`, clear calls `onClear`, stop
  // calls OnStop. `outputs` receive what runs report.
  void SetRunControls(const CRunButtons& buttons, const QList<QWidget*>& inputs,
                      const CPageOutputs& outputs, const std::function<void()>& onGo,
                      const std::function<void()>& onClear);

  // UI thread: disables the inputs, enables stop, starts the busy indicator and runs
  // `work` on a worker thread with the page's listener. A failure it returns (or an
  // exception it throws) is shown through ShowRunFailure; then the page is made idle.
  void StartRun(std::function<CResult(IRunListener& listener)> work);

  // UI thread: a session without a worker, for a page that serves its own socket notifiers on
  // the UI thread. The page looks and counts as running, as for StartRun (inputs disabled,
  // stop enabled, busy indicator), until EndUiSession. The stop button calls OnStop, which
  // such a page overrides to close its session and call EndUiSession.
  void BeginUiSession();
  // UI thread: makes the page idle again and emits RunFinished; nothing when no session runs.
  void EndUiSession();

  // UI thread: shows a run's failure; pages may add to it (a beep).
  virtual void ShowRunFailure(const CResult& result);

  // Empties the outputs: list, text, read-outs (to their first texts) and status.
  void ClearOutputs();

  // The stop button: asks the run to stop and shows the button pressed. Does not wait.
  virtual void OnStop();

  QString m_strCaption;
  CStopSignal m_stop;

 private:
  void SetBusy(bool busy);
  void EndRun();

  class CPageListener;

  // One piece of a run's output waiting for the UI thread.
  struct CQueuedOutput {
    enum class EKind { kRow, kSecondListRow, kClearList, kText, kReadout, kStatus };
    EKind kind;
    std::vector<std::string> texts;  // the row's cells; the text; read-out name and text
    EReadoutColor color = EReadoutColor::kDefault;
  };
  // Worker thread: queues `output` and has the UI thread show it within a batch interval.
  void QueueOutput(CQueuedOutput output);
  // UI thread: shows up to `limit` queued pieces (rows of a list in one insertion each run
  // of them); returns whether more wait.
  bool ShowQueuedOutput(size_t limit);
  // UI thread: the timer's batch, then another soon when the worker is ahead.
  void ShowQueuedBatch();

  std::deque<CQueuedOutput> m_queued;  // guarded by m_waitLock
  size_t m_queuedRows = 0;             // rows in m_queued; guarded by m_waitLock
  bool m_showScheduled = false;        // a batch is due; guarded by m_waitLock
  QTimer* m_batchTimer = nullptr;
  QElapsedTimer m_sinceBatch;

  const unsigned m_templateId;
  CRunButtons m_buttons{};
  CPageOutputs m_outputs;
  QList<QWidget*> m_inputs;
  QObject* m_uiContext = nullptr;  // receives the worker's UI calls
  std::thread m_worker;
  bool m_running = false;
  bool m_uiSession = false;  // the run is a BeginUiSession, not a worker
  std::atomic<bool> m_closing{false};
  std::mutex m_waitLock;  // guards m_closing changes, UI call completion and the queue
  std::condition_variable m_uiCallDone;  // also: the queue has room again
};
