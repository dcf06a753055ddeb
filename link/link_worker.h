// The link worker: one thread that owns the line and runs every exchange
// with the controller, one job at a time, in the order the jobs were
// posted. The windows post jobs and go on; nothing on their thread waits
// for the line or sleeps.
//
// A longer job (a parameter load, a record download, a set written page by
// page) calls BetweenBlocks where the exchange pauses between two of its
// blocks. A live read that is waiting then runs there, after that pause,
// and the pause is taken again before the job's next block; a live read
// never comes between a request and its reply or its repeats, since those
// lie inside one block.
//
// Ending: Stop() takes no further jobs and drops those not begun. A job
// that reads ends at its next BetweenBlocks; a job that writes to the
// controller runs to its end, so no controller is left half-written.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rq30 {

class LinkWorker {
 public:
  using Job = std::function<void()>;
  using PauseFn = std::function<void(int milliseconds)>;

  enum class Kind {
    kRead,   // may end early when the program ends
    kWrite,  // always finishes once it has begun
  };

  enum class Mode {
    kThread,  // a thread of its own runs the jobs
    kManual,  // jobs wait until RunNext() (tests step the queue)
    kInline,  // a job runs at once on the thread that posts it
  };

  explicit LinkWorker(Mode mode = Mode::kThread);
  // Stops, lets a running job end as Stop() says, and joins the thread.
  ~LinkWorker();
  LinkWorker(const LinkWorker&) = delete;
  LinkWorker& operator=(const LinkWorker&) = delete;

  Mode GetMode() const { return mode_; }

  // Queues a job behind the others; false once stopped.
  bool Post(Job job, Kind kind = Kind::kRead);

  // Queues the live read, unless the last one has not finished yet (still
  // queued, or running): a live read is never queued twice. False then, and
  // once stopped.
  bool PostLive(Job job);
  // A live read has been posted and has not finished.
  bool LiveWaiting() const;

  // For a job on the worker, between two of its blocks: takes the pause;
  // when a live read waits, runs it and takes the pause again. In a read
  // job after Stop() it throws Stopped, which ends the job there.
  void BetweenBlocks(int milliseconds, const PauseFn& pause);
  struct Stopped {};
  // The same where the exchange has already taken the pause before the gap
  // itself: a waiting live read runs, then the pause is taken again.
  void ServeLive(int milliseconds, const PauseFn& pause);

  // No further jobs; the queued ones are dropped. Returns true when a
  // writing job is still running and will be finished first.
  bool Stop();
  bool Stopping() const;
  // A writing job runs now.
  bool Writing() const;

  // For exchanges that another thread still makes itself: waits until the
  // job running now has ended, and keeps the worker from the line until the
  // hold is released. Jobs posted meanwhile wait behind it. Nothing to wait
  // for in the inline and manual modes, where jobs run on the caller. A
  // hold taken again on the thread that holds the line nests in the first.
  class Hold {
   public:
    explicit Hold(LinkWorker& worker);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    struct Gates;
    LinkWorker& worker_;
    std::shared_ptr<Gates> gates_;
    bool nested_ = false;
  };

  // Manual mode: runs the next job on this thread; false when none waits.
  bool RunNext();
  // Waits until no job is queued or running, at most `deadline`; true when
  // idle.
  bool WaitIdle(std::chrono::milliseconds deadline);
  // Jobs queued and not begun, the live read included.
  int Queued() const;

 private:
  struct Entry {
    Job job;
    Kind kind;
    bool live;
  };

  void Loop();
  void Run(Entry entry);
  void RunLiveIfDue(std::unique_lock<std::mutex>& lock);

  const Mode mode_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> queue_;
  bool stopping_ = false;
  bool running_ = false;
  bool liveWaiting_ = false;  // posted, not finished
  bool liveQueued_ = false;   // posted, not begun
  Kind runningKind_ = Kind::kRead;
  std::thread::id holder_;  // the thread that holds the line, while it does
  int holdDepth_ = 0;
  std::thread thread_;
};

}  // namespace rq30
