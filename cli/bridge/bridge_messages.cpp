/*
 * Builds what the bridge publishes besides its live samples: the identification object and the
 * retained Home Assistant discovery configs. IdentJson turns the table image's fixed-size
 * Windows-1250 text fields into UTF-8 strings and adds the firmware variant. HaDiscoveryMessages
 * builds one device object shared by every entity, so they all group under one device. It then
 * turns a table of entities into one retained config message each, plus a writable setpoint entity
 * when asked. Every entity uses the two-topic availability built by Availability.
 */
#include "bridge_messages.h"

#include <algorithm>
#include <cstring>

#include "cp1250.h"
#include "load_sequence.h"

namespace rq30::cli {

namespace {

// The field need not end in a NUL: strnlen stops at kIdentTextSize, so a full field is taken whole
// and no byte past it is read before the conversion.
std::string Text(const char (&field)[kIdentTextSize]) {
  return Cp1250ToUtf8(std::string(field, strnlen(field, kIdentTextSize)));
}

// Home Assistant's object and node ids take letters, digits, '_' and '-'.
std::string NodeId(const std::string& prefix) {
  // Each byte outside a-z, A-Z, 0-9 and '-' becomes '_', so "rq30/lab/2" gives "rq30_lab_2" and
  // each byte of a multi-byte UTF-8 character becomes its own '_'.
  std::string id;
  for (char c : prefix) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-';
    id += plain ? c : '_';
  }
  return id;
}

// Both must say "online": the controller answers, and the bridge that reads
// it is there (its last will turns the bridge's topic "offline" when it is
// killed, while the controller's own status keeps its last word).
nlohmann::ordered_json Availability(const DiscoveredController& c) {
  // Both callers set availability_mode "all", so an entity is available only while both entries
  // say so.
  return nlohmann::ordered_json::array({
      {{"topic", c.prefix + "/status"},
       {"payload_available", "online"},
       // "no-reply" and "offline" both mean the values are not current.
       {"value_template", "{{ 'online' if value == 'online' else 'offline' }}"},
       {"payload_not_available", "offline"}},
      {{"topic", c.bridgeTopic},
       {"payload_available", "online"},
       {"payload_not_available", "offline"}},
  });
}

}  // namespace

nlohmann::ordered_json IdentJson(const TableImage& image) {
  // A variant of 0, meaning unknown, is written as JSON null; the bridge reads a non-number back
  // as variant 0.
  const int variant = paramset::FirmwareVariantOf(image.firmwareVersion);
  return {{"device", Text(image.deviceType)},
          {"firmware", Text(image.firmwareVersion)},
          {"variant", variant ? nlohmann::ordered_json(variant) : nlohmann::ordered_json()}};
}

// For example, an interval of 5 s gives max(30, 15) = 30 s, and an interval of 20 s gives 60 s.
int ExpireAfterS(int intervalS) {
  return std::max(30, 3 * intervalS);
}

std::vector<MqttMessage> HaDiscoveryMessages(const std::string& haPrefix,
                                             const DiscoveredController& c) {
  const std::string node = NodeId(c.prefix);
  // The identifiers hold the node id, which ties every entity below to this one device; the model
  // falls back to a fixed text when the device type is unknown.
  nlohmann::ordered_json device = {{"identifiers", {node}},
                                   {"name", "VTQ45 " + c.prefix},
                                   {"model", c.model.empty() ? "VTQ45" : c.model}};
  if (!c.firmware.empty()) device["sw_version"] = c.firmware;
  if (!c.line.empty()) device["suggested_area"] = c.line;

  struct Entity {
    const char* component;
    std::string object;
    std::string name;
    std::string value;  // template over the live sample
    const char* unit;
    const char* deviceClass;
  };
  // Each value template reads one field of the JSON published on PREFIX/live.
  std::vector<Entity> entities = {
      {"sensor", "measured", "Measured value", "{{ value_json.measured }}", "°C", "temperature"},
      {"sensor", "setpoint", "Setpoint", "{{ value_json.setpoint }}", "°C", "temperature"},
      {"sensor", "output", "Output", "{{ value_json.output }}", "%", nullptr},
      {"sensor", "terminal", "Terminal temperature", "{{ value_json.terminal }}", "°C",
       "temperature"},
      {"binary_sensor", "fault", "Fault", "{{ 'ON' if value_json.fault else 'OFF' }}", nullptr,
       "problem"},
  };
  for (int r = 1; r <= 4; ++r) {
    // Relay r reads index r - 1, so "relay3" uses value_json.relays[2].
    entities.push_back({"binary_sensor", "relay" + std::to_string(r), "Relay " + std::to_string(r),
                        "{{ 'ON' if value_json.relays[" + std::to_string(r - 1) + "] else 'OFF' }}",
                        nullptr, nullptr});
  }

  std::vector<MqttMessage> messages;
  for (const Entity& e : entities) {
    // The unique_id joins the node id and the object, for example "rq30_lab_2_measured".
    nlohmann::ordered_json config = {
        {"name", e.name},
        {"unique_id", node + "_" + e.object},
        {"state_topic", c.prefix + "/live"},
        {"value_template", e.value},
        {"availability", Availability(c)},
        {"availability_mode", "all"},
        {"expire_after", ExpireAfterS(c.intervalS)},
        {"device", device},
    };
    if (e.unit) config["unit_of_measurement"] = e.unit;
    if (e.deviceClass) config["device_class"] = e.deviceClass;
    // Only sensors get a state class; the binary sensors have none.
    if (std::strcmp(e.component, "sensor") == 0) config["state_class"] = "measurement";
    // For example, the topic is homeassistant/sensor/rq30_lab_2/measured/config; each config is
    // retained so that Home Assistant finds it after its own restart.
    messages.push_back({haPrefix + "/" + e.component + "/" + node + "/" + e.object + "/config",
                        config.dump(), true});
  }
  // The number entity reads PREFIX/A/setpoint/state, which the bridge retains after each confirmed
  // write, not the live sample, and it has no expire_after.
  if (c.setpoint) {
    // The editor's check of a setpoint: a whole part of -999..9999; the
    // bridge checks again, with the controller's own range, before writing.
    nlohmann::ordered_json config = {
        {"name", "Setpoint (write)"},
        {"unique_id", node + "_setpoint_set"},
        {"command_topic", c.prefix + "/setpoint/set"},
        {"state_topic", c.prefix + "/setpoint/state"},
        {"min", -999.99},
        {"max", 9999.99},
        {"step", 0.01},
        {"mode", "box"},
        {"unit_of_measurement", "°C"},
        {"device_class", "temperature"},
        {"availability", Availability(c)},
        {"availability_mode", "all"},
        {"device", device},
    };
    messages.push_back(
        {haPrefix + "/number/" + node + "/setpoint_set/config", config.dump(), true});
  }
  return messages;
}

}  // namespace rq30::cli
