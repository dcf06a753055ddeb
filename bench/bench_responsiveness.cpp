// How long the main window's thread stalls while the line works. The real
// windows run as the program runs them (the link worker on its thread, the
// windows' remaining exchanges holding the line per transaction) against
// the simulator on a pty at 9600 Bd wire time, offscreen. A probe thread
// posts a trivial call to the window thread every 20 ms, as the desktop's
// events come; a stall is how long such a call waited to be handled.
//
// Rows: healthy line with automatic reading, one lost reply, a silent line
// (60 s, or RQ30_BENCH_SILENT_S), a parameter load, a record download and an
// address scan, each with automatic reading on. For each row the longest
// and the 99th-percentile stall.
#include <stdlib.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link_worker.h"
#include "program_windows.h"
#include "scripted_dialogs.h"
#include "sim_line.h"
#include "window_thread_hold.h"

namespace {

using Clock = std::chrono::steady_clock;

class Probe {
 public:
  Probe() : thread_([this] { Run(); }) {}
  ~Probe() {
    stop_ = true;
    thread_.join();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(m_);
    stalls_.clear();
  }
  std::vector<double> Stalls() {
    std::lock_guard<std::mutex> lock(m_);
    return stalls_;
  }

 private:
  void Run() {
    while (!stop_) {
      const auto posted = Clock::now();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, posted] {
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
            std::lock_guard<std::mutex> lock(m_);
            stalls_.push_back(ms);
          },
          Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<double> stalls_;
  std::thread thread_;
};

void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void Report(const char* row, const std::vector<double>& stalls) {
  if (stalls.empty()) {
    std::printf("%s_samples: 0 count\n", row);
    return;
  }
  std::vector<double> s = stalls;
  std::sort(s.begin(), s.end());
  const double p99 = s[std::min(s.size() - 1, s.size() * 99 / 100)];
  std::printf("%s_longest_stall: %.1f ms\n", row, s.back());
  std::printf("%s_p99_stall: %.1f ms\n", row, p99);
  std::fflush(stdout);
}

// Closes each modal window of `className` as soon as it is up.
class Closer {
 public:
  explicit Closer(const char* className) : name_(className) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->inherits(name_)) return;
      ++closed_;
      if (auto* d = qobject_cast<QDialog*>(modal)) d->done(QDialog::Rejected);
    });
    timer_.start(20);
  }
  int closed() const { return closed_; }

 private:
  const char* name_;
  QTimer timer_;
  int closed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
  const char* silentEnv = getenv("RQ30_BENCH_SILENT_S");
  const int silentS = silentEnv ? atoi(silentEnv) : 60;

  rq30::testing::SimLineOptions options;
  options.addresses = {9};
  options.openPort = false;
  options.realTime = true;
  rq30::testing::SimLine line(options);
  line.link.SetPause([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
  line.WithModel([](rq30::sim::ControllerModel& m) { return m.Injected().baud = 9600; });
  {
    const QString dir = QString::fromStdString(line.home.Dir()) + "/QelFW_K47";
    QDir().mkpath(dir);
    QFile f(dir + "/settings.ini");
    f.open(QIODevice::WriteOnly);
    f.write("[ADRESA]\r\nDA=9\r\nSA=0\r\n[PORT]\r\nCOM=1\r\nBAUDRATE=9600\r\n");
  }
  rq30::ScriptedDialogs dialogs;
  ProgramWindows windows(line.image, line.link);
  rq30::LinkWorker worker;
  rq30::WindowThreadHold windowExchanges(worker, line.link);
  windows.SetWorker(&worker);
  windows.main.show();
  windows.main.findChild<QCheckBox*>("check_auto")->setChecked(true);
  RunFor(1500);

  Probe probe;
  RunFor(200);

  probe.Reset();
  RunFor(10000);
  Report("healthy", probe.Stalls());

  probe.Reset();
  line.WithModel([](rq30::sim::ControllerModel& m) { return m.Injected().dropReplies = 1; });
  RunFor(5000);
  Report("one_lost_reply", probe.Stalls());

  {
    probe.Reset();
    Closer editor("Tmenu_mod");
    windows.main.findChild<QAction*>("mn_parametry")->trigger();
    Report("parameter_load", probe.Stalls());
  }
  {
    probe.Reset();
    bool started = false;
    QTimer::singleShot(200, [&] {
      windows.records.findChild<QAbstractButton*>("tl_cteni")->click();
      started = true;
    });
    // The download has ended when its button is enabled again.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* read = windows.records.findChild<QAbstractButton*>("tl_cteni");
      if (started && read && read->isEnabled() && windows.records.isVisible()) {
        windows.records.done(QDialog::Rejected);
      }
    });
    poll.start(100);
    windows.main.findChild<QAction*>("mn_zaznam")->trigger();
    Report("record_download", probe.Stalls());
  }
  {
    probe.Reset();
    bool started = false;
    QTimer::singleShot(200, [&] {
      windows.port.findChild<QAbstractButton*>("tl_najit")->click();
      started = true;
    });
    // The scan has ended when its stop button is disabled again.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* stop = windows.port.findChild<QAbstractButton*>("tl_prerusit");
      if (started && stop && !stop->isEnabled() && windows.port.isVisible()) {
        windows.port.done(QDialog::Rejected);
      }
    });
    poll.start(100);
    windows.main.findChild<QAction*>("mn_port")->trigger();
    Report("address_scan", probe.Stalls());
  }

  probe.Reset();
  line.server.Stop();
  RunFor(silentS * 1000);
  Report("silent", probe.Stalls());

  windows.main.close();
  return 0;
}
