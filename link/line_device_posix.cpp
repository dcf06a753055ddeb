// Where a line's path leads, and why it did not open, on Linux.
#include <grp.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "line_opener.h"

namespace rq30 {

std::string DeviceBehind(const std::string& path) {
  if (path.empty()) return {};
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

std::string ErrorText(int code) {
  return std::strerror(code);
}

bool PermissionDenied(int code) {
  return code == EACCES || code == EPERM;
}

std::string DeviceGroup(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  const group* g = getgrgid(st.st_gid);
  return g != nullptr && g->gr_name != nullptr ? g->gr_name : std::to_string(st.st_gid);
}

}  // namespace rq30
