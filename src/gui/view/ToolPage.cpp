#include "ToolPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include "BusyIndicator.h"
#include "MessageBox.h"
#include "core/StringTable.h"
#include "settings/OXHistoryCombo.h"

namespace {
constexpr unsigned kErrorTitle = 136;  // "Morvane - %1!s!"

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
}  // namespace

CToolPage::CToolPage(unsigned templateId, QWidget* parent)
    : QWidget(parent),
      m_strCaption(QText(LoadString(templateId))),
      m_templateId(templateId),
      m_uiContext(new CUiCallReceiver(this)) {}

CToolPage::~CToolPage() { ShutdownRun(); }

void CToolPage::SetRunControls(const CRunButtons& buttons, const QList<QWidget*>& inputs,
                               const std::function<void()>& onGo,
                               const std::function<void()>& onClear) {
  m_buttons = buttons;
  m_inputs = inputs;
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

void CToolPage::StartRun(std::function<void()> work) {
  if (m_running || m_closing) return;
  m_stop.Reset();
  m_running = true;
  SetBusy(true);
  m_worker = std::thread([this, work = std::move(work)] {
    try {
      work();
    } catch (...) {  // the run ends like any failed run; the page must become idle again
    }
    PostUiCall(m_uiContext, [this] { EndRun(); });
  });
}

void CToolPage::EndRun() {
  if (m_worker.joinable()) m_worker.join();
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
  // UI calls the worker posted but never saw run must not run after it is gone.
  QCoreApplication::removePostedEvents(m_uiContext, kUiCallEvent);
  m_running = false;
}

void CToolPage::ShowPageMessage(const std::string& text) {
  const QString message = QText(text);
  const QString title = QText(FormatString(kErrorTitle, {m_strCaption.toStdString()}));
  RunOnUi([this, &message, &title] { ShowMessageBox(this, message, title); });
}

void CToolPage::OnStop() {
  m_stop.Stop();
  m_buttons.stop->setChecked(true);
}
