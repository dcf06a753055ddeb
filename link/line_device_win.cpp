// Where a line's path leads, and why it did not open, on Windows: COM names
// are the system's own, so a path leads to itself.
#include <windows.h>

#include "line_opener.h"

namespace rq30 {

std::string DeviceBehind(const std::string& path) {
  return path;
}

std::string ErrorText(int code) {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() &&
         (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) {
    s.pop_back();
  }
  return s.empty() ? "error " + std::to_string(code) : s;
}

bool PermissionDenied(int code) {
  return code == ERROR_ACCESS_DENIED;
}

std::string DeviceGroup(const std::string&) {
  return {};
}

}  // namespace rq30
