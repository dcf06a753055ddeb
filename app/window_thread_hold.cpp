#include "window_thread_hold.h"

#include <QThread>
#include <chrono>

namespace rq30 {

WindowThreadHold::WindowThreadHold(LinkWorker& worker, Link& link) : worker_(worker), link_(link) {
  link_.SetOnEnter([this] { Enter(); });
}

WindowThreadHold::~WindowThreadHold() {
  link_.SetOnEnter({});
}

void WindowThreadHold::Enter() {
  if (QThread::currentThread() != thread() || hold_) return;
  hold_ = std::make_unique<LinkWorker::Hold>(worker_);
  // Released when the window's thread is back in an event loop: the
  // transaction, which does not let the loop run, is over.
  QMetaObject::invokeMethod(
      this, [this] { hold_.reset(); }, Qt::QueuedConnection);
}

}  // namespace rq30
