// A Port that passes everything to the line and remembers when the
// operating system failed a read or write: the device has gone (an adapter
// pulled), which a silent controller never causes.
#pragma once

#include "port.h"

namespace rq30::cli {

class WatchedPort : public Port {
 public:
  explicit WatchedPort(Port& line) : line_(line) {}
  bool ReadPort(uint8_t* buffer, int n, int& got) override {
    return Note(line_.ReadPort(buffer, n, got));
  }
  bool ReadPortWithin(uint8_t* buffer, int n, int& got, int firstByteMs) override {
    return Note(line_.ReadPortWithin(buffer, n, got, firstByteMs));
  }
  bool WritePort(const uint8_t* buffer, int n, int& written) override {
    return Note(line_.WritePort(buffer, n, written));
  }
  void PurgeReceive() override { line_.PurgeReceive(); }
  void PurgeTransmit() override { line_.PurgeTransmit(); }
  bool Failed() const { return failed_; }
  void Reset() { failed_ = false; }

 private:
  bool Note(bool ok) {
    failed_ = failed_ || !ok;
    return ok;
  }
  Port& line_;
  bool failed_ = false;
};

}  // namespace rq30::cli
