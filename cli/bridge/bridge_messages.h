// What the bridge publishes besides the live samples: the identification
// and the Home Assistant discovery configuration. Plain data, so that the
// texts are tested without a broker.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "table_image.h"

namespace rq30::cli {

struct MqttMessage {
  std::string topic;
  std::string payload;
  bool retain = false;
};

// {"device": ..., "firmware": ..., "variant": 1..3 or null}. The controller's
// texts are Windows-1250 bytes; they are written as UTF-8.
nlohmann::ordered_json IdentJson(const TableImage& image);

// One controller as Home Assistant should see it: a device of its own.
struct DiscoveredController {
  std::string prefix;       // the controller's topic prefix (PREFIX/<address>)
  std::string bridgeTopic;  // the bridge's own status topic (its last will)
  std::string line;         // the line it is on, shown as where the device is
  std::string model;        // the device type text; may be empty
  std::string firmware;     // the firmware text; may be empty
  int intervalS = 1;        // seconds between samples
  bool setpoint = false;    // the setpoint may be written from the broker
};

// Seconds after which Home Assistant shows a live value that stopped coming
// as unavailable: three sample intervals, at least 30 s.
int ExpireAfterS(int intervalS);

// One retained config message per entity: measured value, setpoint and
// terminal temperature (°C), output (%), fault and relays 1..4 (binary), all
// reading PREFIX/live and available while both the controller's status and
// the bridge's are "online"; with `setpoint`, a number entity that writes it.
std::vector<MqttMessage> HaDiscoveryMessages(const std::string& haPrefix,
                                             const DiscoveredController& c);

}  // namespace rq30::cli
