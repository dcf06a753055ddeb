// Records every path that the line openers of the process open, for tests
// that must show the program opens its chosen line and no other. Paths
// outside the allowed folders are never really opened (an open of them
// fails as a missing device would): a test must not reach a port of the
// machine, even through a fault of the code under test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "line_opener.h"

namespace rq30::testing {

class RecordingOpener {
 public:
  // `allowed`: path prefixes that may really be opened; /dev/pts/ always.
  explicit RecordingOpener(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {
    allowed_.push_back("/dev/pts/");
    previous_ = LineOpener::SetDeviceOpener(
        [this](SerialPort& port, const std::string& path, const std::string& name, int number) {
          paths.push_back(path);
          port.OpenDevice(Allowed(path) ? path : std::string("/nonexistent/rq30-test-device"), name,
                          number);
        });
  }
  ~RecordingOpener() { LineOpener::SetDeviceOpener(previous_); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // Every path opened, in order.
  std::vector<std::string> paths;

 private:
  bool Allowed(const std::string& path) const {
    for (const std::string& prefix : allowed_) {
      if (path.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::vector<std::string> allowed_;
  LineOpener::OpenFn previous_;
};

}  // namespace rq30::testing
