/*
 * Runs link jobs one at a time: on its own thread in kThread mode, at once on the posting thread
 * in kInline mode, or when a caller calls RunNext. One mutex guards a deque of entries and the
 * running, live and stopping flags. At most one live read is outstanding at a time. A long job
 * lets that live read in between its blocks through BetweenBlocks. Stop drops the queue and makes
 * a running read job end at its next BetweenBlocks. Hold parks a write-kind job on the worker
 * until the Hold is destroyed.
 */
#include "link_worker.h"

#include <utility>

namespace rq30 {

LinkWorker::LinkWorker(Mode mode) : mode_(mode) {
  if (mode_ == Mode::kThread) thread_ = std::thread([this] { Loop(); });
}

// Stop must come first: it wakes Loop, which returns once the queue is empty.
LinkWorker::~LinkWorker() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

bool LinkWorker::Post(Job job, Kind kind) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) return false;
  if (mode_ == Mode::kInline) {
    // The job runs unlocked, so it may call back into the worker without deadlocking on the
    // non-recursive mutex.
    lock.unlock();
    Run(Entry{std::move(job), kind, false});
    return true;
  }
  queue_.push_back(Entry{std::move(job), kind, false});
  changed_.notify_all();
  return true;
}

bool LinkWorker::PostLive(Job job) {
  std::unique_lock<std::mutex> lock(mutex_);
  // liveWaiting_ stays set from the post until the live job finishes, so a second live read is
  // refused meanwhile; liveQueued_ is set only while the entry sits in the queue.
  if (stopping_ || liveWaiting_) return false;
  liveWaiting_ = true;
  if (mode_ == Mode::kInline) {
    lock.unlock();
    Run(Entry{std::move(job), Kind::kRead, true});
    return true;
  }
  liveQueued_ = true;
  queue_.push_back(Entry{std::move(job), Kind::kRead, true});
  changed_.notify_all();
  return true;
}

bool LinkWorker::LiveWaiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return liveWaiting_;
}

void LinkWorker::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Run(std::move(entry));
    lock.lock();
  }
}

bool LinkWorker::RunNext() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (queue_.empty()) return false;
  Entry entry = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  Run(std::move(entry));
  return true;
}

void LinkWorker::Run(Entry entry) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    runningKind_ = entry.kind;
    // The live entry ran from the queue itself, so ServeLive must no longer look for it.
    if (entry.live) liveQueued_ = false;
  }
  try {
    entry.job();
  } catch (const Stopped&) {
    // A reading job ends here, after its last exchange on the wire.
  } catch (...) {
    // A job reports its own failures; one that throws must not take the
    // worker, and every job after it, with it.
  }
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  // The notify wakes WaitIdle and any other waiters on changed_.
  if (entry.live) liveWaiting_ = false;
  changed_.notify_all();
}

void LinkWorker::BetweenBlocks(int milliseconds, const PauseFn& pause) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a read job is cut short; Run catches Stopped. A write job carries on to its end.
    if (stopping_ && runningKind_ == Kind::kRead) throw Stopped{};
  }
  pause(milliseconds);
  ServeLive(milliseconds, pause);
}

void LinkWorker::ServeLive(int milliseconds, const PauseFn& pause) {
  Entry live;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ && runningKind_ == Kind::kRead) throw Stopped{};
    if (!liveQueued_) return;
    // The live entry is taken out of the queue and run inside the current job. The pause after it
    // keeps the gap before the job's next block.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (!it->live) continue;
      live = std::move(*it);
      queue_.erase(it);
      break;
    }
    liveQueued_ = false;
  }
  // The live read runs inside the longer job: the job's kind stays.
  try {
    live.job();
  } catch (...) {
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    liveWaiting_ = false;
    changed_.notify_all();
  }
  pause(milliseconds);
}

bool LinkWorker::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  for (const Entry& e : queue_) {
    if (e.live) liveWaiting_ = false;
  }
  queue_.clear();
  liveQueued_ = false;
  changed_.notify_all();
  // Tells the caller that a write is still on the wire and will not be cut short.
  return running_ && runningKind_ == Kind::kWrite;
}

bool LinkWorker::Stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

bool LinkWorker::Writing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ && runningKind_ == Kind::kWrite;
}

// In kManual mode queued jobs do not count, since nothing runs them without RunNext. Returns false
// when the deadline passes first.
bool LinkWorker::WaitIdle(std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(
      lock, deadline, [this] { return !running_ && (queue_.empty() || mode_ == Mode::kManual); });
}

int LinkWorker::Queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(queue_.size());
}

struct LinkWorker::Hold::Gates {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool released = false;
};

LinkWorker::Hold::Hold(LinkWorker& worker) : worker_(worker) {
  // Only kThread mode has a separate thread that could take the line at the same time.
  if (worker.GetMode() != Mode::kThread) return;
  {
    std::lock_guard<std::mutex> lock(worker.mutex_);
    // A nested Hold on the holding thread only counts depth; otherwise the posted job would wait
    // behind the parked one forever.
    if (worker.holdDepth_ > 0 && worker.holder_ == std::this_thread::get_id()) {
      ++worker.holdDepth_;
      nested_ = true;
      return;
    }
  }
  auto gates = std::make_shared<Gates>();
  const bool posted = worker.Post(
      [gates] {
        std::unique_lock<std::mutex> lock(gates->mutex);
        gates->held = true;
        gates->changed.notify_all();
        gates->changed.wait(lock, [&] { return gates->released; });
      },
      Kind::kWrite);
  if (!posted) {
    // Stopped: once the worker is idle the line is free for good.
    worker.WaitIdle(std::chrono::hours(1));
    return;
  }
  {
    std::unique_lock<std::mutex> lock(gates->mutex);
    // Once the parked job runs, every earlier job has finished, and no later job starts until it
    // is released.
    gates->changed.wait(lock, [&] { return gates->held; });
  }
  gates_ = std::move(gates);
  std::lock_guard<std::mutex> lock(worker.mutex_);
  worker.holder_ = std::this_thread::get_id();
  worker.holdDepth_ = 1;
}

LinkWorker::Hold::~Hold() {
  if (nested_) {
    std::lock_guard<std::mutex> lock(worker_.mutex_);
    --worker_.holdDepth_;
    return;
  }
  if (!gates_) return;
  {
    std::lock_guard<std::mutex> lock(worker_.mutex_);
    // The outer Hold resets the depth and then releases the parked job.
    worker_.holdDepth_ = 0;
  }
  std::lock_guard<std::mutex> lock(gates_->mutex);
  gates_->released = true;
  gates_->changed.notify_all();
}

}  // namespace rq30
