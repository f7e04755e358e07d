#include "ToolPage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPushButton>
#include <QThread>

#include "BusyIndicator.h"
#include "MessageBox.h"
#include "core/StringTable.h"

namespace {
constexpr unsigned kErrorTitle = 136;  // "Morvane - %1!s!"

// One UI call of a worker: the worker waits until the UI thread marks it finished.
struct CUiCall {
  bool finished = false;
};
}  // namespace

CToolPage::CToolPage(unsigned templateId, QWidget* parent)
    : QWidget(parent),
      m_strCaption(QText(LoadString(templateId))),
      m_templateId(templateId),
      m_uiContext(new QObject(this)) {}

CToolPage::~CToolPage() { ShutdownRun(); }

void CToolPage::SetRunControls(const CRunControls& controls) {
  m_controls = controls;
  if (m_controls.stop) {
    m_controls.stop->setCheckable(true);
    connect(m_controls.stop, &QPushButton::clicked, this, [this] { OnStop(); });
  }
  SetBusy(false);
}

void CToolPage::SetBusy(bool busy) {
  if (m_controls.go) m_controls.go->setEnabled(!busy);
  if (m_controls.clear) m_controls.clear->setEnabled(!busy);
  for (QWidget* input : std::as_const(m_controls.inputs)) input->setEnabled(!busy);
  if (m_controls.stop) {
    m_controls.stop->setEnabled(busy);
    if (!busy) m_controls.stop->setChecked(false);
  }
  if (m_controls.busy) {
    if (busy) {
      m_controls.busy->Start();
    } else {
      m_controls.busy->Stop();
    }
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
    QMetaObject::invokeMethod(
        m_uiContext, [this] { EndRun(); }, Qt::QueuedConnection);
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
  QMetaObject::invokeMethod(
      m_uiContext,
      [this, call, update] {
        update();
        const std::lock_guard guard(m_waitLock);
        call->finished = true;
        m_uiCallDone.notify_all();
      },
      Qt::QueuedConnection);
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
  QCoreApplication::removePostedEvents(m_uiContext, QEvent::MetaCall);
  m_running = false;
}

void CToolPage::ShowPageMessage(const std::string& text) {
  const QString message = QText(text);
  const QString title = QText(FormatString(kErrorTitle, {m_strCaption.toStdString()}));
  RunOnUi([this, &message, &title] { ShowMessageBox(this, message, title); });
}

void CToolPage::OnStop() {
  m_stop.Stop();
  if (m_controls.stop) m_controls.stop->setChecked(true);
}
