/*
 * Parses the arguments of the bridge subcommand with CLI11 into BridgeOptions, then checks them in
 * a fixed order: broker URL, topic prefix, interval and retry, the controllers and their names,
 * the discovery prefix, the TLS and login combinations, the rules for setpoint writes, and last
 * the readability of the certificate files. Each rejection throws BridgeUsageError with a message
 * naming the option. A help request returns early with only help and helpText set.
 * ReadPasswordFile is separate and is called after parsing, once the path is known.
 */
#include "bridge_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include <CLI/CLI.hpp>

namespace rq30::cli {

namespace {

// The body of the --help text; the footer set in ParseBridgeOptions follows it.
const char kDescription[] =
    "Publishes the live values of every controller of one line (--da 1,2,5) to an\n"
    "MQTT broker, read-only. PREFIX is the line's (default rq30/<host>/<port>);\n"
    "each controller is published under PREFIX/A, A its address or its --name:\n"
    "  PREFIX/A/live    every sample, the JSON object of `rq30ctl --json live`, QoS 0\n"
    "  PREFIX/A/ident   {\"device\", \"firmware\", \"variant\"}, retained; sent when the\n"
    "                   controller first answers and whenever it answers again after\n"
    "                   the line or the controller was away\n"
    "  PREFIX/A/status  retained: online, no-reply (a read failed), offline (stopped)\n"
    "  PREFIX/status    the bridge's own, retained: online, offline (stopped; also\n"
    "                   the connection's last will)\n"
    "Samples are taken on the wall clock's grid of S seconds, every controller in\n"
    "turn. A controller that stops answering does not hold the others: after its\n"
    "first failed read it is probed once (no repeats) every --retry seconds, and\n"
    "read again on the grid once it answers.\n"
    "With --allow-setpoint it takes PREFIX/A/setpoint/set: a plain number inside\n"
    "the controller's measuring range (STRS..ENDS) and the editor's setpoint range\n"
    "(-999 to 9999) is written to the setpoint of a firmware 1 controller (table 0),\n"
    "to its working memory only (never stored to EEPROM), read back and confirmed on\n"
    "PREFIX/A/setpoint/state (retained); anything else, a command the broker kept\n"
    "retained (handed over at a connection), or a controller of another firmware,\n"
    "is refused on PREFIX/A/setpoint/error with the reason, and nothing is written.\n"
    "Each write goes to standard error with the address, the old and the new value.\n"
    "Without the option nothing is written.\n"
    "The bridge runs until SIGTERM or Ctrl+C; a lost broker, a lost line or a silent\n"
    "controller do not end it. It reconnects to the broker with back-off (1, 2, 4\n"
    "... at most 30 s between tries). While the broker is away nothing is queued:\n"
    "samples taken then are dropped, only the newest ident and status are kept and\n"
    "sent again on reconnect. A connection that stalls without closing holds at most one\n"
    "keep-alive period (30 s) of samples before it is dropped.\n"
    "Bad options, a password file others may read, or (at start) a broker whose\n"
    "certificate fails verification or that refuses the credentials end it.";

// An empty string fails, and so does any sign, so "-5" and "+5" are refused before std::stoi sees
// them.
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file is only opened as a test; its contents are not checked here.
void CheckReadable(const std::string& path, const char* option) {
  std::ifstream in(path);
  if (!in) throw BridgeUsageError(std::string(option) + ": cannot read " + path);
}

int Seconds(const std::string& text, const char* option) {
  // The limit of five digits keeps std::stoi from overflowing: "0" fails the range check, "90000"
  // fails 86400, "100000" fails on length, and "007" passes as 7.
  if (!AllDigits(text) || text.size() > 5 || std::stoi(text) < 1 || std::stoi(text) > 86400) {
    throw BridgeUsageError(std::string(option) + " " + text +
                           ": must be a whole number of seconds from 1 to 86400");
  }
  return std::stoi(text);
}

// The controllers in the order of --da, each under its address or the name
// given for it. A name is one topic level; two controllers never share one.
std::vector<BridgeController> Controllers(const std::vector<int>& das,
                                          const std::vector<std::string>& names,
                                          const std::string& prefix) {
  // Every controller first gets PREFIX/<address>; each --name then replaces one of those prefixes,
  // and the last loop rejects any two controllers that share a prefix.
  if (das.empty()) throw BridgeUsageError("--da: no controller address");
  std::vector<BridgeController> controllers;
  for (const int da : das) {
    if (da < 0 || da > 126) {
      throw BridgeUsageError("--da " + std::to_string(da) +
                             ": the bridge reads controllers, at addresses 0..126 (127 is the"
                             " broadcast address, which never answers)");
    }
    controllers.push_back({da, prefix + "/" + std::to_string(da)});
  }
  std::vector<int> named;
  for (const std::string& n : names) {
    const std::size_t eq = n.find('=');
    const std::string address = n.substr(0, eq);
    const std::string name = eq == std::string::npos ? std::string() : n.substr(eq + 1);
    // The address may have at most three digits, which keeps std::stoi in range; "5=" passes here
    // with an empty name, which PrefixFault later rejects as empty.
    if (eq == std::string::npos || !AllDigits(address) || address.size() > 3) {
      throw BridgeUsageError("--name " + n + ": must be ADDRESS=NAME");
    }
    const int da = std::stoi(address);
    auto c = std::find_if(controllers.begin(), controllers.end(),
                          [da](const BridgeController& x) { return x.da == da; });
    if (c == controllers.end()) {
      throw BridgeUsageError("--name " + n + ": address " + address + " is not among --da");
    }
    // named holds the addresses seen so far, so a second --name for the same address is refused.
    if (std::find(named.begin(), named.end(), da) != named.end()) {
      throw BridgeUsageError("--name " + n + ": address " + address + " is named twice");
    }
    named.push_back(da);
    // The test for '/' comes before PrefixFault, so a multi-level name gets this message rather
    // than the one for an empty level.
    if (name.find('/') != std::string::npos) {
      throw BridgeUsageError("--name " + n + ": a name is one topic level, without '/'");
    }
    if (const std::string fault = PrefixFault(name); !fault.empty()) {
      throw BridgeUsageError("--name " + n + ": the name " + fault);
    }
    c->prefix = prefix + "/" + name;
  }
  // Every pair is compared; for example, --da 1,2 --name 1=2 gives PREFIX/2 twice and is rejected.
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (controllers[i].prefix == controllers[j].prefix) {
        throw BridgeUsageError("--name: addresses " + std::to_string(controllers[j].da) + " and " +
                               std::to_string(controllers[i].da) + " would share " +
                               controllers[i].prefix);
      }
    }
  }
  return controllers;
}

}  // namespace

// mqtts sets TLS and port 8883; mqtt keeps BrokerUrl's own defaults. An explicit port then
// overrides either.
BrokerUrl ParseBrokerUrl(const std::string& url) {
  BrokerUrl b;
  const std::size_t sep = url.find("://");
  if (sep == std::string::npos) {
    throw BridgeUsageError("--broker " + url + ": not a URL (mqtt://HOST[:PORT] or mqtts://...)");
  }
  const std::string scheme = url.substr(0, sep);
  if (scheme == "mqtts") {
    b.tls = true;
    b.port = 8883;
  } else if (scheme != "mqtt") {
    throw BridgeUsageError("--broker " + url + ": unknown scheme \"" + scheme +
                           "\" (mqtt:// or mqtts://)");
  }
  std::string rest = url.substr(sep + 3);
  // An '@' anywhere after the scheme is refused, so credentials can only come from --user and
  // --password-file.
  if (rest.find('@') != std::string::npos) {
    throw BridgeUsageError("--broker " + url +
                           ": no user or password in the URL; use --user and --password-file");
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.find_first_of("/?#") != std::string::npos) {
    throw BridgeUsageError("--broker " + url + ": a broker URL has no path");
  }
  std::string portText;
  // For example, "[::1]:1884" gives host "::1" and port "1884"; after ']' only ":PORT" may follow.
  if (!rest.empty() && rest[0] == '[') {  // [v6 address]:port
    const std::size_t close = rest.find(']');
    if (close == std::string::npos) throw BridgeUsageError("--broker " + url + ": unclosed '['");
    b.host = rest.substr(1, close - 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') throw BridgeUsageError("--broker " + url + ": text after the host");
      portText = after.substr(1);
      if (portText.empty()) throw BridgeUsageError("--broker " + url + ": empty port");
    }
  } else {
    const std::size_t colon = rest.find(':');
    b.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
      portText = rest.substr(colon + 1);
      if (portText.empty()) throw BridgeUsageError("--broker " + url + ": empty port");
    }
  }
  if (b.host.empty()) throw BridgeUsageError("--broker " + url + ": no host");
  if (!portText.empty()) {
    // The limit of five digits keeps std::stoi within int before the range check.
    if (!AllDigits(portText) || portText.size() > 5 || std::stoi(portText) < 1 ||
        std::stoi(portText) > 65535) {
      throw BridgeUsageError("--broker " + url + ": port must be a number from 1 to 65535");
    }
    b.port = std::stoi(portText);
  }
  return b;
}

// Returns "" for an acceptable prefix, or else a phrase the caller appends after "the prefix" or
// "the name". The empty case comes first, so front() and back() are only called on a non-empty
// string.
std::string PrefixFault(const std::string& prefix) {
  if (prefix.empty()) return "is empty";
  if (prefix.find_first_of("+#") != std::string::npos) return "holds a wildcard (+ or #)";
  if (prefix.find('\0') != std::string::npos) return "holds a NUL character";
  if (prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string::npos) {
    return "has an empty level";
  }
  if (prefix.front() == '$') return "starts with $, which brokers keep for themselves";
  return "";
}

// Uses the last component of the port path after '/' or '\', so host "lab" and port "/dev/ttyUSB0"
// give "rq30/lab/ttyUSB0". Topic-reserved characters become '_', and an empty level becomes "_".
std::string DefaultPrefix(const std::string& hostName, const std::string& port) {
  auto level = [](std::string s) {
    for (char& c : s) {
      if (c == '/' || c == '+' || c == '#' || c == '$' || c == '\0') c = '_';
    }
    return s.empty() ? std::string("_") : s;
  };
  const std::size_t slash = port.find_last_of("/\\");
  const std::string portName = slash == std::string::npos ? port : port.substr(slash + 1);
  return "rq30/" + level(hostName) + "/" + level(portName);
}

BridgeOptions ParseBridgeOptions(const std::vector<std::string>& command,
                                 const BridgeLine& line, const std::string& hostName) {
  BridgeOptions o;
  CLI::App app(kDescription, "rq30ctl bridge");
  app.set_help_flag("-h,--help", "this text");
  app.footer(
      "The line comes from rq30ctl's own options (--port, --baud, --da, --sa, --trace),\n"
      "or else from the program's stored settings. --da takes a list (--da 1,2,5) and\n"
      "may be repeated; each address is one controller.\n"
      "Exit: 0 stopped by a signal, 1 a fault at the broker at start, 2 bad options.");
  // The defaults are kept as text so that they pass through Seconds exactly like user input.
  std::string broker, prefix, interval = "1", retry = "10";
  std::vector<std::string> names;
  app.add_option("--broker", broker, "mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883)")
      ->required()
      ->type_name("URL");
  app.add_option("--topic", prefix, "topic prefix")->type_name("PREFIX");
  app.add_option("--interval", interval, "seconds between samples, a whole number from 1 (1)")
      ->type_name("S");
  app.add_option("--retry", retry,
                 "seconds between the tries of a controller that stopped answering (10)")
      ->type_name("S");
  app.add_option("--name", names,
                 "publish address A under PREFIX/NAME instead of PREFIX/A;"
                 " once per address")
      ->type_name("A=NAME")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--user", o.user, "user name at the broker")->type_name("USER");
  app.add_option("--password-file", o.passwordFile,
                 "the password is the file's first line; others must not read the file")
      ->type_name("FILE");
  app.add_option("--cafile", o.cafile, "CA certificates (PEM) that sign the broker's certificate;"
                                       " default: the system's")
      ->type_name("FILE");
  app.add_option("--cert", o.cert, "client certificate (PEM), with --key")->type_name("FILE");
  app.add_option("--key", o.key, "client key (PEM), with --cert")->type_name("FILE");
  app.add_flag("--insecure", o.insecure, "mqtts without checking the broker's certificate");
  app.add_flag("--allow-setpoint", o.allowSetpoint,
               "take the setpoint from PREFIX/A/setpoint/set (needs mqtts:// with a verified"
               " certificate and --user, or --insecure-writes)");
  app.add_flag("--insecure-writes", o.insecureWrites,
               "--allow-setpoint without TLS or a login: anyone who reaches the broker can"
               " change the setpoints");
  // expected(0, 1) allows the flag alone or with a prefix; count() tells whether it was given at
  // all, and an empty value later means "homeassistant".
  CLI::Option* ha = app.add_option("--ha-discovery", o.haPrefix,
                                   "Home Assistant discovery messages under this prefix"
                                   " (homeassistant)")
                        ->expected(0, 1)
                        ->type_name("[PREFIX]");

  // command[0] is skipped; CLI11's vector overload of parse takes the arguments in reverse order,
  // last argument first.
  std::vector<std::string> args(command.begin() + 1, command.end());
  std::reverse(args.begin(), args.end());
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // Help returns before any check below, so only help and helpText are set.
    o.help = true;
    o.helpText = app.help();
    return o;
  } catch (const CLI::ParseError& e) {
    throw BridgeUsageError(std::string("bridge: ") + e.what());
  }

  o.broker = ParseBrokerUrl(broker);
  o.prefix = prefix.empty() ? DefaultPrefix(hostName, line.port) : prefix;
  if (const std::string fault = PrefixFault(o.prefix); !fault.empty()) {
    throw BridgeUsageError("--topic " + o.prefix + ": the prefix " + fault);
  }
  o.intervalS = Seconds(interval, "--interval");
  o.retryS = Seconds(retry, "--retry");
  o.controllers = Controllers(line.das, names, o.prefix);
  o.haDiscovery = ha->count() > 0;
  if (o.haDiscovery) {
    if (o.haPrefix.empty()) o.haPrefix = "homeassistant";
    if (const std::string fault = PrefixFault(o.haPrefix); !fault.empty()) {
      throw BridgeUsageError("--ha-discovery " + o.haPrefix + ": the prefix " + fault);
    }
  }
  if (!o.broker.tls && (!o.cafile.empty() || !o.cert.empty() || !o.key.empty() || o.insecure)) {
    throw BridgeUsageError("--cafile, --cert, --key and --insecure need an mqtts:// broker");
  }
  if (o.cert.empty() != o.key.empty()) throw BridgeUsageError("--cert and --key go together");
  if (!o.passwordFile.empty() && o.user.empty()) {
    throw BridgeUsageError("--password-file needs --user");
  }
  if (o.insecureWrites && !o.allowSetpoint) {
    throw BridgeUsageError("--insecure-writes goes with --allow-setpoint");
  }
  // Writes to a furnace only from a broker that knows who sends them.
  if (o.allowSetpoint && !o.insecureWrites && (!o.broker.tls || o.insecure || o.user.empty())) {
    throw BridgeUsageError(
        "--allow-setpoint needs an mqtts:// broker with a verified certificate and --user"
        " (or --insecure-writes)");
  }
  // The files are opened only after every option rule has passed, so a bad combination is reported
  // before a missing file.
  if (!o.cafile.empty()) CheckReadable(o.cafile, "--cafile");
  if (!o.cert.empty()) CheckReadable(o.cert, "--cert");
  if (!o.key.empty()) CheckReadable(o.key, "--key");
  return o;
}

// The permission check runs before the file is read. Only the first line is taken; a trailing '\r'
// is dropped, so "secret\r\n" gives "secret". An empty line is refused.
std::string ReadPasswordFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw BridgeUsageError("--password-file: cannot read " + path);
  // Only the bits for others are checked: mode 0644 is refused and 0640 passes, since group access
  // is not tested.
  if (st.st_mode & (S_IROTH | S_IWOTH)) {
    throw BridgeUsageError("--password-file " + path +
                           ": others may read or write it; chmod o-rw " + path);
  }
  std::ifstream in(path, std::ios::binary);
  std::string password;
  if (!in || !std::getline(in, password)) {
    throw BridgeUsageError("--password-file: cannot read " + path);
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) throw BridgeUsageError("--password-file " + path + ": the first line is empty");
  return password;
}

}  // namespace rq30::cli
