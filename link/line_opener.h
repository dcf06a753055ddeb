// The one way the program opens its serial line, for the port dialog,
// `rq30ctl` and its bridge alike.
//
// A port name is resolved to a device path once, when the operator or the
// command line opens the port deliberately: COMn to its link in the config
// folder when that link exists then, otherwise to the n-th on-board port
// (on Windows, the system's own COMn). Every reopen during the run opens that
// same path and nothing else: a link is followed anew at each open, so a
// re-made link or a re-plugged adapter is found again, but a link that has
// gone is retried, never replaced by the on-board port.
#pragma once

#include <functional>
#include <string>

#include "serial_port.h"

namespace rq30 {

// What the last open of the line met.
struct LineReport {
  std::string name;     // "COM3", or the path given instead of a COM name
  std::string path;     // the path every open uses; empty before the first
  std::string leadsTo;  // the device the path led to then; empty: nowhere
  bool open = false;
  int error = 0;       // the platform's code of a failed open; 0 if none
  std::string reason;  // its text
  std::string group;   // refused for want of permission: the device's group
};

// One line of English for a terminal or a log: where the line leads and,
// after a failure, why it did not open.
std::string DescribeLine(const LineReport& report);

class LineOpener {
 public:
  // Opens `path` on the port; every open of the program passes here, so a
  // test can record each path. The default is SerialPort::OpenDevice.
  using OpenFn = std::function<void(SerialPort& port, const std::string& path,
                                    const std::string& name, int number)>;

  explicit LineOpener(SerialPort& port);

  // The deliberate open of COMn (1..): resolves the name now, then opens.
  // Throws std::runtime_error with the port's own text on failure; Report()
  // then tells the device and the reason.
  void Open(int number);
  // "COMn" as above (COM0 leads nowhere), anything else a device path taken
  // as it is.
  void Open(const std::string& portName);
  // Closes and opens the path resolved at the deliberate open again;
  // throws like Open. Without a deliberate open before, does nothing.
  void Reopen();
  // Whether a deliberate open has chosen a path.
  bool Resolved() const { return !report_.path.empty(); }
  const LineReport& Report() const { return report_; }

  // "COM3" -> 3, "COM0" -> 0; anything else (a path) -> -1.
  static int ComNumber(const std::string& portName);

  // For tests: every opener of the process opens through `fn` (null: the
  // real open). Returns the one it replaces.
  static OpenFn SetDeviceOpener(OpenFn fn);

 private:
  void OpenResolved();

  SerialPort& port_;
  int number_ = 0;
  LineReport report_;
};

// Platform parts (line_device_posix.cpp, line_device_win.cpp).
// The device a path leads to now, links followed; empty when none.
std::string DeviceBehind(const std::string& path);
// The text of a platform error code.
std::string ErrorText(int code);
// True when `code` means the user lacks the permission to open a device.
bool PermissionDenied(int code);
// The group that owns the device at `path`; empty where groups do not
// decide (Windows) or the device cannot be looked at.
std::string DeviceGroup(const std::string& path);

}  // namespace rq30
