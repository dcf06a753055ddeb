// The link worker: jobs in the order posted on a thread of their own, the
// live read never queued twice and served only between two blocks of a
// longer job, and the end of the program during reads and during writes.
// Threads meet through gates, never through sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link_worker.h"

namespace rq30 {
namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 10s;

// What the jobs did, in order, from any thread.
class Trace {
 public:
  void Add(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_);
    items_.push_back(what);
  }
  std::vector<std::string> Items() const {
    std::lock_guard<std::mutex> lock(m_);
    return items_;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> items_;
};

// A one-way signal between threads.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, kDeadline, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// A longer job of three blocks with the pause between them recorded.
LinkWorker::Job Blocks(LinkWorker& worker, Trace& trace, const std::string& name, int pauseMs) {
  return [&worker, &trace, name, pauseMs] {
    const auto pause = [&trace](int ms) { trace.Add("pause " + std::to_string(ms)); };
    trace.Add(name + " 1");
    worker.BetweenBlocks(pauseMs, pause);
    trace.Add(name + " 2");
    worker.BetweenBlocks(pauseMs, pause);
    trace.Add(name + " 3");
  };
}

TEST(LinkWorker, RunsJobsInOrderOnItsOwnThread) {
  Trace trace;
  const std::thread::id caller = std::this_thread::get_id();
  bool onCaller = false;
  {
    LinkWorker worker;
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(worker.Post([&, i] {
        if (std::this_thread::get_id() == caller) onCaller = true;
        trace.Add(std::to_string(i));
      }));
    }
    ASSERT_TRUE(worker.WaitIdle(kDeadline));
  }
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(trace.Items(), expected);
  EXPECT_FALSE(onCaller);
}

TEST(LinkWorker, LiveReadRunsOnlyBetweenBlocksAfterThePauseAndBeforeItAgain) {
  Trace trace;
  LinkWorker worker(LinkWorker::Mode::kManual);
  worker.Post(Blocks(worker, trace, "load", 100));
  worker.PostLive([&] { trace.Add("live"); });
  worker.Post(Blocks(worker, trace, "records", 270));
  ASSERT_TRUE(worker.RunNext());
  // The live read waited for the load's first gap and was served there
  // once; the second gap keeps its single pause.
  EXPECT_EQ(trace.Items(), (std::vector<std::string>{"load 1", "pause 100", "live", "pause 100",
                                                     "load 2", "pause 100", "load 3"}));
  EXPECT_FALSE(worker.LiveWaiting());
  ASSERT_TRUE(worker.RunNext());  // the live read is not run a second time
  EXPECT_EQ(trace.Items().back(), "records 3");
  EXPECT_EQ(trace.Items().size(), 7u + 5u);
  EXPECT_FALSE(worker.RunNext());
}

TEST(LinkWorker, LiveReadIsNotQueuedTwice) {
  {
    LinkWorker worker(LinkWorker::Mode::kManual);
    int runs = 0;
    EXPECT_TRUE(worker.PostLive([&] { ++runs; }));
    EXPECT_FALSE(worker.PostLive([&] { ++runs; }));
    EXPECT_EQ(worker.Queued(), 1);
    while (worker.RunNext()) {
    }
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(worker.PostLive([&] { ++runs; }));  // answered: the next may come
  }
  {
    // Nor while it runs and waits for its answer (a silent line).
    LinkWorker worker;
    Gate started, answer;
    ASSERT_TRUE(worker.PostLive([&] {
      started.Open();
      answer.Wait();
    }));
    ASSERT_TRUE(started.Wait());
    EXPECT_TRUE(worker.LiveWaiting());
    EXPECT_FALSE(worker.PostLive([] {}));
    answer.Open();
    ASSERT_TRUE(worker.WaitIdle(kDeadline));
    EXPECT_FALSE(worker.LiveWaiting());
    EXPECT_TRUE(worker.PostLive([] {}));
  }
}

// The program ends while a job runs: a read ends after the exchange on the
// wire, a write runs to its end; nothing queued behind them starts.
TEST(LinkWorker, StopEndsReadsAtTheNextGapAndLetsWritesFinish) {
  const struct {
    LinkWorker::Kind kind;
    bool finishes;
  } cases[] = {{LinkWorker::Kind::kRead, false}, {LinkWorker::Kind::kWrite, true}};
  for (const auto& c : cases) {
    Trace trace;
    Gate inFirstBlock, stopped;
    LinkWorker worker;
    worker.Post(
        [&] {
          trace.Add("block 1");
          inFirstBlock.Open();
          stopped.Wait();
          worker.BetweenBlocks(100, [&](int) { trace.Add("pause"); });
          trace.Add("block 2");
        },
        c.kind);
    worker.Post([&] { trace.Add("queued"); });
    worker.PostLive([&] { trace.Add("live"); });
    ASSERT_TRUE(inFirstBlock.Wait());
    EXPECT_EQ(worker.Stop(), c.finishes);
    EXPECT_FALSE(worker.Post([&] { trace.Add("after stop"); }));
    EXPECT_FALSE(worker.PostLive([&] { trace.Add("after stop"); }));
    stopped.Open();
    ASSERT_TRUE(worker.WaitIdle(kDeadline));
    const std::vector<std::string> expected =
        c.finishes ? std::vector<std::string>{"block 1", "pause", "block 2"}
                   : std::vector<std::string>{"block 1"};
    EXPECT_EQ(trace.Items(), expected);
  }
}

TEST(LinkWorker, InlineRunsAtOnceOnTheCaller) {
  LinkWorker worker(LinkWorker::Mode::kInline);
  std::vector<int> done;
  worker.Post([&] { done.push_back(1); });
  worker.PostLive([&] { done.push_back(2); });
  EXPECT_EQ(done, (std::vector<int>{1, 2}));
  EXPECT_FALSE(worker.LiveWaiting());
}

}  // namespace
}  // namespace rq30

namespace rq30 {
namespace {

// A window whose exchanges have not moved to the worker holds it: the hold
// begins once the running job has ended, and jobs posted meanwhile wait.
TEST(LinkWorker, HoldWaitsForTheRunningJobAndKeepsTheLineUntilReleased) {
  Trace trace;
  Gate jobRuns, jobMayEnd;
  LinkWorker worker;
  worker.Post([&] {
    jobRuns.Open();
    jobMayEnd.Wait();
    trace.Add("job");
  });
  ASSERT_TRUE(jobRuns.Wait());
  Gate held;
  std::thread holder([&] {
    LinkWorker::Hold hold(worker);
    trace.Add("held");
    held.Open();
    jobMayEnd.Wait();  // already open: the test releases by ending the scope
    worker.Post([&] { trace.Add("after hold"); });
    EXPECT_FALSE(worker.WaitIdle(std::chrono::milliseconds(0)));
    trace.Add("released");
  });
  jobMayEnd.Open();
  ASSERT_TRUE(held.Wait());
  holder.join();
  ASSERT_TRUE(worker.WaitIdle(kDeadline));
  EXPECT_EQ(trace.Items(), (std::vector<std::string>{"job", "held", "released", "after hold"}));
}

}  // namespace
}  // namespace rq30
