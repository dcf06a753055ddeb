// The windows on the link worker: a parameter load with the live cycle
// reading and logging through it, and a silent line under a window that
// goes on answering and ends when asked. The first steps the worker's queue
// by hand; the second runs it on its thread and waits with deadlines.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "find_control.h"
#include "link_worker.h"
#include "load_sequence.h"
#include "program_windows.h"
#include "scripted_dialogs.h"
#include "sim_line.h"
#include "unit_hl.h"

using rq30::testing::Find;
using rq30::testing::SimLine;
using rq30::testing::SimLineOptions;

namespace {

constexpr int kDevice = 9;  // the controller's address, set in the stored settings
constexpr int kLiveTable = 11;

// The controller at `kDevice`, the port dialog opening it from the settings.
SimLineOptions Options() {
  SimLineOptions o;
  o.addresses = {kDevice};
  o.openPort = false;
  return o;
}

void StoreDeviceAddress(SimLine& line) {
  const QString dir = QString::fromStdString(line.home.Dir()) + "/QelFW_K47";
  QDir().mkpath(dir);
  QFile f(dir + "/settings.ini");
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(QString("[ADRESA]\r\nDA=%1\r\nSA=0\r\n[PORT]\r\nCOM=1\r\n").arg(kDevice).toLatin1());
}

bool IsLiveRead(const rq30::sim::Request& r) {
  return r.table == kLiveTable;
}

// The wall-clock time of each record in the log ("9:05:08"), in order.
QStringList RecordTimes(const rq30::MeasurementLog& log) {
  QStringList times;
  const QStringList lines =
      QString::fromLatin1(log.Contents().c_str()).split("\r\n", Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    const QStringList fields = line.split(';');
    if (fields.size() == 6) times << fields[4].trimmed();
  }
  return times;
}

// A pause on the way, and how many telegrams the controller had seen then.
struct Gap {
  int ms;
  size_t requestsBefore;
};

// The telegram at `at` sits in a gap: a pause just before it and the same
// pause again just after it.
bool InGap(const std::vector<Gap>& gaps, size_t at) {
  for (size_t g = 0; g + 1 < gaps.size(); ++g) {
    if (gaps[g].requestsBefore == at && gaps[g + 1].requestsBefore == at + 1 &&
        gaps[g + 1].ms == gaps[g].ms) {
      return true;
    }
  }
  return false;
}

}  // namespace

class LinkWorkerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

  // A load while automatic reading and the log file are on. Every gap of the
  // load takes half a second of wall clock, so the live cycle falls due many
  // times during it. The wire keeps the load's own telegrams in their order;
  // a live read comes only in a gap, after the gap's pause and followed by
  // it again; the log has a record for every second.
  void loadWithLiveCycleOnTheWorker() {
    SimLine line(Options());
    StoreDeviceAddress(line);
    rq30::ScriptedDialogs dialogs;

    // The load alone, as reference: its telegrams in order.
    line.link.SetDeviceAddress(kDevice);
    line.port.OpenPort(1);
    line.ClearRequests();
    rq30::paramset::LoadHooks quiet;
    quiet.pause = [](int) {};
    QCOMPARE(rq30::paramset::LoadParameterSet(line.link, quiet), 3);
    const std::vector<rq30::sim::Request> loadAlone = line.Requests();
    line.port.ClosePort();

    ProgramWindows windows{line.image, line.link};
    rq30::LinkWorker worker(rq30::LinkWorker::Mode::kManual);
    windows.SetWorker(&worker);
    QDateTime now(QDate(2026, 12, 6), QTime(9, 5, 7, 0));
    windows.main.SetClock([&] { return now; });
    Find<QCheckBox>(windows.main, "check_auto")->setChecked(true);
    Find<QCheckBox>(windows.main, "check_zapis")->setChecked(true);

    std::vector<Gap> gaps;
    QStringList secondsTicked;
    windows.loader.SetPause([&](int ms) {
      gaps.push_back({ms, line.Requests().size()});
      now = now.addMSecs(500);
      const QString second = now.time().toString("H:mm:ss");
      if (secondsTicked.isEmpty() || secondsTicked.last() != second) secondsTicked << second;
      windows.main.Timer1Timer();
    });
    line.ClearRequests();
    windows.loader.Timer1Timer();  // posts the load
    while (worker.RunNext()) {
    }
    QCOMPARE(windows.loader.FirmwareVariant(), 3);
    QCOMPARE(windows.loader.result(), int(QDialog::Accepted));

    const std::vector<rq30::sim::Request> wire = line.Requests();
    std::vector<rq30::sim::Request> loadPart;
    std::vector<size_t> liveAt;
    for (size_t i = 0; i < wire.size(); ++i) {
      QCOMPARE(int(wire[i].address), kDevice);
      if (IsLiveRead(wire[i])) {
        liveAt.push_back(i);
      } else {
        loadPart.push_back(wire[i]);
      }
    }
    QCOMPARE(loadPart.size(), loadAlone.size());
    for (size_t i = 0; i < loadAlone.size(); ++i) {
      QCOMPARE(loadPart[i].table, loadAlone[i].table);
      QCOMPARE(loadPart[i].function, loadAlone[i].function);
      QCOMPARE(loadPart[i].command, loadAlone[i].command);
    }
    QVERIFY2(liveAt.size() >= 3, "the live cycle read during the load");
    // Each live read inside the load sits in a gap: a pause just before it
    // and the same pause just after it. One still waiting when the load
    // ended runs after it.
    for (size_t at : liveAt) {
      if (at == wire.size() - 1) continue;
      const bool inGap = InGap(gaps, at);
      QVERIFY2(inGap, qPrintable(QString("live read at telegram %1 not in a gap").arg(at)));
    }
    // A record for every second the load took, in order, none twice.
    QCOMPARE(RecordTimes(windows.main.Log()), secondsTicked);
  }

  // A record download with automatic reading on: a second passes with each
  // block. The live reads come only in the download's gaps, after the pause
  // there and followed by it again; the log keeps its grid.
  void recordDownloadServesLiveReadsInItsGaps() {
    SimLine line(Options());
    StoreDeviceAddress(line);
    rq30::ScriptedDialogs dialogs;
    ProgramWindows windows{line.image, line.link};
    rq30::LinkWorker worker(rq30::LinkWorker::Mode::kManual);
    windows.SetWorker(&worker);
    QDateTime now(QDate(2026, 12, 6), QTime(9, 5, 7, 0));
    windows.main.SetClock([&] { return now; });
    Find<QCheckBox>(windows.main, "check_auto")->setChecked(true);

    std::vector<Gap> gaps;
    QStringList secondsTicked;
    auto pause = [&](int ms) {
      gaps.push_back({ms, line.Requests().size()});
      if (ms < 300) return;
      now = now.addSecs(1);
      secondsTicked << now.time().toString("H:mm:ss");
      windows.main.Timer1Timer();
    };
    line.link.SetPause(pause);
    windows.records.SetPause(pause);
    line.ClearRequests();
    Find<QPushButton>(windows.records, "tl_cteni")->click();
    QVERIFY(!Find<QPushButton>(windows.records, "tl_cteni")->isEnabled());
    while (worker.RunNext()) {
    }
    QVERIFY(Find<QPushButton>(windows.records, "tl_cteni")->isEnabled());

    const std::vector<rq30::sim::Request> wire = line.Requests();
    size_t own = 0, live = 0;
    for (size_t i = 0; i < wire.size(); ++i) {
      if (!IsLiveRead(wire[i])) {
        ++own;
        continue;
      }
      ++live;
      if (i + 1 < wire.size()) QVERIFY2(InGap(gaps, i), qPrintable(QString::number(i)));
    }
    QCOMPARE(own, size_t(19));  // address table, ring index, 16 blocks, ring index
    QVERIFY(live >= 10);
    QCOMPARE(RecordTimes(windows.main.Log()), secondsTicked);
  }

  // The line goes silent while the window reads automatically. With reads
  // hanging on the wire, the window's own loop goes on: the menu opens, the
  // window moves, and "Konec" ends the program once the read on the wire
  // has ended, without another telegram.
  void silentLineCostsTheWindowNothing() {
    SimLine line(Options());
    StoreDeviceAddress(line);
    rq30::ScriptedDialogs dialogs;
    ProgramWindows windows{line.image, line.link};
    rq30::LinkWorker worker;
    windows.SetWorker(&worker);
    windows.main.show();
    Find<QCheckBox>(windows.main, "check_auto")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(windows.main.Log().LineCount() >= 1, 10000);

    line.server.Stop();  // the pty stays: a silent line
    QTRY_VERIFY_WITH_TIMEOUT(windows.main.LinkStateText().startsWith("bez odezvy"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(worker.LiveWaiting(), 10000);
    const QString stateDuringRead = windows.main.LinkStateText();

    // Posted to the window's loop, as the desktop's events come.
    auto* menu = windows.main.findChild<QMenu*>("mn_file");
    QVERIFY(menu);
    bool moved = false;
    QMetaObject::invokeMethod(
        &windows.main, [&] { menu->popup(QPoint(40, 40)); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &windows.main,
        [&] {
          windows.main.move(windows.main.pos() + QPoint(30, 20));
          moved = true;
        },
        Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible() && moved, 10000);
    // All of it while the same read was still waiting for its answer.
    QVERIFY(worker.LiveWaiting());
    QCOMPARE(windows.main.LinkStateText(), stateDuringRead);
    menu->close();

    dialogs.QueueFile(QString());  // "Konec" offers the save dialog: cancelled
    const size_t records = windows.main.Log().LineCount();
    windows.main.findChild<QAction*>("mn_exit")->trigger();
    QVERIFY(windows.main.isVisible());  // the read on the wire ends first
    QTRY_VERIFY_WITH_TIMEOUT(!windows.main.isVisible(), 10000);
    QVERIFY(!worker.LiveWaiting());
    QVERIFY(!windows.port.Port().IsOpen());
    QVERIFY(!worker.PostLive([] {}));  // nothing further goes out
    // The second of the last read is recorded with the values kept.
    QVERIFY(windows.main.Log().LineCount() >= records);
  }
};

QTEST_MAIN(LinkWorkerWindowTest)
#include "link_worker_window_tests.moc"
