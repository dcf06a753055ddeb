/*
 * Takes a setpoint command from text to the controller in three steps. ParseSetpoint accepts only
 * JSON number syntax. SetpointFault checks the editor's whole-part limits and the sensor table's
 * range. WriteSetpoint reads SP and the range out of `image` after the link's reads, sets image.sp
 * before the table write, and returns the values before and after.
 */
#include "setpoint_write.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "protocol.h"

namespace rq30::cli {

namespace {

constexpr int kSensorTable = 3;
constexpr int kSetpointVariant = 1;  // the firmware whose page 0 is the single SP
// The editor's check of a setpoint: its whole part, cut toward zero.
constexpr int kLowest = -999;
constexpr int kHighest = 9999;

// Compares exact bits, so a read-back that differs in any bit, even by rounding, counts as
// different.
bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

std::optional<float> ParseSetpoint(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Empty or all-blank text is not a number.
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  const std::string n = text.substr(first, last - first + 1);
  // JSON's number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  std::size_t i = 0;
  // Advances `i` over digits and reports whether there was at least one.
  auto digits = [&] {
    const std::size_t from = i;
    while (i < n.size() && n[i] >= '0' && n[i] <= '9') ++i;
    return i > from;
  };
  if (i < n.size() && n[i] == '-') ++i;
  // A leading 0 stands alone: "012" stops after the 0 and fails the end check, and "0x10" fails at
  // 'x'.
  if (i < n.size() && n[i] == '0') {
    ++i;
  } else if (!digits()) {
    return std::nullopt;
  }
  if (i < n.size() && n[i] == '.') {
    ++i;
    if (!digits()) return std::nullopt;
  }
  if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
    ++i;
    if (i < n.size() && (n[i] == '+' || n[i] == '-')) ++i;
    if (!digits()) return std::nullopt;
  }
  // Anything left over refuses the text: "21,5" stops at ','.
  if (i != n.size()) return std::nullopt;
  const double v = std::strtod(n.c_str(), nullptr);
  // "1e39" is finite as a double but beyond 3.0e38, so it is refused before the cast could
  // overflow the float.
  if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return std::nullopt;
  return static_cast<float>(v);
}

std::string SetpointFault(float value, const SensorTable& sensor) {
  // Cut toward zero: -999.9 gives -999 and passes, -1000 fails, and 9999.75 gives 9999 and passes.
  const double whole = std::trunc(static_cast<double>(value));
  if (whole < kLowest || whole > kHighest) {
    return "outside the setpoint range " + std::to_string(kLowest) + " to " +
           std::to_string(kHighest);
  }
  if (!std::isfinite(sensor.strs) || !std::isfinite(sensor.ends)) {
    return "the controller's measuring range is not a number";
  }
  // fmin and fmax accept the range in either order, even when STRS is above ENDS.
  const float low = std::fmin(sensor.strs, sensor.ends);
  const float high = std::fmax(sensor.strs, sensor.ends);
  // Against the exact bounds: with 0 to 400, 400.5 is refused although its whole part is 400.
  if (value < low || value > high) {
    return "outside the controller's measuring range " + SetpointText(low) + " to " +
           SetpointText(high);
  }
  return "";
}

std::string SetpointText(float value) {
  char text[32];
  // The shortest text that reads back to the same float: 55 gives "55", and 60.5 gives "60.5".
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

SetpointResult WriteSetpoint(Link& link, TableImage& image, int variant, float value) {
  SetpointResult r;
  if (variant == 0) {
    r.error = "the controller's firmware is not identified";
    return r;
  }
  if (variant != kSetpointVariant) {
    r.error = "firmware variant " + std::to_string(variant) +
              " has no single setpoint (its setpoints are in the programs)";
    return r;
  }
  // If the first read fails, the sensor table is not read.
  if (!link.ReadTable(kSetpointTable) || !link.ReadTable(kSensorTable)) {
    r.error = "the controller did not answer";
    return r;
  }
  // Kept even when the check below refuses, for the caller's report.
  r.before = image.sp;
  if (const std::string fault = SetpointFault(value, image.sensor); !fault.empty()) {
    r.error = fault;
    return r;
  }
  image.sp = value;
  if (!link.WriteTable(kSetpointTable)) {
    // A nonzero code means the controller answered with a refusal; zero means no acknowledgement
    // came.
    const int code = link.ExchangeAckCode();
    r.error = code ? "the controller refused the write (code " + std::to_string(code) + ")"
                   : "the controller did not acknowledge the write";
    return r;
  }
  // Set before the read-back, so a failed read-back still reports that the write went out.
  r.written = true;
  if (!link.ReadTable(kSetpointTable)) {
    r.error = "written, but the controller did not answer the read-back";
    return r;
  }
  r.after = image.sp;
  if (!SameBits(r.after, value)) r.error = "written, but read back as " + SetpointText(r.after);
  return r;
}

}  // namespace rq30::cli
