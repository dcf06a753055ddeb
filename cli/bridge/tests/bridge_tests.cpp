// rq30ctl bridge as a child process, against a real mosquitto on 127.0.0.1
// and the simulator on a pty mapped to COM1 in a private configuration
// folder (which the child inherits), watched by a real MQTT client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "mqtt_fixture.h"
#include "recording_opener.h"
#include "sim_line.h"

namespace rq30 {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::MosquittoBroker;
using testing::MqttReceived;
using testing::MqttSubscriber;
using testing::SimLine;
using testing::SimLineOptions;

const char kPrefix[] = "plant/line1/vtq";
// The controller at address 5, under the line's prefix.
const std::string kAt5 = std::string(kPrefix) + "/5";

SimLineOptions ControllerAt5() {
  SimLineOptions o;
  o.addresses = {5};
  o.openPort = false;  // the bridge opens COM1 itself
  return o;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The bridge on COM1 at address 5, with extra arguments.
std::unique_ptr<ChildProcess> StartBridge(const std::string& dir, const std::string& broker,
                                          std::vector<std::string> extra = {},
                                          const std::string& port = "COM1") {
  std::vector<std::string> argv = {RQ30CTL_PATH, "--port", port, "--da", "5", "bridge",
                                   "--broker", broker, "--topic", kPrefix, "--interval", "1"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return std::make_unique<ChildProcess>(argv, dir + "/bridge.out", dir + "/bridge.err");
}

std::vector<MqttReceived> On(const std::vector<MqttReceived>& all, const std::string& leaf) {
  std::vector<MqttReceived> found;
  for (const MqttReceived& m : all) {
    if (m.topic == kAt5 + "/" + leaf) found.push_back(m);
  }
  return found;
}

std::time_t SampleTime(const nlohmann::json& live) {
  std::tm t{};
  strptime(live["time"].get<std::string>().c_str(), "%Y-%m-%dT%H:%M:%S", &t);
  return timegm(&t);  // the offset is the same for all, so it cancels out
}

void SetMeasured(SimLine& line, float value) {
  line.WithModel([value](sim::ControllerModel& m) { return m.Image().live.measured = value; });
}

// The whole life of one bridge: a broker that is not there yet, samples, a
// late subscriber, a controller that falls silent and comes back, a broker
// that restarts, and a clean stop.
TEST(Bridge, PublishesTheControllerAndKeepsRunning) {
  SimLine line(ControllerAt5());
  const std::string dir = line.home.Dir();
  SetMeasured(line, 21.5f);
  line.WithModel([](sim::ControllerModel& m) {
    m.Image().live.relays = 0x05;
    return 0;
  });
  MosquittoBroker broker(dir);
  const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker.Port());
  auto bridge = StartBridge(dir, url);

  // No broker at start: said once, tried again with back-off (the tries at
  // 0 s and 1 s fail), and joined once the broker is up.
  const auto told = testing::MqttClock::now() + 10s;
  while (ReadText(dir + "/bridge.err").find("cannot connect") == std::string::npos) {
    ASSERT_LT(testing::MqttClock::now(), told) << ReadText(dir + "/bridge.err");
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(1500ms);
  broker.Start();
  MqttSubscriber sub(broker.Port(), std::string(kPrefix) + "/#");

  // Three samples, each with the value the controller held then.
  const float values[] = {21.5f, 22.25f, -3.125f};
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(sub.WaitFor([k](const auto& all) { return On(all, "live").size() > std::size_t(k); },
                            15s))
        << k << ReadText(dir + "/bridge.err");
    const nlohmann::json live = nlohmann::json::parse(On(sub.Messages(), "live")[k].payload);
    EXPECT_EQ(live["measured"].get<double>(), values[k]) << live.dump();
    EXPECT_EQ(live["relays"], nlohmann::json::parse("[true,false,true,false]"));
    if (k < 2) SetMeasured(line, values[k + 1]);
  }
  {
    const auto lives = On(sub.Messages(), "live");
    for (int k = 1; k < 3; ++k) {
      EXPECT_EQ(SampleTime(nlohmann::json::parse(lives[k].payload)) -
                    SampleTime(nlohmann::json::parse(lives[k - 1].payload)),
                1);
      const auto gap = lives[k].at - lives[k - 1].at;
      EXPECT_GT(gap, 700ms);
      EXPECT_LT(gap, 1300ms);
      EXPECT_FALSE(lives[k].retained);
    }
  }
  EXPECT_EQ(Occurrences(ReadText(dir + "/bridge.err"), "cannot connect"), 1u)
      << ReadText(dir + "/bridge.err");

  // A client that comes later gets the identification and the status.
  {
    MqttSubscriber late(broker.Port(), kAt5 + "/+");
    ASSERT_TRUE(late.WaitForMessage(kAt5 + "/status", "online", 5s));
    ASSERT_TRUE(late.WaitFor([](const auto& all) { return !On(all, "ident").empty(); }, 5s));
    const auto all = late.Messages();
    EXPECT_TRUE(On(all, "status")[0].retained);
    EXPECT_TRUE(On(all, "ident")[0].retained);
    EXPECT_EQ(On(all, "ident")[0].payload,
              "{\"device\":\"VTQ45\",\"firmware\":\"FW-K-47-03\",\"variant\":3}");
  }

  // The controller falls silent, then answers again.
  std::size_t from = sub.Count();
  line.WithModel([](sim::ControllerModel& m) { return m.Injected().dropReplies = 1000000; });
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "no-reply", 15s, from));
  from = sub.Count();
  line.WithModel([](sim::ControllerModel& m) { return m.Injected().dropReplies = 0; });
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "online", 15s, from));

  // The broker stops and starts again on its port: samples resume by
  // themselves, and the retained state is there again.
  broker.Stop();
  broker.Start();
  MqttSubscriber again(broker.Port(), std::string(kPrefix) + "/#");
  SetMeasured(line, 30.5f);
  ASSERT_TRUE(again.WaitFor(
      [](const auto& all) {
        for (const MqttReceived& m : On(all, "live")) {
          if (nlohmann::json::parse(m.payload)["measured"] == 30.5) return true;
        }
        return false;
      },
      20s))
      << ReadText(dir + "/bridge.err");
  EXPECT_NE(ReadText(dir + "/bridge.err").find("connection lost"), std::string::npos);

  // SIGTERM: a clean stop that says "offline" itself.
  from = again.Count();
  bridge->Signal(SIGTERM);
  EXPECT_TRUE(again.WaitForMessage(kAt5 + "/status", "offline", 5s, from));
  EXPECT_TRUE(again.WaitForMessage(std::string(kPrefix) + "/status", "offline", 5s, from));
  EXPECT_EQ(bridge->Wait(5s), 0) << ReadText(dir + "/bridge.err");
}

// Nothing written to the controller: the bridge only reads.
TEST(Bridge, ReadsOnlyAndAKilledBridgeLeavesItsWill) {
  SimLine line(ControllerAt5());
  const std::string dir = line.home.Dir();
  const TableImage before = line.WithModel([](sim::ControllerModel& m) { return m.Image(); });
  MosquittoBroker broker(dir);
  broker.Start();
  MqttSubscriber sub(broker.Port(), std::string(kPrefix) + "/#");
  auto bridge = StartBridge(dir, "mqtt://127.0.0.1:" + std::to_string(broker.Port()),
                            {"--ha-discovery"});
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "online", 10s)) << ReadText(dir + "/bridge.err");
  ASSERT_TRUE(sub.WaitFor([](const auto& all) { return On(all, "live").size() >= 2; }, 10s));

  const std::size_t from = sub.Count();
  bridge->Signal(SIGKILL);
  EXPECT_EQ(bridge->Wait(5s), 128 + SIGKILL);
  // The bridge's own status is its will; the controller's keeps its last word.
  EXPECT_TRUE(sub.WaitForMessage(std::string(kPrefix) + "/status", "offline", 10s, from));

  const TableImage after = line.WithModel([](sim::ControllerModel& m) { return m.Image(); });
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  for (const sim::Request& q : line.Requests()) {
    EXPECT_NE(q.function, 0x63) << "a write reached the controller";
  }
  // Home Assistant finds the entities under its own prefix.
  MqttSubscriber ha(broker.Port(), "homeassistant/#");
  EXPECT_TRUE(ha.WaitFor([](const auto& all) { return all.size() >= 9; }, 5s));
}

// The adapter goes and its COM link with it: the bridge (run in this
// process, so that every path it opens is recorded) tries that link's path
// again at every sample and no other device, says so in its log, and reads
// again once the link is made anew.
TEST(Bridge, ARemovedComLinkIsRetriedOnItsOwnPathOnly) {
  SimLine line(ControllerAt5());
  const std::string dir = line.home.Dir();
  const std::string link = line.mapping.Path();
  testing::RecordingOpener opened({dir});
  MosquittoBroker broker(dir);
  broker.Start();
  MqttSubscriber sub(broker.Port(), std::string(kPrefix) + "/#");
  std::atomic<bool> stop{false};
  std::ostringstream out, err;
  cli::Io io{out, err, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
             [&stop] { return stop.load(); }};
  int code = -1;
  const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker.Port());
  struct Running {
    std::atomic<bool>& stop;
    std::thread thread;
    ~Running() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
  } bridge{stop, std::thread([&] {
             code = cli::Run({"--port", "COM1", "--da", "5", "bridge", "--broker", url, "--topic",
                              kPrefix, "--interval", "1"},
                             io);
           })};
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "online", 10s));

  std::size_t from = sub.Count();
  line.server.PullPlug();
  line.mapping.Remove();
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "no-reply", 10s, from));
  std::this_thread::sleep_for(2500ms);  // two or three samples without the line

  from = sub.Count();
  line.server.Start();
  line.mapping.Map(1, line.server.SlavePath());
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "online", 10s, from));
  stop = true;
  bridge.thread.join();
  EXPECT_EQ(code, 0);
  EXPECT_GE(opened.paths.size(), 3u);
  for (const std::string& path : opened.paths) EXPECT_EQ(path, link);
  const std::string log = err.str();
  EXPECT_NE(log.find("rq30ctl: line COM1: " + link + " -> /dev/pts/"), std::string::npos) << log;
  EXPECT_NE(log.find("COM1: " + link + " leads to no device"), std::string::npos) << log;
  EXPECT_NE(log.find("rq30ctl: line open again, COM1: " + link + " -> /dev/pts/"),
            std::string::npos)
      << log;
}

// The adapter is pulled out and plugged in again (a new device behind the
// same path): the bridge says no-reply, reopens the line by itself and
// identifies the controller again. The bridge opens a link of the test's
// own, so that it can never fall back to a real port while the pty is away.
TEST(Bridge, LineThatGoesAndComesBack) {
  SimLine line(ControllerAt5());
  const std::string dir = line.home.Dir();
  const std::string adapter = dir + "/adapter";
  std::filesystem::create_symlink(line.server.SlavePath(), adapter);
  MosquittoBroker broker(dir);
  broker.Start();
  MqttSubscriber sub(broker.Port(), std::string(kPrefix) + "/#");
  auto bridge = StartBridge(dir, "mqtt://127.0.0.1:" + std::to_string(broker.Port()), {}, adapter);
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "online", 10s)) << ReadText(dir + "/bridge.err");

  std::size_t from = sub.Count();
  line.server.PullPlug();
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "no-reply", 10s, from));
  EXPECT_NE(ReadText(dir + "/bridge.err").find("line " + adapter + " has gone"), std::string::npos)
      << ReadText(dir + "/bridge.err");

  line.WithModel([](sim::ControllerModel& m) {
    m.SetTexts("VTQ45", "FW-K-47-02");
    return 0;
  });
  from = sub.Count();
  line.server.Start();
  std::filesystem::create_symlink(line.server.SlavePath(), adapter + ".new");
  std::filesystem::rename(adapter + ".new", adapter);
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "online", 10s, from))
      << ReadText(dir + "/bridge.err");
  EXPECT_TRUE(sub.WaitForMessage(kAt5 + "/ident",
                                 "{\"device\":\"VTQ45\",\"firmware\":\"FW-K-47-02\",\"variant\":2}",
                                 5s, from));
  EXPECT_TRUE(sub.WaitFor(
      [from](const auto& all) {
        return !On(std::vector<MqttReceived>(all.begin() + static_cast<long>(from), all.end()),
                   "live")
                    .empty();
      },
      5s));
  EXPECT_EQ(bridge->Wait(0ms), -1);  // still running
}

// Three controllers on one line (each its own memory), one bridge: each on
// its own topics with its own values; one falls silent and is only probed,
// once per --retry, while the other two keep their one-second grid.
TEST(Bridge, EveryControllerOfTheLineAndOneThatFallsSilent) {
  SimLineOptions o;
  o.addresses = {1};
  o.others = {2, 5};
  o.openPort = false;
  SimLine line(o);
  const std::string dir = line.home.Dir();
  const std::map<int, float> measured = {{1, 11.5f}, {2, 22.25f}, {5, 55.75f}};
  for (const auto& [da, value] : measured) {
    line.WithModelAt(static_cast<uint8_t>(da), [value = value](sim::ControllerModel& m) {
      return m.Image().live.measured = value;
    });
  }
  line.WithModelAt(2, [](sim::ControllerModel& m) {
    m.SetTexts("VTQ45", "FW-K-47-01");
    return 0;
  });
  MosquittoBroker broker(dir);
  broker.Start();
  MqttSubscriber sub(broker.Port(), std::string(kPrefix) + "/#");
  ChildProcess bridge({RQ30CTL_PATH, "--port", "COM1", "--da", "1,2", "bridge", "--da", "5",
                       "--broker", "mqtt://127.0.0.1:" + std::to_string(broker.Port()), "--topic",
                       kPrefix, "--name", "5=kiln", "--interval", "1", "--retry", "3"},
                      dir + "/bridge.out", dir + "/bridge.err");
  const std::map<int, std::string> topic = {{1, std::string(kPrefix) + "/1"},
                                            {2, std::string(kPrefix) + "/2"},
                                            {5, std::string(kPrefix) + "/kiln"}};
  // The live samples of one controller among `all`, from message `from` on.
  auto livesIn = [&](const std::vector<MqttReceived>& all, int da, std::size_t from = 0) {
    std::vector<MqttReceived> found;
    for (std::size_t i = from; i < all.size(); ++i) {
      if (all[i].topic == topic.at(da) + "/live") found.push_back(all[i]);
    }
    return found;
  };
  auto lives = [&](int da, std::size_t from = 0) { return livesIn(sub.Messages(), da, from); };

  // Each controller on its own topics, with its own values and ident.
  ASSERT_TRUE(sub.WaitFor(
      [&](const auto& all) {
        return livesIn(all, 1).size() >= 2 && livesIn(all, 2).size() >= 2 &&
               livesIn(all, 5).size() >= 2;
      },
      15s))
      << ReadText(dir + "/bridge.err");
  for (const auto& [da, value] : measured) {
    EXPECT_EQ(nlohmann::json::parse(lives(da)[0].payload)["measured"].get<double>(), value) << da;
    EXPECT_TRUE(sub.WaitForMessage(topic.at(da) + "/status", "online", 1s)) << da;
  }
  EXPECT_TRUE(sub.WaitForMessage(std::string(kPrefix) + "/status", "online", 1s));
  EXPECT_TRUE(sub.WaitForMessage(topic.at(2) + "/ident",
                                 "{\"device\":\"VTQ45\",\"firmware\":\"FW-K-47-01\",\"variant\":1}",
                                 1s));
  EXPECT_TRUE(sub.WaitForMessage(topic.at(5) + "/ident",
                                 "{\"device\":\"VTQ45\",\"firmware\":\"FW-K-47-03\",\"variant\":3}",
                                 1s));

  // Address 2 falls silent.
  std::size_t from = sub.Count();
  line.WithModelAt(2, [](sim::ControllerModel& m) { return m.Injected().dropReplies = 1000000; });
  ASSERT_TRUE(sub.WaitForMessage(topic.at(2) + "/status", "no-reply", 10s, from))
      << ReadText(dir + "/bridge.err");
  // That first failed read cost the link's repeats, once: the round it
  // was in ends late. From the next round on the others keep the grid.
  from = sub.Count();
  ASSERT_TRUE(sub.WaitFor([&](const auto& all) { return !livesIn(all, 1, from).empty(); }, 5s));
  from = sub.Count();
  line.WithModelAt(2, [](sim::ControllerModel& m) {
    m.ClearRequests();
    return 0;
  });
  const auto silentFrom = testing::MqttClock::now();
  ASSERT_TRUE(sub.WaitFor([&](const auto& all) { return livesIn(all, 1, from).size() >= 7; }, 15s));
  const double silentS =
      std::chrono::duration<double>(testing::MqttClock::now() - silentFrom).count();
  for (const int da : {1, 5}) {
    const auto samples = lives(da, from);
    ASSERT_GE(samples.size(), 6u) << da;
    for (std::size_t k = 1; k < samples.size(); ++k) {
      // On consecutive seconds of the grid, none late or missed.
      EXPECT_EQ(SampleTime(nlohmann::json::parse(samples[k].payload)) -
                    SampleTime(nlohmann::json::parse(samples[k - 1].payload)),
                1)
          << da << " sample " << k;
      EXPECT_LT(samples[k].at - samples[k - 1].at, 1400ms) << da << " sample " << k;
    }
  }
  EXPECT_TRUE(lives(2, from).empty());
  // Only probes reached the silent controller, about one per 3 s, no reads.
  const std::vector<sim::Request> asked =
      line.WithModelAt(2, [](sim::ControllerModel& m) { return m.Requests(); });
  for (const sim::Request& q : asked) EXPECT_EQ(q.function, 0x69) << "a read of the silent one";
  EXPECT_GE(asked.size(), 1u);
  EXPECT_LE(asked.size(), static_cast<std::size_t>(silentS / 3) + 1) << silentS << " s";

  // It answers again: online, and its samples resume.
  from = sub.Count();
  line.WithModelAt(2, [](sim::ControllerModel& m) { return m.Injected().dropReplies = 0; });
  ASSERT_TRUE(sub.WaitForMessage(topic.at(2) + "/status", "online", 10s, from))
      << ReadText(dir + "/bridge.err");
  EXPECT_TRUE(sub.WaitFor([&](const auto& all) { return livesIn(all, 2, from).size() >= 2; }, 5s));
  EXPECT_EQ(nlohmann::json::parse(lives(2, from).back().payload)["measured"].get<double>(), 22.25);

  bridge.Signal(SIGTERM);
  EXPECT_EQ(bridge.Wait(5s), 0);
  for (const int da : {1, 2, 5}) {
    EXPECT_TRUE(sub.WaitForMessage(topic.at(da) + "/status", "offline", 5s, from)) << da;
  }
}

// The setpoint from the broker: what arrived at the controllers for each
// command, judged on their whole memory. Address 1 runs firmware 1 (a
// single setpoint in table 0), address 2 firmware 3 (setpoint programs).
TEST(Bridge, SetpointCommandsWrittenOrRefused) {
  SimLineOptions o;
  o.addresses = {1};
  o.others = {2};
  o.openPort = false;
  SimLine line(o);
  const std::string dir = line.home.Dir();
  line.WithModelAt(1, [](sim::ControllerModel& m) {
    m.SetFirmware(sim::Firmware::V1);
    m.Image().sp = 55.0f;
    return 0;
  });
  MosquittoBroker broker(dir);
  broker.Start();
  MqttSubscriber sub(broker.Port(), std::string(kPrefix) + "/#");
  MqttSubscriber ha(broker.Port(), "homeassistant/#");
  // A command left retained on the broker: handed over at the bridge's
  // connection, after who knows how long, and refused.
  const std::string set1 = std::string(kPrefix) + "/1/setpoint/set";
  ASSERT_TRUE(sub.Publish(set1, "70", true));
  ChildProcess bridge({RQ30CTL_PATH, "--port", "COM1", "--da", "1,2", "bridge", "--broker",
                       "mqtt://127.0.0.1:" + std::to_string(broker.Port()), "--topic", kPrefix,
                       "--allow-setpoint", "--insecure-writes", "--ha-discovery"},
                      dir + "/bridge.out", dir + "/bridge.err");
  for (const char* da : {"1", "2"}) {
    ASSERT_TRUE(sub.WaitForMessage(std::string(kPrefix) + "/" + da + "/status", "online", 10s))
        << ReadText(dir + "/bridge.err");
  }
  {
    const std::string error = std::string(kPrefix) + "/1/setpoint/error";
    ASSERT_TRUE(sub.WaitForMessage(
        error,
        "{\"request\":\"70\",\"error\":\"a retained command is not taken; publish it without"
        " retain\"}",
        10s))
        << ReadText(dir + "/bridge.err");
    // Taken away: the bridge hears an empty command, not a number.
    ASSERT_TRUE(sub.Publish(set1, "", true));
    ASSERT_TRUE(sub.WaitForMessage(error, "{\"request\":\"\",\"error\":\"not a number\"}", 10s));
    line.WithModelAt(1, [](sim::ControllerModel& m) {
      EXPECT_EQ(m.Image().sp, 55.0f);
      for (const sim::Request& q : m.Requests()) EXPECT_NE(q.function, 0x63);
      return 0;
    });
  }
  // The number entity is offered for the controller that has a setpoint.
  EXPECT_TRUE(ha.WaitFor(
      [](const auto& all) {
        for (const MqttReceived& m : all) {
          if (m.topic == "homeassistant/number/plant_line1_vtq_1/setpoint_set/config") return true;
        }
        return false;
      },
      5s));

  const struct {
    int da;
    const char* payload;
    float strs, ends;  // the controller's measuring range for the case
    const char* result;  // the state written, or a part of the refusal
    bool accepted;
  } cases[] = {
      {1, "60.5", 0, 400, "60.5", true},
      {1, " 400 ", 0, 400, "400", true},
      {1, "-999.9", -2000, 20000, "-999.9", true},
      {1, "9999.75", -2000, 20000, "9999.75", true},
      {1, "-1000", -2000, 20000, "-999 to 9999", false},
      {1, "10000", -2000, 20000, "-999 to 9999", false},
      {1, "400.5", 0, 400, "measuring range 0 to 400", false},
      {1, "-0.5", 0, 400, "measuring range", false},
      {1, "abc", 0, 400, "not a number", false},
      {1, "", 0, 400, "not a number", false},
      {1, "21,5", 0, 400, "not a number", false},
      {1, "nan", 0, 400, "not a number", false},
      {1, "0x10", 0, 400, "not a number", false},
      {1, "1e39", 0, 400, "not a number", false},
      {1, "{\"value\": 50}", 0, 400, "not a number", false},
      {2, "50", 0, 400, "no single setpoint", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.da) + " \"" + c.payload + "\"");
    line.WithModelAt(static_cast<uint8_t>(c.da), [&c](sim::ControllerModel& m) {
      m.Image().sensor.strs = c.strs;
      m.Image().sensor.ends = c.ends;
      m.ClearRequests();
      return 0;
    });
    const TableImage before1 =
        line.WithModelAt(1, [](sim::ControllerModel& m) { return m.Image(); });
    const TableImage before2 =
        line.WithModelAt(2, [](sim::ControllerModel& m) { return m.Image(); });
    const std::string at = std::string(kPrefix) + "/" + std::to_string(c.da);
    const std::size_t from = sub.Count();
    ASSERT_TRUE(sub.Publish(at + "/setpoint/set", c.payload));
    ASSERT_TRUE(sub.WaitFor(
        [&](const auto& all) {
          for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].topic == at + "/setpoint/state" || all[i].topic == at + "/setpoint/error") {
              return true;
            }
          }
          return false;
        },
        10s))
        << ReadText(dir + "/bridge.err");
    const std::vector<MqttReceived> all = sub.Messages();
    const auto reply =
        std::find_if(all.begin() + static_cast<long>(from), all.end(), [&](const MqttReceived& m) {
          return m.topic.rfind(at + "/setpoint/", 0) == 0 && m.topic != at + "/setpoint/set";
        });
    ASSERT_NE(reply, all.end());
    TableImage after1 = line.WithModelAt(1, [](sim::ControllerModel& m) { return m.Image(); });
    const TableImage after2 =
        line.WithModelAt(2, [](sim::ControllerModel& m) { return m.Image(); });
    if (c.accepted) {
      EXPECT_EQ(reply->topic, at + "/setpoint/state");
      EXPECT_EQ(reply->payload, c.result);
      EXPECT_EQ(after1.sp, std::stof(c.result));
      // The one value asked for (the controller's setpoint list shares its
      // first slot with SP); nothing else changed.
      EXPECT_EQ(after1.setpointList[0], after1.sp);
      after1.sp = before1.sp;
      after1.setpointList[0] = before1.setpointList[0];
    } else {
      EXPECT_EQ(reply->topic, at + "/setpoint/error");
      EXPECT_FALSE(reply->retained);
      const nlohmann::json error = nlohmann::json::parse(reply->payload);
      EXPECT_EQ(error["request"], c.payload);
      EXPECT_NE(error["error"].get<std::string>().find(c.result), std::string::npos) << error;
    }
    EXPECT_EQ(std::memcmp(&before1, &after1, sizeof before1), 0);
    EXPECT_EQ(std::memcmp(&before2, &after2, sizeof before2), 0);
    // Written only when accepted, and never stored to EEPROM.
    for (const int da : {1, 2}) {
      int writes = 0, stores = 0;
      line.WithModelAt(static_cast<uint8_t>(da), [&](sim::ControllerModel& m) {
        for (const sim::Request& q : m.Requests()) writes += q.function == 0x63;
        stores = m.EepromStores();
        return 0;
      });
      EXPECT_EQ(writes, c.accepted && da == c.da ? 1 : 0) << da;
      EXPECT_EQ(stores, 0) << da;
    }
  }
  // The last state written is kept for whoever subscribes later.
  {
    MqttSubscriber late(broker.Port(), std::string(kPrefix) + "/1/setpoint/state");
    EXPECT_TRUE(late.WaitFor([](const auto& all) { return !all.empty(); }, 5s));
    const auto all = late.Messages();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].payload, "9999.75");
    EXPECT_TRUE(all[0].retained);
  }
  // Each write is in the bridge's log with the controller, old and new value.
  EXPECT_NE(ReadText(dir + "/bridge.err").find("address 1 on COM1: setpoint 55 -> 60.5"),
            std::string::npos)
      << ReadText(dir + "/bridge.err");
  bridge.Signal(SIGTERM);
  EXPECT_EQ(bridge.Wait(5s), 0);
}

// Without --allow-setpoint the bridge takes no command: nothing is written.
TEST(Bridge, WithoutTheOptionNoSetpointIsWritten) {
  SimLineOptions o = ControllerAt5();
  SimLine line(o);
  const std::string dir = line.home.Dir();
  line.WithModel([](sim::ControllerModel& m) {
    m.SetFirmware(sim::Firmware::V1);
    return 0;
  });
  MosquittoBroker broker(dir);
  broker.Start();
  MqttSubscriber sub(broker.Port(), std::string(kPrefix) + "/#");
  auto bridge = StartBridge(dir, "mqtt://127.0.0.1:" + std::to_string(broker.Port()));
  ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "online", 10s)) << ReadText(dir + "/bridge.err");
  const TableImage before = line.WithModel([](sim::ControllerModel& m) { return m.Image(); });
  const std::size_t from = sub.Count();
  ASSERT_TRUE(sub.Publish(kAt5 + "/setpoint/set", "60.5"));
  // Three samples later still nothing.
  EXPECT_TRUE(sub.WaitFor(
      [&](const auto& all) {
        return std::count_if(all.begin() + static_cast<long>(from), all.end(),
                             [](const MqttReceived& m) { return m.topic == kAt5 + "/live"; }) >= 3;
      },
      10s));
  const TableImage after = line.WithModel([](sim::ControllerModel& m) { return m.Image(); });
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  for (const sim::Request& q : line.Requests()) EXPECT_NE(q.function, 0x63);
  for (const MqttReceived& m : sub.Messages()) {
    EXPECT_EQ(m.topic.find("/setpoint/state"), std::string::npos);
    EXPECT_EQ(m.topic.find("/setpoint/error"), std::string::npos);
  }
}

// Certificates and a password made here; the broker takes TLS only.
class BridgeTls : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string& d = line.home.Dir();
    const std::string ssl = std::string(OPENSSL) + " ";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string quiet = " >>" + d + "/openssl.log 2>&1";
    {
      std::ofstream ext(d + "/ext");
      ext << "subjectAltName=IP:127.0.0.1\n";
    }
    ASSERT_EQ(std::system((ssl + "req -x509" + ec + "-keyout " + d + "/ca.key -out " + d +
                           "/ca.pem -days 2 -subj /CN=rq30-test-ca" + quiet).c_str()), 0);
    ASSERT_EQ(std::system((ssl + "req -x509" + ec + "-keyout " + d + "/other.key -out " + d +
                           "/other.pem -days 2 -subj /CN=rq30-other-ca" + quiet).c_str()), 0);
    ASSERT_EQ(std::system((ssl + "req" + ec + "-keyout " + d + "/server.key -out " + d +
                           "/server.csr -subj /CN=127.0.0.1" + quiet).c_str()), 0);
    ASSERT_EQ(std::system((ssl + "x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " +
                           d + "/ca.key -CAcreateserial -out " + d + "/server.pem -days 2 -extfile " +
                           d + "/ext" + quiet).c_str()), 0);
    ASSERT_EQ(std::system((std::string(MOSQUITTO_PASSWD) + " -b -c " + d + "/users bridge s3cret" +
                           quiet).c_str()), 0);
    chmod((d + "/users").c_str(), 0600);
    password = d + "/password";
    {
      std::ofstream p(password);
      p << "s3cret\n";
    }
    chmod(password.c_str(), 0600);
    std::string config = "allow_anonymous false\npassword_file " + d + "/users\ncertfile " + d +
                         "/server.pem\nkeyfile " + d + "/server.key\n";
    if (geteuid() == 0) config += "user root\n";  // else mosquitto drops to its own user
    broker = std::make_unique<MosquittoBroker>(d, config);
    broker->Start();
    url = "mqtts://127.0.0.1:" + std::to_string(broker->Port());
  }

  SimLine line{ControllerAt5()};
  std::unique_ptr<MosquittoBroker> broker;
  std::string url;
  std::string password;
};

TEST_F(BridgeTls, ConnectsWithTheRightCaAndRefusesTheRest) {
  const std::string& d = line.home.Dir();
  MqttSubscriber sub(broker->Port(), std::string(kPrefix) + "/#",
                     {"bridge", "s3cret", d + "/ca.pem"});
  {
    auto bridge = StartBridge(d, url, {"--cafile", d + "/ca.pem", "--user", "bridge",
                                       "--password-file", password});
    ASSERT_TRUE(sub.WaitForMessage(kAt5 + "/status", "online", 10s)) << ReadText(d + "/bridge.err");
    ASSERT_TRUE(sub.WaitFor([](const auto& all) { return !On(all, "live").empty(); }, 10s));
    bridge->Signal(SIGTERM);
    EXPECT_EQ(bridge->Wait(5s), 0);
  }
  // A broker certificate signed by another CA: refused at start, exit 1.
  {
    auto bridge = StartBridge(d, url, {"--cafile", d + "/other.pem", "--user", "bridge",
                                       "--password-file", password});
    EXPECT_EQ(bridge->Wait(15s), 1) << ReadText(d + "/bridge.err");
    EXPECT_NE(ReadText(d + "/bridge.err").find("TLS handshake failed"), std::string::npos)
        << ReadText(d + "/bridge.err");
  }
  // A wrong password: refused by the broker at start, exit 1.
  {
    const std::string wrong = d + "/wrong";
    {
      std::ofstream p(wrong);
      p << "guess\n";
    }
    chmod(wrong.c_str(), 0600);
    auto bridge = StartBridge(d, url, {"--cafile", d + "/ca.pem", "--user", "bridge",
                                       "--password-file", wrong});
    EXPECT_EQ(bridge->Wait(15s), 1) << ReadText(d + "/bridge.err");
  }
  // A password file others may read: refused before anything is opened.
  {
    chmod(password.c_str(), 0644);
    auto bridge = StartBridge(d, url, {"--cafile", d + "/ca.pem", "--user", "bridge",
                                       "--password-file", password});
    EXPECT_EQ(bridge->Wait(5s), 2);
    EXPECT_NE(ReadText(d + "/bridge.err").find("others may read"), std::string::npos);
  }
}

}  // namespace
}  // namespace rq30
