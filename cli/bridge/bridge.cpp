// The bridge's loop: every controller of the line sampled on each grid point
// of the wall clock, the broker's traffic in between. Everything runs on
// this one thread, the serial line as everywhere in the program;
// libmosquitto is driven from here.
#include "bridge.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>

#include "bridge_messages.h"
#include "cli_support.h"
#include "line_opener.h"
#include "link.h"
#include "live_json.h"
#include "mqtt_session.h"
#include "protocol.h"
#include "serial_port.h"
#include "setpoint_write.h"
#include "trace_port.h"
#include "watched_port.h"

namespace rq30::cli {

namespace {

using SystemClock = std::chrono::system_clock;

const char kShortUsage[] =
    "usage: rq30ctl [--port P] [--baud B] [--da A[,A...]] [--sa A] bridge --broker URL\n"
    "       [--topic PREFIX] [--name A=NAME]... [--interval S] [--retry S]\n"
    "       [--user U --password-file F] [--cafile F] [--cert F --key F] [--insecure]\n"
    "       [--allow-setpoint [--insecure-writes]] [--ha-discovery [PREFIX]]\n"
    "       (rq30ctl bridge --help)\n";

// The serial line: opened at start, reopened (on its own path, never
// another) after the device has gone, once per sample.
class Line {
 public:
  Line(const BridgeLine& line, Io& io) : line_(line), io_(io), watched_(port_) {
    if (line.trace) trace_ = std::make_unique<TracePort>(watched_, io.err);
    port_.SetBaudRate(line.baud);
  }

  // What the controllers' links talk through.
  Port* Wire() { return trace_ ? static_cast<Port*>(trace_.get()) : &watched_; }

  // True when the line is open, opening it if needed: the first time as
  // the command line named it, then always the same path again.
  bool Open() {
    if (port_.IsOpen()) return true;
    try {
      if (opener_.Resolved()) {
        opener_.Reopen();
      } else {
        opener_.Open(line_.port);
      }
    } catch (const std::exception& e) {
      if (!openFailureReported_) {
        io_.err << "rq30ctl: " << OpenFailure(e.what(), opener_.Report())
                << "; trying the same path again every sample\n";
      }
      openFailureReported_ = true;
      reportedClosed_ = true;
      return false;
    }
    openFailureReported_ = false;
    io_.err << "rq30ctl: line " << (reportedClosed_ ? "open again, " : "")
            << DescribeLine(opener_.Report()) << '\n';
    reportedClosed_ = false;
    watched_.Reset();
    return true;
  }

  // After an exchange that failed: a device that has gone is closed.
  // True when the line, not the controller, is to blame.
  bool CheckGone() {
    if (!port_.IsOpen()) return true;
    if (!watched_.Failed()) return false;
    io_.err << "rq30ctl: line " << line_.port << " has gone; reopening it every sample\n";
    reportedClosed_ = true;
    port_.ClosePort();
    return true;
  }

 private:
  BridgeLine line_;
  Io& io_;
  SerialPort port_;
  LineOpener opener_{port_};
  WatchedPort watched_;
  std::unique_ptr<TracePort> trace_;
  bool reportedClosed_ = false;
  bool openFailureReported_ = false;  // once per loss, the device and why
};

// One controller of the line: its own table image and link (so that no
// value of one controller can be published as another's), its topics and
// what the broker last heard of it.
struct Station {
  Station(const BridgeController& c, const BridgeLine& line, Port* wire, Io& io)
      : da(c.da), prefix(c.prefix), link(image, wire) {
    link.SetPause(io.pause);
    link.SetDeviceAddress(c.da);
    link.SetComputerAddress(line.sa);
    // The status topic and standard error tell of failures once per change.
    link.SetReporter([](const std::string&, const std::string&) {});
  }

  int da;
  std::string prefix;
  TableImage image{};
  Link link;
  std::string status;  // "", "online" or "no-reply"
  bool identDue = true;
  std::string ident, firmware, model;
  int variant = 0;  // 1..3 once identified
  // Did not answer its last read: probed once every retry, not read.
  bool silent = false;
  SystemClock::time_point nextTry;
};

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}

// The first grid point of `intervalS` seconds after `t`.
std::time_t NextGridPoint(std::time_t t, int intervalS) { return (t / intervalS + 1) * intervalS; }

class Bridge {
 public:
  Bridge(const BridgeOptions& options, const BridgeLine& line, const std::string& password, Io& io)
      : o_(options),
        line_(line),
        io_(io),
        mqtt_(options, password, "rq30-" + options.prefix, options.prefix + "/status", io.err),
        wire_(line, io) {
    for (const BridgeController& c : options.controllers) {
      stations_.push_back(std::make_unique<Station>(c, line, wire_.Wire(), io));
    }
    mqtt_.SetOnConnected([this] { PublishState(); });
    mqtt_.SetOnMessage([this](const std::string& topic, const std::string& payload, bool retained) {
      // Taken between samples, in the order they came.
      commands_.push_back({topic, payload, retained});
    });
  }

  int Run() {
    wire_.Open();
    std::time_t next = NextGridPoint(SystemClock::to_time_t(SystemClock::now()), o_.intervalS);
    while (!io_.interrupted()) {
      const auto due = SystemClock::from_time_t(next);
      auto now = SystemClock::now();
      if (now >= due) {
        Sample(next);
        // The silent ones in what is left of the interval.
        TryTheSilent();
        next = NextGridPoint(std::max(next, SystemClock::to_time_t(SystemClock::now())),
                             o_.intervalS);
        continue;
      }
      // A long interval: a probe due between samples runs when the next
      // sample is far enough away not to be delayed by it.
      if (due - now > std::chrono::seconds(1)) {
        TryTheSilent();
        now = SystemClock::now();
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
      if (!mqtt_.Service(static_cast<int>(std::clamp<long long>(left + 1, 1, 100)))) {
        return kFailed;
      }
      TakeCommands();
    }
    for (auto& s : stations_) {
      if (!s->status.empty()) mqtt_.Publish(s->prefix + "/status", "offline", 1, true);
    }
    mqtt_.Close(o_.prefix + "/status", "offline", 2000);
    return kOk;
  }

 private:
  // Every controller that answers, in the order of --da, with this grid
  // point as their samples' time.
  void Sample(std::time_t when) {
    for (auto& s : stations_) {
      if (io_.interrupted()) return;
      if (!s->silent) Read(*s, when);
    }
  }

  // One probe, without repeats, for each silent controller whose retry is
  // due; one that answers is read again from the next grid point on.
  void TryTheSilent() {
    for (auto& s : stations_) {
      if (io_.interrupted()) return;
      const auto now = SystemClock::now();
      if (!s->silent || now < s->nextTry) continue;
      s->nextTry = now + std::chrono::seconds(o_.retryS);
      if (!wire_.Open()) continue;
      if (!s->link.ProbeAddress()) {
        wire_.CheckGone();
        continue;
      }
      s->silent = false;
    }
  }

  void Read(Station& s, std::time_t when) {
    if (!wire_.Open() || !s.link.ReadTable(kLiveTable)) {
      // A line that has gone is reopened every sample; a controller that
      // is silent on a sound line is only probed from now on.
      if (!wire_.CheckGone()) {
        s.silent = true;
        s.nextTry = SystemClock::now() + std::chrono::seconds(o_.retryS);
      }
      s.identDue = true;  // whoever answers next may be another controller
      SetStatus(s, "no-reply");
      return;
    }
    if (s.identDue && s.link.ReadDeviceType() && s.link.ReadFirmwareVersion()) {
      s.identDue = false;
      const nlohmann::ordered_json ident = IdentJson(s.image);
      s.ident = ident.dump();
      s.firmware = ident["firmware"].get<std::string>();
      s.model = ident["device"].get<std::string>();
      s.variant = ident["variant"].is_number() ? ident["variant"].get<int>() : 0;
      mqtt_.Publish(s.prefix + "/ident", s.ident, 1, true);
      PublishDiscovery(s);
    }
    SetStatus(s, "online");
    mqtt_.Publish(s.prefix + "/live", LiveJson(s.image.live, when).dump(), 0, false);
  }

  void SetStatus(Station& s, const std::string& status) {
    if (status == s.status) return;
    const std::string where = "rq30ctl: address " + std::to_string(s.da) + " on " + line_.port;
    if (status == "no-reply") {
      io_.err << where << ": no reply; trying it every " << o_.retryS << " s\n";
    } else if (!s.status.empty()) {
      io_.err << where << ": answers again\n";
    }
    s.status = status;
    mqtt_.Publish(s.prefix + "/status", s.status, 1, true);
  }

  struct Command {
    std::string topic, payload;
    bool retained;
  };

  void TakeCommands() {
    while (!commands_.empty() && !io_.interrupted()) {
      const Command c = commands_.front();
      commands_.pop_front();
      for (auto& s : stations_) {
        if (c.topic == s->prefix + "/setpoint/set") Setpoint(*s, c.payload, c.retained);
      }
    }
  }

  // One setpoint command: written and confirmed, or refused with the reason.
  void Setpoint(Station& s, const std::string& payload, bool retained) {
    const std::string where = "rq30ctl: address " + std::to_string(s.da) + " on " + line_.port;
    auto refuse = [&](const std::string& why) {
      io_.err << where << ": setpoint " << payload << " refused: " << why << '\n';
      mqtt_.Publish(s.prefix + "/setpoint/error",
                    nlohmann::ordered_json{{"request", payload}, {"error", why}}.dump(), 1, false);
    };
    if (retained) {
      // The broker would hand it over again at every connection.
      refuse("a retained command is not taken; publish it without retain");
      return;
    }
    const std::optional<float> value = ParseSetpoint(payload);
    if (!value) {
      refuse("not a number");
      return;
    }
    if (s.silent || s.status != "online" || s.identDue) {
      refuse("the controller does not answer");
      return;
    }
    if (!wire_.Open()) {
      refuse("the line is not open");
      return;
    }
    const SetpointResult r = WriteSetpoint(s.link, s.image, s.variant, *value);
    if (r.written) {
      io_.err << where << ": setpoint " << SetpointText(r.before) << " -> " << SetpointText(*value)
              << ", written to working memory (not EEPROM)"
              << (r.error.empty() ? " and read back" : "; " + r.error) << '\n';
    }
    if (!r.error.empty()) {
      wire_.CheckGone();
      if (!r.written) {
        refuse(r.error);
      } else {
        mqtt_.Publish(s.prefix + "/setpoint/error",
                      nlohmann::ordered_json{{"request", payload}, {"error", r.error}}.dump(), 1,
                      false);
      }
      return;
    }
    mqtt_.Publish(s.prefix + "/setpoint/state", SetpointText(r.after), 1, true);
  }

  // On every new connection: what the broker should hold for late
  // subscribers, newest first known.
  void PublishState() {
    mqtt_.Publish(o_.prefix + "/status", "online", 1, true);
    for (auto& s : stations_) {
      if (o_.allowSetpoint) mqtt_.Subscribe(s->prefix + "/setpoint/set");
      if (!s->ident.empty()) mqtt_.Publish(s->prefix + "/ident", s->ident, 1, true);
      if (!s->status.empty()) mqtt_.Publish(s->prefix + "/status", s->status, 1, true);
      PublishDiscovery(*s);
    }
  }

  void PublishDiscovery(const Station& s) {
    if (!o_.haDiscovery) return;
    DiscoveredController c;
    c.prefix = s.prefix;
    c.bridgeTopic = o_.prefix + "/status";
    c.line = o_.prefix;
    c.model = s.model;
    c.firmware = s.firmware;
    c.intervalS = o_.intervalS;
    c.setpoint = o_.allowSetpoint && s.variant == 1;
    for (const MqttMessage& m : HaDiscoveryMessages(o_.haPrefix, c)) {
      mqtt_.Publish(m.topic, m.payload, 1, m.retain);
    }
  }

  const BridgeOptions& o_;
  BridgeLine line_;
  Io& io_;
  MqttSession mqtt_;
  Line wire_;
  std::vector<std::unique_ptr<Station>> stations_;
  std::deque<Command> commands_;
};

}  // namespace

int RunBridge(const BridgeLine& line, const std::vector<std::string>& command, Io& io) {
  try {
    const BridgeOptions options = ParseBridgeOptions(command, line, HostName());
    if (options.help) {
      io.out << options.helpText;
      return kOk;
    }
    const std::string password =
        options.passwordFile.empty() ? std::string() : ReadPasswordFile(options.passwordFile);
    Bridge bridge(options, line, password, io);
    return bridge.Run();
  } catch (const BridgeUsageError& e) {
    io.err << "rq30ctl: " << e.what() << '\n' << kShortUsage;
    return kUsage;
  } catch (const std::exception& e) {
    io.err << "rq30ctl: " << e.what() << '\n';
    return kFailed;
  }
}

}  // namespace rq30::cli
