#include "InterruptStops.h"

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "core/Wait.h"

CInterruptStops::CInterruptStops(CStopSignal& stop) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &m_previousMask);
  m_fd = signalfd(-1, &interrupt, SFD_CLOEXEC | SFD_NONBLOCK);
  if (m_fd < 0) {  // Ctrl-C then ends the process as usual rather than being lost
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    return;
  }
  m_watcher = std::thread([this, &stop] {
    for (;;) {
      const CWaitOutcome wait = WaitForEvents(m_fd, POLLIN, CDeadline::Never(), &m_done);
      if (wait.result != EWaitResult::kReady) break;
      signalfd_siginfo info;
      while (read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) stop.Stop();
    }
  });
}

CInterruptStops::~CInterruptStops() {
  if (m_fd < 0) return;
  m_done.Stop();
  m_watcher.join();
  close(m_fd);
  pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}
