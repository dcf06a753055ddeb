// The bridge's start-up checks and the messages it publishes besides the
// live samples, without a broker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bridge_messages.h"
#include "bridge_options.h"
#include "cli.h"
#include "sim_line.h"

namespace rq30::cli {
namespace {

struct Result {
  int code;
  std::string out;
  std::string err;
};

Result Ctl(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Io io{out, err, [](int) {}};
  const int code = Run(args, io);
  return {code, out.str(), err.str()};
}

// Every fault is refused before anything is opened: the line COM1 leads
// nowhere, so a bridge that got as far as the line or the broker would
// not exit at once with 2.
TEST(BridgeOptions, FaultsAreRefusedAtStartNamingTheFault) {
  testing::PrivateConfigHome home;
  const std::string ok = "mqtt://127.0.0.1:1";
  const struct {
    std::vector<std::string> args;
    const char* fault;
  } cases[] = {
      {{}, "--broker is required"},
      {{"--broker", "127.0.0.1"}, "not a URL"},
      {{"--broker", "http://broker"}, "unknown scheme \"http\""},
      {{"--broker", "ws://broker:9001"}, "unknown scheme \"ws\""},
      {{"--broker", "mqtt://"}, "no host"},
      {{"--broker", "mqtt://:1883"}, "no host"},
      {{"--broker", "mqtt://broker:"}, "empty port"},
      {{"--broker", "mqtt://broker:0"}, "port must be a number from 1 to 65535"},
      {{"--broker", "mqtt://broker:65536"}, "port must be a number from 1 to 65535"},
      {{"--broker", "mqtt://broker:18x3"}, "port must be"},
      {{"--broker", "mqtt://[::1"}, "unclosed"},
      {{"--broker", "mqtt://broker/plant"}, "no path"},
      {{"--broker", "mqtt://user:secret@broker"}, "--password-file"},
      {{"--broker", ok, "--topic", "plant/+/vtq"}, "wildcard"},
      {{"--broker", ok, "--topic", "plant/#"}, "wildcard"},
      {{"--broker", ok, "--topic", "plant//vtq"}, "empty level"},
      {{"--broker", ok, "--topic", "/plant"}, "empty level"},
      {{"--broker", ok, "--topic", "plant/"}, "empty level"},
      {{"--broker", ok, "--topic", "$SYS/x"}, "starts with $"},
      {{"--broker", ok, "--interval", "0"}, "--interval 0: must be a whole number"},
      {{"--broker", ok, "--interval", "0.5"}, "--interval 0.5"},
      {{"--broker", ok, "--interval", "-1"}, "--interval"},
      {{"--broker", ok, "--password", "secret"}, "--password"},
      {{"--broker", ok, "--cafile", "/etc/hostname"}, "need an mqtts:// broker"},
      {{"--broker", ok, "--insecure"}, "need an mqtts:// broker"},
      {{"--broker", "mqtts://broker", "--cert", "/etc/hostname"}, "--cert and --key go together"},
      {{"--broker", "mqtts://broker", "--cafile", "/no/such/ca.pem"},
       "cannot read /no/such/ca.pem"},
      {{"--broker", ok, "--password-file", "/etc/hostname"}, "--password-file needs --user"},
      {{"--broker", ok, "--ha-discovery", "home/+"}, "wildcard"},
      {{"--broker", ok, "--retry", "0"}, "--retry 0: must be a whole number"},
      {{"--broker", ok, "--name", "5"}, "must be ADDRESS=NAME"},
      {{"--broker", ok, "--name", "6=kiln"}, "address 6 is not among --da"},
      {{"--broker", ok, "--name", "5=kiln/a"}, "one topic level"},
      {{"--broker", ok, "--name", "5=+"}, "wildcard"},
      {{"--broker", ok, "--name", "5="}, "is empty"},
      {{"--broker", ok, "--name", "5=a", "--name", "5=b"}, "named twice"},
      {{"--broker", ok, "--name", "5=2"}, "would share"},
      {{"--broker", ok, "--allow-setpoint"}, "--allow-setpoint needs an mqtts:// broker"},
      {{"--broker", "mqtts://127.0.0.1:1", "--allow-setpoint"}, "and --user"},
      {{"--broker", "mqtts://127.0.0.1:1", "--user", "u", "--insecure", "--allow-setpoint"},
       "with a verified certificate"},
      {{"--broker", ok, "--insecure-writes"}, "--insecure-writes goes with --allow-setpoint"},
      // The line's addresses add up on both sides of `bridge` (2,5 before it).
      {{"--broker", ok, "--da", "7", "--da", "5"}, "address 5 is given twice"},
      {{"--broker", ok, "--da", "7,,8"}, "--da"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--port", home.Dir() + "/no-line", "--da", "2,5", "bridge"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Ctl(args);
    const std::string name = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(r.code, 2) << name << ": " << r.err;
    EXPECT_NE(r.err.find(c.fault), std::string::npos) << name << ": " << r.err;
    EXPECT_NE(r.err.find("usage: rq30ctl"), std::string::npos) << name;
  }
}

// The broadcast address anywhere in the list: refused before anything is
// opened, the bridge would publish values nobody read.
TEST(BridgeOptions, BroadcastAddressInTheListIsRefused) {
  testing::PrivateConfigHome home;
  const Result r = Ctl({"--port", home.Dir() + "/no-line", "--da", "2,5", "bridge", "--broker",
                        "mqtt://127.0.0.1:1", "--da", "7,127"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("broadcast address 127"), std::string::npos) << r.err;
}

TEST(BridgeOptions, UrlsPrefixesAndDefaults) {
  const struct {
    const char* url;
    bool tls;
    const char* host;
    int port;
  } urls[] = {
      {"mqtt://broker", false, "broker", 1883},
      {"mqtts://broker", true, "broker", 8883},
      {"mqtt://10.0.0.7:1884/", false, "10.0.0.7", 1884},
      {"mqtts://[::1]:8884", true, "::1", 8884},
      {"mqtt://[fe80::1]", false, "fe80::1", 1883},
  };
  for (const auto& u : urls) {
    const BrokerUrl b = ParseBrokerUrl(u.url);
    EXPECT_EQ(b.tls, u.tls) << u.url;
    EXPECT_EQ(b.host, u.host) << u.url;
    EXPECT_EQ(b.port, u.port) << u.url;
  }
  EXPECT_EQ(DefaultPrefix("plc-7", "COM3"), "rq30/plc-7/COM3");
  EXPECT_EQ(DefaultPrefix("plc-7", "/dev/serial/by-id/usb-FTDI_X-if00"),
            "rq30/plc-7/usb-FTDI_X-if00");
  EXPECT_EQ(DefaultPrefix("a+b#c", "COM1"), "rq30/a_b_c/COM1");
  EXPECT_EQ(PrefixFault(DefaultPrefix("", "/dev/")), "");

  testing::PrivateConfigHome home;
  const BridgeLine line{"COM2", 9600, {9}, 0, false};
  BridgeOptions o = ParseBridgeOptions({"bridge", "--broker", "mqtt://b"}, line, "host");
  EXPECT_EQ(o.prefix, "rq30/host/COM2");
  ASSERT_EQ(o.controllers.size(), 1u);
  EXPECT_EQ(o.controllers[0].da, 9);
  EXPECT_EQ(o.controllers[0].prefix, "rq30/host/COM2/9");
  EXPECT_EQ(o.intervalS, 1);
  EXPECT_EQ(o.retryS, 10);
  EXPECT_FALSE(o.haDiscovery);
  o = ParseBridgeOptions({"bridge", "--broker", "mqtt://b", "--ha-discovery", "--interval", "5"},
                         line, "host");
  EXPECT_TRUE(o.haDiscovery);
  EXPECT_EQ(o.haPrefix, "homeassistant");
  EXPECT_EQ(o.intervalS, 5);
  o = ParseBridgeOptions({"bridge", "--broker", "mqtt://b", "--ha-discovery", "ha"}, line, "host");
  EXPECT_EQ(o.haPrefix, "ha");

  const Result help = Ctl({"bridge", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("While the broker is away nothing is queued"), std::string::npos);
}

TEST(BridgeOptions, PasswordFileMustBePrivate) {
  testing::PrivateConfigHome home;
  const std::string path = home.Dir() + "/password";
  {
    std::ofstream f(path);
    f << "s3cret\r\nsecond line\n";
  }
  for (const mode_t mode : {0644, 0606, 0602}) {
    chmod(path.c_str(), mode);
    EXPECT_THROW(ReadPasswordFile(path), BridgeUsageError) << std::oct << mode;
    const Result r = Ctl({"--port", home.Dir() + "/no-line", "bridge", "--broker",
                          "mqtt://127.0.0.1:1", "--user", "u", "--password-file", path});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("others may read or write it"), std::string::npos) << r.err;
  }
  for (const mode_t mode : {0600, 0640, 0400}) {
    chmod(path.c_str(), mode);
    EXPECT_EQ(ReadPasswordFile(path), "s3cret") << std::oct << mode;
  }
  EXPECT_THROW(ReadPasswordFile(home.Dir() + "/missing"), BridgeUsageError);
  chmod(path.c_str(), 0600);  // writable again for its owner (root writes a 0400 file anyway)
  {
    std::ofstream f(path, std::ios::trunc);
    f << "\n";
  }
  EXPECT_THROW(ReadPasswordFile(path), BridgeUsageError);
}

TEST(BridgeMessages, Ident) {
  TableImage image{};
  std::strcpy(image.deviceType, "VTQ45");
  std::strcpy(image.firmwareVersion, "FW-K-47-02");
  EXPECT_EQ(IdentJson(image).dump(),
            "{\"device\":\"VTQ45\",\"firmware\":\"FW-K-47-02\",\"variant\":2}");
  std::strcpy(image.firmwareVersion, "X\xE8");  // Windows-1250 č
  EXPECT_EQ(IdentJson(image).dump(), "{\"device\":\"VTQ45\",\"firmware\":\"X\xC4\x8D\",\"variant\":null}");
}

// The configuration keys Home Assistant's MQTT integration documents for
// each platform (home-assistant.io, integrations sensor.mqtt,
// binary_sensor.mqtt, number.mqtt, and the device mapping of mqtt). A key
// outside these is ignored or refused by Home Assistant, so a misspelt one
// ("unit_of_measure", "expires_after") would leave the entity without it.
const std::set<std::string> kCommonKeys = {"availability",
                                           "availability_mode",
                                           "availability_template",
                                           "availability_topic",
                                           "device",
                                           "enabled_by_default",
                                           "encoding",
                                           "entity_category",
                                           "icon",
                                           "json_attributes_template",
                                           "json_attributes_topic",
                                           "name",
                                           "object_id",
                                           "payload_available",
                                           "payload_not_available",
                                           "qos",
                                           "unique_id"};
const std::map<std::string, std::set<std::string>> kPlatformKeys = {
    {"sensor",
     {"device_class", "expire_after", "force_update", "last_reset_value_template", "options",
      "state_class", "state_topic", "suggested_display_precision", "unit_of_measurement",
      "value_template"}},
    {"binary_sensor",
     {"device_class", "expire_after", "force_update", "off_delay", "payload_off", "payload_on",
      "state_topic", "value_template"}},
    {"number",
     {"command_template", "command_topic", "device_class", "max", "min", "mode", "optimistic",
      "payload_reset", "retain", "state_topic", "step", "unit_of_measurement", "value_template"}},
};
const std::set<std::string> kDeviceKeys = {
    "configuration_url", "connections", "hw_version", "identifiers",
    "manufacturer",      "model",       "name",       "serial_number",
    "suggested_area",    "sw_version",  "via_device"};
const std::set<std::string> kAvailabilityKeys = {"payload_available", "payload_not_available",
                                                 "topic", "value_template"};

// Reads the discovery messages as Home Assistant does: the topic names the
// platform and the ids, the payload holds only documented keys, and each
// entity says what it measures.
TEST(BridgeMessages, HomeAssistantDiscoveryAsHomeAssistantReadsIt) {
  DiscoveredController c;
  c.prefix = "plant/line 1/5";
  c.bridgeTopic = "plant/line 1/status";
  c.line = "plant/line 1";
  c.model = "VTQ45";
  c.firmware = "FW-K-47-03";
  c.intervalS = 20;

  const struct {
    const char* object;
    const char* component;
    const char* deviceClass;  // nullptr: none
    const char* unit;         // nullptr: none
    const char* value;        // the template over the live sample
  } expected[] = {
      {"measured", "sensor", "temperature", "°C", "{{ value_json.measured }}"},
      {"setpoint", "sensor", "temperature", "°C", "{{ value_json.setpoint }}"},
      {"output", "sensor", nullptr, "%", "{{ value_json.output }}"},
      {"terminal", "sensor", "temperature", "°C", "{{ value_json.terminal }}"},
      {"fault", "binary_sensor", "problem", nullptr, "{{ 'ON' if value_json.fault else 'OFF' }}"},
      {"relay1", "binary_sensor", nullptr, nullptr,
       "{{ 'ON' if value_json.relays[0] else 'OFF' }}"},
      {"relay2", "binary_sensor", nullptr, nullptr,
       "{{ 'ON' if value_json.relays[1] else 'OFF' }}"},
      {"relay3", "binary_sensor", nullptr, nullptr,
       "{{ 'ON' if value_json.relays[2] else 'OFF' }}"},
      {"relay4", "binary_sensor", nullptr, nullptr,
       "{{ 'ON' if value_json.relays[3] else 'OFF' }}"},
  };

  for (const bool setpoint : {false, true}) {
    c.setpoint = setpoint;
    const std::vector<MqttMessage> messages = HaDiscoveryMessages("ha", c);
    ASSERT_EQ(messages.size(), std::size(expected) + (setpoint ? 1 : 0));
    std::set<std::string> uniqueIds;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const MqttMessage& m = messages[i];
      SCOPED_TRACE(m.topic);
      EXPECT_TRUE(m.retain);
      // <discovery prefix>/<component>/<node id>/<object id>/config
      std::vector<std::string> levels;
      std::stringstream topic(m.topic);
      for (std::string level; std::getline(topic, level, '/');) levels.push_back(level);
      ASSERT_EQ(levels.size(), 5u);
      EXPECT_EQ(levels[0], "ha");
      EXPECT_EQ(levels[2], "plant_line_1_5");
      EXPECT_EQ(levels[4], "config");
      const std::string& component = levels[1];
      ASSERT_TRUE(kPlatformKeys.count(component));

      const nlohmann::json config = nlohmann::json::parse(m.payload);
      for (const auto& [key, value] : config.items()) {
        EXPECT_TRUE(kCommonKeys.count(key) || kPlatformKeys.at(component).count(key))
            << "undocumented key " << key;
      }
      EXPECT_TRUE(uniqueIds.insert(config.at("unique_id").get<std::string>()).second);

      // One device per controller, the same record on every entity.
      const nlohmann::json& device = config.at("device");
      for (const auto& [key, value] : device.items()) {
        EXPECT_TRUE(kDeviceKeys.count(key)) << "undocumented device key " << key;
      }
      EXPECT_EQ(device.at("identifiers"), nlohmann::json::array({"plant_line_1_5"}));
      EXPECT_EQ(device.at("model"), "VTQ45");
      EXPECT_EQ(device.at("sw_version"), "FW-K-47-03");
      EXPECT_EQ(device.at("suggested_area"), "plant/line 1");

      // Available only while the controller answers and its bridge runs.
      EXPECT_FALSE(config.contains("availability_topic"));
      EXPECT_EQ(config.at("availability_mode"), "all");
      const nlohmann::json& availability = config.at("availability");
      ASSERT_EQ(availability.size(), 2u);
      EXPECT_EQ(availability[0].at("topic"), "plant/line 1/5/status");
      EXPECT_EQ(availability[1].at("topic"), "plant/line 1/status");
      for (const nlohmann::json& a : availability) {
        for (const auto& [key, value] : a.items()) EXPECT_TRUE(kAvailabilityKeys.count(key)) << key;
        EXPECT_EQ(a.at("payload_available"), "online");
      }

      if (i < std::size(expected)) {
        const auto& e = expected[i];
        EXPECT_EQ(levels[3], e.object);
        EXPECT_EQ(component, e.component);
        EXPECT_EQ(config.at("state_topic"), "plant/line 1/5/live");
        EXPECT_EQ(config.at("value_template"), e.value);
        EXPECT_EQ(config.value("device_class", ""), e.deviceClass ? e.deviceClass : "");
        EXPECT_EQ(config.value("unit_of_measurement", ""), e.unit ? e.unit : "");
        if (component == "sensor") {
          EXPECT_EQ(config.at("state_class"), "measurement");
        }
        // Three intervals of 20 s: a value that stops coming is unavailable after 60 s.
        EXPECT_EQ(config.at("expire_after"), 60);
      } else {
        EXPECT_EQ(component, "number");
        EXPECT_EQ(levels[3], "setpoint_set");
        EXPECT_EQ(config.at("command_topic"), "plant/line 1/5/setpoint/set");
        EXPECT_EQ(config.at("state_topic"), "plant/line 1/5/setpoint/state");
        EXPECT_EQ(config.at("unit_of_measurement"), "°C");
        EXPECT_LE(config.at("min").get<double>(), -999.0);
        EXPECT_GE(config.at("max").get<double>(), 9999.0);
      }
    }
  }
  // At least 30 s, however short the interval.
  EXPECT_EQ(ExpireAfterS(1), 30);
  EXPECT_EQ(ExpireAfterS(10), 30);
  EXPECT_EQ(ExpireAfterS(11), 33);
}

}  // namespace
}  // namespace rq30::cli
