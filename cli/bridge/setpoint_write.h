// The setpoint from the broker (PREFIX/<address>/setpoint/set): what the
// bridge takes and how it writes it. Only a plain number inside the
// controller's own range and the editor's setpoint check is written, only
// to a firmware that has a single setpoint (variant 1, table 0's SP), only
// to the controller's working memory (never stored to EEPROM, which
// frequent plant writes would wear), and read back before it is confirmed.
#pragma once

#include <optional>
#include <string>

#include "link.h"
#include "table_image.h"

namespace rq30::cli {

// "60.5", "-3", "1e2": a decimal number, as JSON writes one, with blanks
// around it at most. Empty when the text is anything else (also "21,5",
// "nan", "0x10", a number beyond single precision).
std::optional<float> ParseSetpoint(const std::string& text);

// Empty when `value` may be written, else why not: the editor's check (the
// whole part in -999..9999) and the controller's measuring range
// (STRS..ENDS of its sensor table).
std::string SetpointFault(float value, const SensorTable& sensor);

struct SetpointResult {
  bool written = false;
  std::string error;  // why nothing was written, or why the write failed
  float before = 0;   // the SP the controller held (read just before)
  float after = 0;    // the SP read back after the write
};

// The whole exchange with a controller of firmware `variant` (1..3; 0 not
// identified): reads SP and the sensor table, checks, writes table 0, reads
// it back. Nothing is written unless every check passed.
SetpointResult WriteSetpoint(Link& link, TableImage& image, int variant, float value);

// The number as the state topic and the log give it: 60.5, not 60.500000.
std::string SetpointText(float value);

}  // namespace rq30::cli
