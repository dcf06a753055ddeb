// Jobs of the windows on the link worker, with their results handed back to
// the window's thread as queued calls. The result crosses the threads under
// a std::mutex of its own, so the values a job read off the line are seen
// whole by the window. A result for a window that is gone is dropped.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "link_worker.h"

namespace rq30 {

namespace detail {
template <typename R>
struct Handoff {
  std::mutex mutex;
  std::optional<R> value;
};
}  // namespace detail

// Runs `job` on the worker, then `done(result)` on `context`'s thread: at
// once when the job ran there (an inline worker, or a test stepping the
// queue), otherwise from that thread's event loop. `live` posts the live
// read, which is never queued twice: false then, and nothing runs.
template <typename R>
bool PostJob(LinkWorker& worker, QObject* context, std::function<R()> job,
             std::function<void(const R&)> done, LinkWorker::Kind kind = LinkWorker::Kind::kRead,
             bool live = false) {
  QThread* const home = context->thread();
  QPointer<QObject> alive(context);
  auto run = [home, alive, job = std::move(job), done = std::move(done)]() {
    auto handoff = std::make_shared<detail::Handoff<R>>();
    R result = job();
    {
      std::lock_guard<std::mutex> lock(handoff->mutex);
      handoff->value = std::move(result);
    }
    auto deliver = [handoff, alive, done] {
      if (!alive) return;
      std::optional<R> value;
      {
        std::lock_guard<std::mutex> lock(handoff->mutex);
        value = std::move(handoff->value);
      }
      done(*value);
    };
    if (QThread::currentThread() == home) {
      deliver();
    } else {
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(deliver),
                                Qt::QueuedConnection);
    }
  };
  return live ? worker.PostLive(std::move(run)) : worker.Post(std::move(run), kind);
}

}  // namespace rq30
