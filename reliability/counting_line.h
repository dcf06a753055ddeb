// Counts the telegrams the program hands to its line, in front of the port
// dialog's serial port: what the program sent, whatever became of it on the
// way (a purge after a failure may still take back the last request).
#pragma once

#include "port.h"

namespace rq30::reliability {

class CountingLine : public Port {
 public:
  explicit CountingLine(Port& line) : line_(line) {}
  bool ReadPort(uint8_t* buffer, int n, int& got) override {
    return line_.ReadPort(buffer, n, got);
  }
  bool ReadPortWithin(uint8_t* buffer, int n, int& got, int firstByteMs) override {
    return line_.ReadPortWithin(buffer, n, got, firstByteMs);
  }
  bool WritePort(const uint8_t* buffer, int n, int& written) override {
    ++writes;
    return line_.WritePort(buffer, n, written);
  }
  void PurgeReceive() override { line_.PurgeReceive(); }
  void PurgeTransmit() override { line_.PurgeTransmit(); }

  int writes = 0;

 private:
  Port& line_;
};

}  // namespace rq30::reliability
