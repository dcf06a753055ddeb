/*
 * Opens, configures and drives the one serial line through the platform's Os* steps. OpenPort and
 * OpenPath both end in OpenDevice, which runs open, queue sizes, time-outs, reading the
 * configuration and writing it back, in that order; any failing step goes to Fail, which closes
 * the handle, clears the port number and throws. Reads and writes mark the line lost only when the
 * platform call itself fails.
 */
#include "serial_port.h"

#include <stdexcept>

namespace rq30 {

std::string SerialPort::PortName(int number) { return "COM" + std::to_string(number); }

void SerialPort::OpenPort(int number) {
  OpenDevice(DevicePath(number), PortName(number), number);
}

void SerialPort::OpenPath(const std::string& path) {
  OpenDevice(path, path, number_);
}

void SerialPort::OpenDevice(const std::string& path, const std::string& name, int number) {
  // Closing first lets one object reopen the line, or move to another, without leaking the old
  // handle.
  OsClose();
  number_ = number;
  // name_ stays empty when the name is just COMn for this number: OpenPort(3) passes "COM3", equal
  // to PortName(3), so the messages rebuild the name from number_.
  name_ = name == PortName(number) ? std::string() : name;
  lost_ = false;
  error_ = 0;
  if (!OsOpen(path)) Fail(Step::Open, name);
  if (!OsSetQueueSizes()) Fail(Step::QueueSizes, name);
  if (!OsSetTimeouts()) Fail(Step::Timeouts, name);
  if (!OsGetConfig()) Fail(Step::GetConfig, name);
  // OsSetConfig writes back the record that OsGetConfig filled in, now carrying baud_, so it must
  // come after OsGetConfig.
  ApplyLineSettings();
  // Both queues are emptied once the line is configured, so bytes left from before the open never
  // reach the first exchange.
  PurgeTransmit();
  PurgeReceive();
}

void SerialPort::ApplyLineSettings() {
  const std::string name = name_.empty() ? PortName(number_) : name_;
  if (!IsOpen() || !OsSetConfig()) Fail(Step::SetConfig, name);
}

// Every open or configuration failure leaves the program without a line:
// the handle closed, no port number, and the operator told why.
void SerialPort::Fail(Step step, const std::string& name) {
  OsClose();
  number_ = 0;
  switch (step) {
    case Step::Open:
      throw std::runtime_error("Sériový port " + name + " nelze otevřít");
    case Step::QueueSizes:
      throw std::runtime_error("Na " + name + " nelze otevřít vyrovnávací buffer");
    case Step::Timeouts:
      throw std::runtime_error("Na " + name + " nelze nastavit Timeout");
    case Step::GetConfig:
      throw std::runtime_error("Nelze získat konfiguraci na sériovém portu " + name);
    case Step::SetConfig:
      break;
  }
  // Step::SetConfig breaks out of the switch and lands here, so ApplyLineSettings reports a failed
  // reinitialisation.
  throw std::runtime_error("Nepodařila se reinicializace portu " + name);
}

void SerialPort::ClosePort() {
  OsClose();
  lost_ = false;
}

bool SerialPort::IsOpen() const { return handle_ != -1; }

bool SerialPort::ReadPort(uint8_t* buffer, int n, int& got) {
  got = 0;
  // A closed line or a negative count fails without setting lost_, so LineLost reports only a
  // failing platform call.
  if (!IsOpen() || n < 0) return false;
  if (OsRead(buffer, n, got)) return true;
  lost_ = true;
  return false;
}

bool SerialPort::ReadPortWithin(uint8_t* buffer, int n, int& got, int firstByteMs) {
  got = 0;
  if (!IsOpen() || n < 0) return false;
  // A negative wait is clamped to 0 because OsRead reads a negative firstByteMs as the line's own
  // total time-out.
  if (OsRead(buffer, n, got, firstByteMs < 0 ? 0 : firstByteMs)) return true;
  lost_ = true;
  return false;
}

bool SerialPort::WritePort(const uint8_t* buffer, int n, int& written) {
  written = 0;
  // The purges come before the open check; each of them does nothing on a closed line.
  PurgeReceive();
  PurgeTransmit();
  if (!IsOpen() || n < 0) return false;
  if (OsWrite(buffer, n, written)) return true;
  lost_ = true;
  return false;
}

void SerialPort::PurgeReceive() {
  if (IsOpen()) OsPurge(true);
}

void SerialPort::PurgeTransmit() {
  if (IsOpen()) OsPurge(false);
}

}  // namespace rq30
