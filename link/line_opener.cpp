/*
 * Resolves a COM name or a path into a LineReport once, then opens the port through OpenResolved
 * for every open and reopen. OpenResolved closes the port, records where the path leads now, and
 * opens either through the process-wide hook or through SerialPort::OpenDevice. On failure it
 * fills in the error code, the reason and the device group, then rethrows the port's exception.
 * The hook is shared by every LineOpener in the process.
 */
#include "line_opener.h"

#include <stdexcept>
#include <utility>

namespace rq30 {

namespace {

// A function-local static, so every LineOpener shares one hook; an empty hook means the real open.
LineOpener::OpenFn& DeviceOpener() {
  static LineOpener::OpenFn opener;
  return opener;
}

}  // namespace

LineOpener::LineOpener(SerialPort& port) : port_(port) {}

LineOpener::OpenFn LineOpener::SetDeviceOpener(OpenFn fn) {
  return std::exchange(DeviceOpener(), std::move(fn));
}

// Only "COM" followed by one to six digits is accepted, which keeps stoi within int range: "COM12"
// gives 12, while "COM", "com3" and "COM1a" give -1.
int LineOpener::ComNumber(const std::string& portName) {
  if (portName.size() <= 3 || portName.size() > 9 || portName.compare(0, 3, "COM") != 0 ||
      portName.find_first_not_of("0123456789", 3) != std::string::npos) {
    return -1;
  }
  return std::stoi(portName.substr(3));
}

void LineOpener::Open(int number) {
  number_ = number;
  report_ = LineReport{};
  report_.name = SerialPort::PortName(number);
  report_.path = SerialPort::DevicePath(number);
  OpenResolved();
}

void LineOpener::Open(const std::string& portName) {
  const int number = ComNumber(portName);
  if (number >= 0) {
    Open(number);
    return;
  }
  // A path of the user's own is taken as it is, and kept as it is.
  number_ = port_.PortNumber();
  report_ = LineReport{};
  report_.name = portName;
  report_.path = portName;
  OpenResolved();
}

void LineOpener::Reopen() {
  if (!Resolved()) return;
  OpenResolved();
}

void LineOpener::OpenResolved() {
  LineReport& r = report_;
  // The port is closed and the report fields are cleared first, so the report never mixes an
  // earlier failure with this open.
  port_.ClosePort();
  r.open = false;
  r.error = 0;
  r.reason.clear();
  r.group.clear();
  r.leadsTo = DeviceBehind(r.path);
  try {
    if (DeviceOpener()) {
      DeviceOpener()(port_, r.path, r.name, number_);
    } else {
      port_.OpenDevice(r.path, r.name, number_);
    }
  } catch (const std::runtime_error&) {
    r.error = port_.LastError();
    // A zero error code means the platform gave no error for the failed open.
    r.reason = r.error ? ErrorText(r.error) : "the line does not take its settings";
    if (r.path.empty()) r.reason = "no device";
    if (PermissionDenied(r.error)) r.group = DeviceGroup(r.leadsTo.empty() ? r.path : r.leadsTo);
    throw;
  }
  r.open = true;
}

// For example, name "COM3", path "/dev/a", leadsTo "/dev/b" and reason "Permission denied" give
// "COM3: /dev/a -> /dev/b: Permission denied".
std::string DescribeLine(const LineReport& r) {
  std::string text = r.name + ":";
  if (!r.path.empty() && r.path != r.name) text += " " + r.path;
  if (r.leadsTo.empty()) {
    text += " leads to no device";
  } else if (r.leadsTo != r.path) {
    text += " -> " + r.leadsTo;
  }
  if (r.open) return text;
  text += ": " + (r.reason.empty() ? std::string("not open") : r.reason);
  if (!r.group.empty()) {
    text += "; the device belongs to group " + r.group +
            ": add your user to it (sudo usermod -aG " + r.group + " $USER) and log in again";
  }
  return text;
}

}  // namespace rq30
