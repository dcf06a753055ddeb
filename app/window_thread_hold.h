// The exchanges that a window still makes on its own thread (the editor's
// pages, the record download, the address scan, the identification) take
// the line from the link worker for one transaction: at its first exchange
// the window waits until the worker's job on the wire has ended, and keeps
// the worker off the line until its thread is back in the event loop. So a
// live read falls between such transactions, never inside one.
#pragma once

#include <QObject>
#include <memory>

#include "link.h"
#include "link_worker.h"

namespace rq30 {

class WindowThreadHold : public QObject {
 public:
  WindowThreadHold(LinkWorker& worker, Link& link);
  // Stops the worker and waits until it is idle.
  ~WindowThreadHold() override;

 private:
  void Enter();

  LinkWorker& worker_;
  Link& link_;
  std::unique_ptr<LinkWorker::Hold> hold_;
};

}  // namespace rq30
