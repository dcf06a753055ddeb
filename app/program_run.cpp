#include "program_run.h"

#include <QApplication>
#include <QThread>

#include "link.h"
#include "link_worker.h"
#include "live_boxes.h"
#include "program_windows.h"
#include "session_end.h"
#include "table_image.h"
#include "window_thread_hold.h"

namespace rq30 {

int RunProgram(const std::function<void(ProgramWindows&)>& started) {
  TableImage image{};
  Link link(image);
  // During the live cycle a box of the link waits until the tick is over;
  // a box of an exchange on the link worker is shown on the window's thread.
  link.SetReporter([](const std::string& text, const std::string& caption) {
    auto show = [text, caption] {
      ShowBox(QString::fromStdString(text), QString::fromStdString(caption), DialogIcon::kError);
    };
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      show();
    } else {
      QMetaObject::invokeMethod(QCoreApplication::instance(), show, Qt::QueuedConnection);
    }
  });

  ProgramWindows windows(image, link);
  // From here the line is the worker's: the port dialog has opened it. The
  // worker is stopped and joined before the windows go.
  LinkWorker worker;
  WindowThreadHold windowExchanges(worker, link);
  windows.SetWorker(&worker);
  WatchSessionEnd([&windows] {
    windows.main.EndSession();
    QCoreApplication::quit();  // also ends a modal window's loop
  });
  windows.main.show();
  if (started) started(windows);
  return QApplication::exec();
}

}  // namespace rq30
