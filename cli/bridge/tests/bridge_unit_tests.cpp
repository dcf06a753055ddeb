// The bridge's start-up checks and the messages it publishes besides the
// live samples, without a broker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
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
      {{"--broker", "mqtts://broker", "--cafile", "/no/such/ca.pem"}, "cannot read /no/such/ca.pem"},
      {{"--broker", ok, "--password-file", "/etc/hostname"}, "--password-file needs --user"},
      {{"--broker", ok, "--ha-discovery", "home/+"}, "wildcard"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--port", home.Dir() + "/no-line", "bridge"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Ctl(args);
    const std::string name = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(r.code, 2) << name << ": " << r.err;
    EXPECT_NE(r.err.find(c.fault), std::string::npos) << name << ": " << r.err;
    EXPECT_NE(r.err.find("usage: rq30ctl"), std::string::npos) << name;
  }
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
  EXPECT_EQ(DefaultPrefix("plc-7", "COM3", 12), "rq30/plc-7/COM3/12");
  EXPECT_EQ(DefaultPrefix("plc-7", "/dev/serial/by-id/usb-FTDI_X-if00", 0),
            "rq30/plc-7/usb-FTDI_X-if00/0");
  EXPECT_EQ(DefaultPrefix("a+b#c", "COM1", 1), "rq30/a_b_c/COM1/1");
  EXPECT_EQ(PrefixFault(DefaultPrefix("", "/dev/", 1)), "");

  testing::PrivateConfigHome home;
  const BridgeLine line{"COM2", 9600, 9, 0, false};
  BridgeOptions o = ParseBridgeOptions({"bridge", "--broker", "mqtt://b"}, line, "host");
  EXPECT_EQ(o.prefix, "rq30/host/COM2/9");
  EXPECT_EQ(o.intervalS, 1);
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

TEST(BridgeMessages, IdentAndHomeAssistantDiscovery) {
  TableImage image{};
  std::strcpy(image.deviceType, "VTQ45");
  std::strcpy(image.firmwareVersion, "FW-K-47-02");
  EXPECT_EQ(IdentJson(image).dump(),
            "{\"device\":\"VTQ45\",\"firmware\":\"FW-K-47-02\",\"variant\":2}");
  std::strcpy(image.firmwareVersion, "X\xE8");  // Windows-1250 č
  EXPECT_EQ(IdentJson(image).dump(), "{\"device\":\"VTQ45\",\"firmware\":\"X\xC4\x8D\",\"variant\":null}");

  const std::vector<MqttMessage> messages = HaDiscoveryMessages("ha", "plant/line 1/vtq", "FW-K-47-03");
  ASSERT_EQ(messages.size(), 8u);
  std::vector<std::string> topics;
  for (const MqttMessage& m : messages) {
    topics.push_back(m.topic);
    EXPECT_TRUE(m.retain);
    const nlohmann::json c = nlohmann::json::parse(m.payload);
    EXPECT_EQ(c["state_topic"], "plant/line 1/vtq/live");
    EXPECT_EQ(c["availability_topic"], "plant/line 1/vtq/status");
    EXPECT_EQ(c["device"]["sw_version"], "FW-K-47-03");
    EXPECT_EQ(c["device"]["identifiers"][0], "plant_line_1_vtq");
  }
  EXPECT_EQ(topics[0], "ha/sensor/plant_line_1_vtq/measured/config");
  EXPECT_EQ(topics[3], "ha/binary_sensor/plant_line_1_vtq/fault/config");
  EXPECT_EQ(topics[7], "ha/binary_sensor/plant_line_1_vtq/relay4/config");
  EXPECT_EQ(nlohmann::json::parse(messages[7].payload)["value_template"],
            "{{ 'ON' if value_json.relays[3] else 'OFF' }}");
  EXPECT_EQ(nlohmann::json::parse(messages[2].payload)["unit_of_measurement"], "%");
}

}  // namespace
}  // namespace rq30::cli
