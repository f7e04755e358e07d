#include "ToolPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <exception>

#include "BusyIndicator.h"
#include "MessageBox.h"
#include "ReadoutPanel.h"
#include "ResultEdit.h"
#include "ResultList.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "settings/OXHistoryCombo.h"

namespace {

// A function a worker hands to the UI thread. Posted as an event rather than through a queued
// invokeMethod: postEvent hands the call over under Qt's queue lock, which thread checkers
// see, where a queued functor's shared reference count they cannot.
const QEvent::Type kUiCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CUiCallEvent : public QEvent {
 public:
  explicit CUiCallEvent(std::function<void()> call)
      : QEvent(kUiCallEvent), m_call(std::move(call)) {}
  void Run() const { m_call(); }

 private:
  std::function<void()> m_call;
};

// Runs the calls posted to it on the thread it lives on.
class CUiCallReceiver : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* event) override {
    if (event->type() != kUiCallEvent) return QObject::event(event);
    static_cast<CUiCallEvent*>(event)->Run();
    return true;
  }
};

void PostUiCall(QObject* receiver, std::function<void()> call) {
  QCoreApplication::postEvent(receiver, new CUiCallEvent(std::move(call)));
}

// One UI call of a worker: the worker waits until the UI thread marks it finished.
struct CUiCall {
  bool finished = false;
};

// A run's output is shown at most this often while it keeps coming...
constexpr int kBatchIntervalMs = 50;
// ...at most this many pieces at a time, so that the window answers between batches...
constexpr size_t kBatchLimit = 4096;
// ...and a worker that is this many rows ahead waits for the window to catch up.
constexpr size_t kMaxQueuedRows = 65536;
}  // namespace

CToolPage::CToolPage(unsigned templateId, QWidget* parent)
    : QWidget(parent),
      m_strCaption(QText(LoadString(templateId))),
      m_templateId(templateId),
      m_uiContext(new CUiCallReceiver(this)) {
  m_batchTimer = new QTimer(this);
  m_batchTimer->setSingleShot(true);
  connect(m_batchTimer, &QTimer::timeout, this, [this] { ShowQueuedBatch(); });
  m_sinceBatch.start();
}

CToolPage::~CToolPage() { ShutdownRun(); }

// Carries a run's reports into the page's outputs: what it shows through the queue, messages
// and questions on the UI thread at once, the worker waiting for them.
class CToolPage::CPageListener final : public IRunListener {
 public:
  explicit CPageListener(CToolPage& page) : m_page(page) {}

  void OnRow(const std::vector<std::string>& cells) override {
    if (m_page.m_outputs.list) m_page.QueueOutput({Kind::kRow, cells});
  }
  void OnSecondListRow(const std::vector<std::string>& cells) override {
    if (m_page.m_outputs.secondList) m_page.QueueOutput({Kind::kSecondListRow, cells});
  }
  void OnClearList() override {
    if (m_page.m_outputs.list) m_page.QueueOutput({Kind::kClearList, {}});
  }
  void OnText(const std::string& text) override {
    if (m_page.m_outputs.text) m_page.QueueOutput({Kind::kText, {text}});
  }
  void OnReadout(const std::string& name, const std::string& text, EReadoutColor color) override {
    if (m_page.m_outputs.readouts) m_page.QueueOutput({Kind::kReadout, {name, text}, color});
  }
  void OnStatus(const std::string& text) override {
    if (m_page.m_outputs.status) m_page.QueueOutput({Kind::kStatus, {text}});
  }
  void OnMessage(const std::string& text) override { m_page.ShowPageMessage(text); }
  bool OnQuestion(const std::string& text) override {
    bool yes = false;
    const QString question = QText(text);
    const QString title =
        QText(FormatString(ids::kErrorTitle, {m_page.m_strCaption.toStdString()}));
    m_page.RunOnUi([this, &yes, &question, &title] {
      yes = ShowMessageBox(&m_page, question, title, QMessageBox::Question) == QMessageBox::Yes;
    });
    return yes;
  }

 private:
  using Kind = CQueuedOutput::EKind;
  CToolPage& m_page;
};

void CToolPage::QueueOutput(CQueuedOutput output) {
  const bool row = output.kind == CQueuedOutput::EKind::kRow ||
                   output.kind == CQueuedOutput::EKind::kSecondListRow;
  std::unique_lock lock(m_waitLock);
  if (row) {
    m_uiCallDone.wait(lock, [this] { return m_queuedRows < kMaxQueuedRows || m_closing.load(); });
  }
  if (m_closing) return;
  // Text that streams in goes to the edit as one piece a batch.
  if (output.kind == CQueuedOutput::EKind::kText && !m_queued.empty() &&
      m_queued.back().kind == CQueuedOutput::EKind::kText) {
    m_queued.back().texts.front() += output.texts.front();
  } else {
    m_queued.push_back(std::move(output));
    if (row) ++m_queuedRows;
  }
  if (m_showScheduled) return;
  m_showScheduled = true;
  lock.unlock();
  PostUiCall(m_uiContext, [this] {
    // The first output after a pause shows at once; more within the interval waits for it.
    const auto wait = kBatchIntervalMs - m_sinceBatch.elapsed();
    if (!m_batchTimer->isActive()) m_batchTimer->start(static_cast<int>(std::max<qint64>(0, wait)));
  });
}

bool CToolPage::ShowQueuedOutput(size_t limit) {
  std::deque<CQueuedOutput> batch;
  bool more = false;
  {
    const std::lock_guard guard(m_waitLock);
    if (m_queued.size() <= limit) {
      batch.swap(m_queued);
      m_queuedRows = 0;
    } else {
      for (size_t i = 0; i < limit; ++i) {
        if (m_queued.front().kind == CQueuedOutput::EKind::kRow ||
            m_queued.front().kind == CQueuedOutput::EKind::kSecondListRow) {
          --m_queuedRows;
        }
        batch.push_back(std::move(m_queued.front()));
        m_queued.pop_front();
      }
    }
    more = !m_queued.empty();
    if (!more) m_showScheduled = false;
  }
  m_uiCallDone.notify_all();
  if (!batch.empty()) m_sinceBatch.restart();
  using Kind = CQueuedOutput::EKind;
  // Rows for one list that follow each other go in together.
  std::vector<std::vector<std::string>> rows;
  CResultList* rowsList = nullptr;
  auto addRows = [&] {
    if (rowsList && !rows.empty()) rowsList->AddRows(std::move(rows));
    rows.clear();
    rowsList = nullptr;
  };
  for (CQueuedOutput& output : batch) {
    if (output.kind == Kind::kRow || output.kind == Kind::kSecondListRow) {
      CResultList* list = output.kind == Kind::kRow ? m_outputs.list : m_outputs.secondList;
      if (list != rowsList) addRows();
      rowsList = list;
      rows.push_back(std::move(output.texts));
      continue;
    }
    addRows();
    switch (output.kind) {
      case Kind::kClearList:
        m_outputs.list->ClearRows();
        break;
      case Kind::kText:
        m_outputs.text->AppendResultText(output.texts.front());
        break;
      case Kind::kReadout:
        m_outputs.readouts->Show(output.texts[0], output.texts[1], output.color);
        break;
      case Kind::kStatus:
        m_outputs.status->setText(QText(output.texts.front()));
        break;
      case Kind::kRow:
      case Kind::kSecondListRow:
        break;
    }
  }
  addRows();
  return more;
}

void CToolPage::ShowQueuedBatch() {
  // A worker ahead of the window gets the next batch as soon as the window has handled what
  // waits (painting, the user's input).
  if (ShowQueuedOutput(kBatchLimit)) m_batchTimer->start(0);
}

void CToolPage::SetRunControls(const CRunButtons& buttons, const QList<QWidget*>& inputs,
                               const CPageOutputs& outputs, const std::function<void()>& onGo,
                               const std::function<void()>& onClear) {
  m_buttons = buttons;
  m_inputs = inputs;
  m_outputs = outputs;
  m_buttons.stop->setCheckable(true);
  connect(m_buttons.stop, &QPushButton::clicked, this, [this] { OnStop(); });
  connect(m_buttons.go, &QPushButton::clicked, this, onGo);
  if (m_buttons.clear) connect(m_buttons.clear, &QPushButton::clicked, this, onClear);
  for (QWidget* input : inputs) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(input);
    if (auto* combo = qobject_cast<COXHistoryCombo*>(input)) edit = combo->ComboBox()->lineEdit();
    if (edit) connect(edit, &QLineEdit::returnPressed, this, onGo);
  }
  SetBusy(false);
}

void CToolPage::SetBusy(bool busy) {
  m_buttons.go->setEnabled(!busy);
  if (m_buttons.clear) m_buttons.clear->setEnabled(!busy);
  for (QWidget* input : std::as_const(m_inputs)) input->setEnabled(!busy);
  m_buttons.stop->setEnabled(busy);
  if (!busy) m_buttons.stop->setChecked(false);
  if (busy) {
    m_buttons.busy->Start();
  } else {
    m_buttons.busy->Stop();
  }
}

void CToolPage::StartRun(std::function<CResult(IRunListener& listener)> work) {
  if (m_running || m_closing) return;
  m_stop.Reset();
  m_running = true;
  SetBusy(true);
  m_worker = std::thread([this, work = std::move(work)] {
    CResult result;
    try {
      CPageListener listener(*this);
      result = work(listener);
    } catch (const std::exception& error) {
      result = CResult::FailedWithText(
          FormatMessageText(UiText("page.runfailed"), std::vector<std::string>{error.what()}));
    } catch (...) {
      result = CResult::FailedWithText(
          FormatMessageText(UiText("page.runfailed"), std::vector<std::string>{"?"}));
    }
    if (result.IsFailed()) RunOnUi([this, &result] { ShowRunFailure(result); });
    PostUiCall(m_uiContext, [this] { EndRun(); });
  });
}

void CToolPage::BeginUiSession() {
  if (m_running || m_closing) return;
  m_stop.Reset();
  m_running = true;
  m_uiSession = true;
  SetBusy(true);
}

void CToolPage::EndUiSession() {
  if (!m_uiSession) return;
  m_uiSession = false;
  m_running = false;
  m_stop.Reset();
  SetBusy(false);
  Q_EMIT RunFinished();
}

void CToolPage::ShowRunFailure(const CResult& result) {
  const std::string text = result.Text();
  if (!text.empty()) ShowPageMessage(text);
}

void CToolPage::ClearOutputs() {
  if (m_outputs.list) m_outputs.list->ClearRows();
  if (m_outputs.secondList) m_outputs.secondList->ClearRows();
  if (m_outputs.text) m_outputs.text->ClearResult();
  if (m_outputs.readouts) m_outputs.readouts->Reset();
  if (m_outputs.status) m_outputs.status->clear();
}

CRunOutput CToolPage::RunOutput() const {
  CRunOutput output;
  if (m_outputs.list) {
    output.rows = m_outputs.list->Rows();
    output.rowsDropped = m_outputs.list->RowsDropped();
  }
  if (m_outputs.secondList) {
    output.secondListRows = m_outputs.secondList->Rows();
    output.secondListRowsDropped = m_outputs.secondList->RowsDropped();
  }
  if (m_outputs.text) output.text = m_outputs.text->ResultText();
  if (m_outputs.readouts) output.readouts = m_outputs.readouts->Shown();
  if (m_outputs.status) output.status = m_outputs.status->text().toStdString();
  return output;
}

void CToolPage::EndRun() {
  if (m_worker.joinable()) m_worker.join();
  ShowQueuedOutput(SIZE_MAX);
  m_batchTimer->stop();
  m_running = false;
  m_stop.Reset();
  SetBusy(false);
  Q_EMIT RunFinished();
}

bool CToolPage::RunOnUi(const std::function<void()>& update) {
  if (QThread::currentThread() == thread()) {
    update();
    return true;
  }
  auto call = std::make_shared<CUiCall>();
  {
    const std::lock_guard guard(m_waitLock);
    if (m_closing) return false;
  }
  PostUiCall(m_uiContext, [this, call, update] {
    ShowQueuedOutput(SIZE_MAX);
    update();
    const std::lock_guard guard(m_waitLock);
    call->finished = true;
    m_uiCallDone.notify_all();
  });
  std::unique_lock lock(m_waitLock);
  m_uiCallDone.wait(lock, [&] { return call->finished || m_closing.load(); });
  return call->finished;
}

void CToolPage::ShutdownRun() {
  {
    const std::lock_guard guard(m_waitLock);
    m_closing = true;
  }
  m_uiCallDone.notify_all();
  m_stop.Stop();
  if (m_worker.joinable()) m_worker.join();
  m_uiSession = false;  // the page closes its own session's socket when it goes
  // UI calls the worker posted but never saw run must not run after it is gone, nor its
  // output that the window has not shown.
  QCoreApplication::removePostedEvents(m_uiContext, kUiCallEvent);
  {
    const std::lock_guard guard(m_waitLock);
    m_queued.clear();
    m_queuedRows = 0;
    m_showScheduled = false;
  }
  m_batchTimer->stop();
  m_running = false;
}

void CToolPage::ShowPageMessage(const std::string& text) {
  const QString message = QText(text);
  const QString title = QText(FormatString(ids::kErrorTitle, {m_strCaption.toStdString()}));
  RunOnUi([this, &message, &title] { ShowMessageBox(this, message, title); });
}

void CToolPage::OnStop() {
  m_stop.Stop();
  m_buttons.stop->setChecked(true);
}
