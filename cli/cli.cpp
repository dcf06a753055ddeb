/*
 * Turns the command line into one parsed command and runs it, mapping every outcome to an exit
 * status. Parse first loads the stored settings. It then lets CLI11 read the global options on
 * either side of at most one command and collects that command's named values, flags and plain
 * arguments. For bridge, a second parser sorts the line's options out of the bridge's own.
 * Dispatch answers --version and help, checks every usage rule before a Session opens the line,
 * and calls the one command function. Run wraps both, turning each exception type into its exit
 * code, and OutputChecked turns a failed standard output into a file error.
 */
#include "cli.h"

#include <algorithm>
#include <string>

#include <CLI/CLI.hpp>

#include "bridge.h"
#include "cli_support.h"
#include "load_sequence.h"
#include "cp1250.h"
#include "json_output.h"
#include "number_text.h"
#include "settings_store.h"
#include "table_layout.h"
#include "table_text.h"

namespace rq30::cli {

namespace {

// Printed alone for -h/--help and for a bare help, and after the message of every UsageError that
// Run catches.
const char kUsageText[] =
    "usage: rq30ctl [OPTIONS] COMMAND [ARGS]\n"
    "options (defaults: the program's stored settings PORT/COM, PORT/BAUDRATE,\n"
    "ADRESA/DA, ADRESA/SA):\n"
    "  --port COMn|PATH   serial line\n"
    "  --baud B           rate in bit/s\n"
    "  --da A             controller address 0..127; live and bridge take a list of\n"
    "                     addresses (--da 1,2,5), and a repeated --da adds to it\n"
    "  --sa A             computer address 0..126\n"
    "  --locale NAME      number, date and time texts of this locale (C: points and\n"
    "                     ISO dates); by default the environment's (LC_ALL,\n"
    "                     LC_NUMERIC, LC_TIME, LANG) as the program takes them\n"
    "  --trace            every telegram sent and received, in hex, on standard error\n"
    "  --verbose          the device the port leads to, on standard error\n"
    "commands (each takes --help):\n"
    "  ident                          device type, firmware and firmware variant\n"
    "  scan [--from A] [--to B]       the addresses that answer a probe\n"
    "  read TABLE                     the table's fields, one MNEMONIC=value a line\n"
    "  write TABLE MNEMONIC=VALUE...  reads the table, changes the fields, writes it\n"
    "  live [--interval S] [--count N] [--log FILE [--append|--force]] [--format F]\n"
    "                                 live values every S seconds, of every --da\n"
    "  records [--out FILE]           the record memory as the program lists it\n"
    "  params save FILE               the controller's whole parameter set into a file\n"
    "  params load FILE [--eeprom] [--with-address] [--other-variant]\n"
    "                                 a parameter set file into the controller, checked\n"
    "  params diff FILE [--with-address]\n"
    "                                 keys whose value differs from the controller's\n"
    "  clock set [now|YYYY-MM-DDTHH:MM:SS]\n"
    "                                 sets the controller's clock (firmware 3)\n"
    "  probe                          whether the controller address answers\n"
    "  eeprom                         the controller stores its parameters (may go to\n"
    "                                 the broadcast address 127, sent once, unconfirmed;\n"
    "                                 no other command can)\n"
    "  bridge --broker mqtt://HOST    publishes the live values to an MQTT broker\n"
    "  help [COMMAND]                 this text, or the command's\n"
    "general options, before or after the command: --json (machine-readable output\n"
    "of ident, scan, read, live, records and params diff), --quiet (no progress),\n"
    "-h/--help, --version\n"
    "exit status:\n"
    "  0  done\n"
    "  1  the controller did not answer\n"
    "  2  bad usage or a refused input; nothing was sent\n"
    "  3  differences found (params diff)\n"
    "  4  the controller refused (a non-zero acknowledgement)\n"
    "  5  a file could not be read or written\n"
    "  6  the serial line could not be opened\n"
    "  7  a device of another kind answered\n";

// The line the program itself would use: its stored port, rate and addresses.
void StoredDefaults(Options& o) {
  // A setting missing from the store takes the third argument of its ReadInteger: port 1,
  // kDefaultBaudRate, and address 0 for both DA and SA.
  auto store = OpenSettingsStore();
  int com = store->ReadInteger("PORT", "COM", 1);
  // A stored port number below 1 would give a name such as COM0 or COM-3, so it is raised to 1.
  if (com < 1) com = 1;
  o.port = "COM" + std::to_string(com);
  o.baud = store->ReadInteger("PORT", "BAUDRATE", kDefaultBaudRate);
  o.da = store->ReadInteger("ADRESA", "DA", 0);
  // das starts as the stored address alone, so a command without --da uses it; TakeGlobalNumbers
  // replaces the list once any --da is given.
  o.das = {o.da};
  o.sa = store->ReadInteger("ADRESA", "SA", 0);
}

// The line's and the output's options; given to the main parser and again
// to the one that sorts them out of the bridge's own arguments.
struct GlobalTexts {
  // Raw texts of --baud and --sa; an empty text means the option was not given, so the stored
  // value stays.
  std::string baud, sa;
  std::vector<std::string> da;  // every --da given, each maybe a list
};
// Binds most options straight into Options, but the numbers stay text in GlobalTexts until
// TakeGlobalNumbers checks them. Called once per parser for bridge, each time into a separate
// GlobalTexts.
void AddGlobalOptions(CLI::App& app, Options& o, GlobalTexts& t) {
  app.add_option("--port", o.port);
  app.add_option("--baud", t.baud);
  // TakeAll overrides the parser's TakeLast default, so every occurrence is kept: --da 1,2 --da 5
  // yields the two texts "1,2" and "5".
  app.add_option("--da", t.da)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--sa", t.sa);
  app.add_option("--locale", o.locale);
  app.add_flag("--trace", o.trace);
  app.add_flag("--verbose", o.verbose);
  app.add_flag("--json", o.json);
  app.add_flag("-q,--quiet", o.quiet);
}

// The numbers are checked here rather than by CLI11, so that the message
// names the option and its range.
void TakeGlobalNumbers(const GlobalTexts& t, Options& o) {
  // Accepts 1 to 4000000; an empty text leaves the stored rate.
  if (!t.baud.empty()) o.baud = Number(t.baud, 1, 4000000, "--baud");
  // Any --da replaces the stored address rather than adding to it; without one, das stays the
  // stored address alone.
  if (!t.da.empty()) o.das.clear();
  for (const std::string& list : t.da) {
    std::size_t from = 0;
    for (;;) {
      // For "1,2,5" the pieces are substr(0,1), substr(2,1) and, once find returns npos, substr(4,
      // npos-4), which runs to the end: 1, 2, 5.
      const std::size_t comma = list.find(',', from);
      const int da = Number(list.substr(from, comma - from), 0, 127, "--da");
      // A repeat is refused whether it falls within one list or across several --da, e.g. --da 1,2
      // --da 2.
      if (std::find(o.das.begin(), o.das.end(), da) != o.das.end()) {
        throw UsageError("--da: address " + std::to_string(da) + " is given twice");
      }
      o.das.push_back(da);
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  // das cannot be empty here: it holds the stored address, or at least one parsed entry, since
  // every text yields one or throws.
  o.da = o.das.front();
  // --sa stops at 126, one below the top of --da, which also admits the broadcast address.
  if (!t.sa.empty()) o.sa = Number(t.sa, 0, 126, "--sa");
}

// Every command, with its options and whether it takes plain arguments.
struct CommandSpec {
  const char* name;
  // Options that take a value; each is bound to one slot of Parse's values vector, in this order.
  std::vector<const char*> valued;
  // Options without a value, reported by name in CommandArgs::flags when given.
  std::vector<const char*> flags;
  // Whether the command gathers positional arguments into CommandArgs::plain.
  bool plain;
};
// Built once; Parse walks it twice and relies on the same order both times to match each option to
// its value slot.
const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {
      {"ident", {}, {}, false},
      {"scan", {"--from", "--to"}, {}, false},
      {"read", {}, {}, true},
      {"write", {}, {}, true},
      {"live", {"--interval", "--count", "--log", "--format"}, {"--append", "--force"}, false},
      {"records", {"--out"}, {}, false},
      {"params", {}, {"--eeprom", "--with-address", "--other-variant"}, true},
      {"clock", {}, {}, true},
      {"probe", {}, {}, false},
      {"eeprom", {}, {}, false},
      {"help", {}, {}, true},
  };
  return commands;
}

struct Parsed {
  Options options;
  std::string name;  // empty: no command
  CommandArgs args;
  bool help = false;  // -h/--help before any command
  std::vector<std::string> bridge;  // the bridge's own arguments, after "bridge"
};

// Options may stand before or after the command (the command falls through
// to the main parser for the line's); the usage texts are our own, so
// CLI11's help flags are replaced by plain ones.
Parsed Parse(const std::vector<std::string>& args) {
  Parsed p;
  Options& o = p.options;
  // Stored settings go in first, so any option parsed below overrides them.
  StoredDefaults(o);
  CLI::App app{"rq30ctl"};
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.allow_windows_style_options(false);
  app.set_help_flag();
  // Zero commands are let through so that --version and -h work alone; Dispatch refuses an empty
  // name afterwards.
  app.require_subcommand(0, 1);
  GlobalTexts texts;
  AddGlobalOptions(app, o, texts);
  app.add_flag("--version", o.version);
  // Set only when given before a command; after a command, the subcommand's own -h/--help sets
  // p.args.help instead.
  app.add_flag("-h,--help", p.help);

  // Sized once and never grown, because add_option keeps a reference into it. at() throws if the
  // commands ever declare more than 64 valued options; they declare 7.
  std::vector<std::string> values(64);  // one per command option, stable addresses
  std::vector<std::pair<CLI::App*, const CommandSpec*>> subs;
  std::size_t next = 0;
  std::vector<std::pair<std::string, std::size_t>> valuedAt;
  for (const CommandSpec& spec : Commands()) {
    CLI::App* sub = app.add_subcommand(spec.name);
    // Options the command does not know go up to the main parser, so "read 3 --da 5" acts as "--da
    // 5 read 3".
    sub->fallthrough();
    sub->allow_windows_style_options(false);
    sub->set_help_flag();
    sub->add_flag("-h,--help", p.args.help);
    for (const char* name : spec.valued) sub->add_option(name, values.at(next++));
    // Flags are bound to nothing; their counts are read after the parse.
    for (const char* name : spec.flags) sub->add_flag(name);
    // Every command with plain arguments shares this one vector, since at most one command is
    // parsed.
    if (spec.plain) sub->add_option("ARGS", p.args.plain);
    subs.emplace_back(sub, &spec);
  }
  CLI::App* bridge = app.add_subcommand("bridge");
  // Everything after bridge is left unparsed in remaining(), so this parser never refuses the
  // bridge's own options.
  bridge->prefix_command();
  bridge->set_help_flag();

  // CLI11's vector overload of parse takes the arguments last first, hence the reversal.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // Any CLI11 parse error becomes a UsageError: exit 2 with the usage text.
    throw UsageError(e.what());
  }

  // A second walk over the same commands in the same order, so next meets each value slot it
  // handed out above.
  next = 0;
  for (const auto& [sub, spec] : subs) {
    for (const char* name : spec->valued) {
      // next advances for every command, parsed or not, before the continue below; otherwise a
      // later command's slots would be read from an earlier command's.
      const std::string& value = values[next++];
      // count() separates a given option from an empty default: "live --log x" yields named
      // {"--log", "x"}, and an unused --count adds nothing.
      if (sub->parsed() && sub->get_option(name)->count() > 0) p.args.named.emplace_back(name, value);
    }
    if (!sub->parsed()) continue;
    p.name = spec->name;
    for (const char* name : spec->flags) {
      if (sub->get_option(name)->count() > 0) p.args.flags.push_back(name);
    }
  }
  if (bridge->parsed()) {
    // The line's options among the bridge's own are ours; the rest is its.
    CLI::App line{"rq30ctl bridge"};
    line.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    line.allow_windows_style_options(false);
    line.set_help_flag();
    // Unknown arguments are kept instead of refused, so they reach the bridge unchanged through
    // remaining().
    line.allow_extras();
    GlobalTexts after;
    // The same Options o, so --port, --trace and similar options after bridge overwrite those
    // before it; the numbers go to a second GlobalTexts, merged below.
    AddGlobalOptions(line, o, after);
    std::vector<std::string> rest = bridge->remaining();
    // remaining() is in order, so it is reversed again for the vector parse.
    std::reverse(rest.begin(), rest.end());
    try {
      line.parse(rest);
    } catch (const CLI::ParseError& e) {
      throw UsageError(e.what());
    }
    // Given on both sides of `bridge`: the later one counts, and the
    // addresses add up.
    if (!after.baud.empty()) texts.baud = after.baud;
    if (!after.sa.empty()) texts.sa = after.sa;
    texts.da.insert(texts.da.end(), after.da.begin(), after.da.end());
    p.name = "bridge";
    // Whatever the second parser did not take, in order, is the bridge's command line.
    p.bridge = line.remaining();
  }
  // Runs once on both sides merged, so an address given before and after bridge is refused as a
  // duplicate.
  TakeGlobalNumbers(texts, o);
  return p;
}

// A command's usage text, or nullptr for an unknown name, which help turns into a UsageError.
// bridge has none, since Dispatch hands it off before asking.
const char* CommandHelp(const std::string& name) {
  if (name == "ident") return "usage: rq30ctl ident\n  device type and firmware texts\n";
  if (name == "scan") {
    return "usage: rq30ctl scan [--from A] [--to B]\n"
           "  probes addresses A..B (default 0..126); prints each that answers\n";
  }
  if (name == "read") return "usage: rq30ctl read TABLE\n  the table's fields, MNEMONIC=value\n";
  if (name == "write") {
    return "usage: rq30ctl write TABLE MNEMONIC=VALUE...\n"
           "  identifies the firmware, reads the table, changes the named fields, writes it\n"
           "  back; a table the firmware does not have, or lays out otherwise (table 14 on\n"
           "  firmware 3, which has 19), is refused before anything is written\n";
  }
  if (name == "live") {
    return "usage: rq30ctl live [--interval SECONDS] [--count N] [--log FILE [--append|--force]]\n"
           "                    [--format F]\n"
           "  reads the live values on the wall clock's second grid, every SECONDS (default\n"
           "  1; 0: as fast as the line allows), until N samples or Ctrl+C, SIGTERM or\n"
           "  SIGHUP; each line is a record of the program's measurement log. --log FILE\n"
           "  writes that log (Windows-1250, CR LF): the header at once, then each record\n"
           "  appended and flushed as it is taken. An existing FILE is refused unless\n"
           "  --append (a new header block, then the records) or --force (replaced).\n"
           "  A sample without an answer keeps the last values read and says \"bez odezvy\"\n"
           "  in the fault field, and is counted on standard error; a line that vanished\n"
           "  is opened again once per interval. --json: one JSON object per sample, with\n"
           "  null values and \"fault\": \"no-reply\" for a sample without an answer.\n"
           "  --da 1,2,5 reads several controllers of the line, in turn, on each sample:\n"
           "  one record (\"5: ...\") or JSON object (with \"address\") per controller and\n"
           "  sample; --log keeps one controller's log and takes one address.\n"
           "  --format text (the records), json (as --json), influx (InfluxDB line protocol:\n"
           "  measurement vtq45, tags line and address, the values as fields, time in\n"
           "  nanoseconds; for Telegraf's exec and execd inputs), csv (a header, then ISO\n"
           "  times and values with a decimal point). In influx and csv a failed read\n"
           "  writes nothing for that controller and sample.\n";
  }
  if (name == "records") {
    return "usage: rq30ctl records [--out FILE]\n"
           "  downloads the record memory (16 blocks; progress on a terminal) and prints\n"
           "  the program's listing, or saves it to FILE only when every block arrived\n"
           "  (else exit 1 and FILE stays as it was)\n";
  }
  if (name == "params") {
    return "usage: rq30ctl params save FILE\n"
           "       rq30ctl params load FILE [--eeprom] [--with-address] [--other-variant]\n"
           "       rq30ctl params diff FILE [--with-address]\n"
           "  save: reads the identified firmware's whole parameter set (every table, the\n"
           "        setpoint list, all ten programs) into the program's parameter set file\n"
           "  load: checks the whole file first and writes nothing if any value is wrong;\n"
           "        then writes the parameter set and nothing else (never the clock or the\n"
           "        program selection; the address table only with --with-address), reads\n"
           "        it all back and compares; --eeprom then has the controller store it.\n"
           "        A file of another firmware is refused unless --other-variant, which\n"
           "        writes only what both firmwares hold\n"
           "  diff: lists every key of the set whose value differs between the file and\n"
           "        the controller; exit 3 when any does\n";
  }
  if (name == "clock") {
    return "usage: rq30ctl clock set [now|YYYY-MM-DDTHH:MM:SS]\n"
           "  sets the controller's clock (table 15, firmware 3) to this computer's local\n"
           "  time or to the given one (years 2000..2099)\n";
  }
  if (name == "probe") return "usage: rq30ctl probe\n  whether the controller address answers\n";
  if (name == "eeprom") return "usage: rq30ctl eeprom\n  the controller stores its parameters\n";
  return nullptr;
}

// How many plain arguments each command takes, at least and at most.
std::pair<std::size_t, std::size_t> PlainArguments(const std::string& name) {
  // read takes only its table. write takes the table and at least one MNEMONIC=VALUE. params takes
  // its action and FILE. clock takes set and at most a time.
  if (name == "read") return {1, 1};
  if (name == "write") return {2, 1000};
  if (name == "params") return {2, 2};
  if (name == "clock") return {1, 2};
  // Every other command takes none, so any plain argument is refused.
  return {0, 0};
}

// --version and help answer before any other check. Every usage and broadcast check throws before
// Session opens the line, and only then does a command run.
int Dispatch(const Parsed& p, Io& io) {
  const Options& o = p.options;
  const std::string& name = p.name;
  const CommandArgs& a = p.args;
  if (o.version) {
    // --version with a command, e.g. "rq30ctl ident --version", is refused rather than ignored.
    if (!name.empty()) throw UsageError("--version takes no command");
    io.out << "rq30ctl " << RQ30_VERSION << '\n';
    return kOk;
  }
  if (p.help) {
    io.out << kUsageText;
    return kOk;
  }
  if (name.empty()) throw UsageError("no command");
  if (name == "help") {
    // A bare "help" prints the general text and "help read" prints that command's; "help -h" and
    // "help a b" are refused.
    if (a.plain.empty() && !a.help) {
      io.out << kUsageText;
      return kOk;
    }
    const char* help = a.plain.size() == 1 && !a.help ? CommandHelp(a.plain[0]) : nullptr;
    if (!help) throw UsageError("help takes one command name");
    io.out << help;
    return kOk;
  }
  // A read or a write that wants its acknowledgement gets no answer from
  // the broadcast address, and a read-modify-write would send every
  // controller on the bus a table it never had; the bridge would publish
  // values nobody read.
  const bool broadcast = std::find(o.das.begin(), o.das.end(), kBroadcastAddress) != o.das.end();
  // scan is exempt as well as eeprom; for every other command, any list holding the broadcast
  // address, such as one given alongside 1, is refused.
  if (broadcast && name != "eeprom" && name != "scan") {
    throw Refusal(name + " needs an answer from one controller, and the broadcast address " +
                  std::to_string(kBroadcastAddress) +
                  " gets none: give the controller's own address (only eeprom may broadcast)");
  }
  if (name == "bridge") {
    std::vector<std::string> command = {"bridge"};
    command.insert(command.end(), p.bridge.begin(), p.bridge.end());
    // The bridge gets the line settings and every address, and parses its own arguments behind a
    // leading "bridge".
    return RunBridge({o.port, o.baud, o.das, o.sa, o.trace}, command, io);
  }
  // Never null here: every command that can still reach this line has a text.
  const char* help = CommandHelp(name);
  if (a.help) {
    io.out << help;
    return kOk;
  }
  // For "read 3 4", fewest and most are both 1; the two arguments exceed most, so a.plain[1], "4",
  // is named in the error.
  const auto [fewest, most] = PlainArguments(name);
  if (a.plain.size() < fewest) throw UsageError(name + ": too few arguments");
  if (a.plain.size() > most) throw UsageError(name + ": unexpected argument " + a.plain[most]);
  // Built before the line opens, so an unknown --locale is a usage error with nothing sent.
  const LocaleTexts texts(o.locale);
  if (o.json) RequireJson();
  // Usage is checked before the line is opened.
  if (name == "read" || name == "write") TableNumber(a, name);
  if (name == "write") CheckWriteValues(a, TableNumber(a, name), texts);
  if (name == "params") {
    const bool known = !a.plain.empty() && (a.plain[0] == "save" || a.plain[0] == "load" ||
                                            a.plain[0] == "diff");
    if (!known || a.plain.size() != 2) throw UsageError("params needs save, load or diff and a FILE");
    // --eeprom and --other-variant belong to load alone; --with-address to load and diff.
    for (const char* flag : {"--eeprom", "--other-variant"}) {
      if (a.Has(flag) && a.plain[0] != "load") throw UsageError(std::string(flag) + " goes with params load");
    }
    if (a.Has("--with-address") && a.plain[0] == "save") {
      throw UsageError("--with-address goes with params load and diff");
    }
  }
  if (name == "live") CheckLiveArgs(a, o);
  if (name == "clock" && (a.plain.empty() || a.plain[0] != "set" || a.plain.size() > 2)) {
    throw UsageError("clock needs set and at most a time");
  }
  // One controller per command, but for live.
  if (o.das.size() > 1 && name != "live") {
    throw UsageError("--da: " + name +
                     " talks to one controller; several addresses go with live and bridge");
  }

  // The line opens here; a line that cannot be opened throws PortError, which Run turns into its
  // exit code.
  Session s(o, io);
  if (name == "ident") return IdentCommand(s, io);
  if (name == "scan") return ScanCommand(s, a, io);
  if (name == "read") return ReadCommand(s, a, texts, io);
  if (name == "write") return WriteCommand(s, a, texts, io);
  if (name == "live") return LiveCommand(s, a, texts, io);
  if (name == "records") return RecordsCommand(s, a, texts, io);
  if (name == "params") return ParamsCommand(s, a, texts, io);
  if (name == "clock") return ClockCommand(s, a, io);
  if (name == "probe") return ProbeCommand(s, io);
  return EepromCommand(s, io);
}

// The message alone, without the usage text, for errors that are not about usage.
int Report(Io& io, const std::exception& e, int code) {
  io.err << "rq30ctl: " << e.what() << '\n';
  return code;
}

}  // namespace

// Output that did not reach standard output (a full disk, a closed pipe)
// is an error of its own: a script must never take a cut listing for a
// whole one.
int OutputChecked(Io& io, int code) {
  // Flushing first lets a failed write of buffered output show in the stream state.
  io.out.flush();
  // A file error from the command keeps its own message, and no second one is added.
  if (io.out || code == kFileError) return code;
  io.err << "rq30ctl: cannot write to standard output\n";
  return kFileError;
}

int Run(const std::vector<std::string>& args, Io& io) {
  try {
    // Only normal returns pass through OutputChecked; after an exception, the handlers below
    // report alone.
    return OutputChecked(io, Dispatch(Parse(args), io));
  } catch (const UsageError& e) {
    // Usage errors get the usage text after the message; Refusal shares exit 2 but prints only its
    // message.
    io.err << "rq30ctl: " << e.what() << '\n' << kUsageText;
    return kUsage;
  } catch (const Refusal& e) {
    io.err << "rq30ctl: " << e.what() << '\n';
    return kUsage;
  } catch (const ControllerRefusal& e) {
    return Report(io, e, kRefused);
  } catch (const FileError& e) {
    return Report(io, e, kFileError);
  } catch (const PortError& e) {
    return Report(io, e, kPortError);
  } catch (const OtherDevice& e) {
    return Report(io, e, kOtherDevice);
  } catch (const std::exception& e) {
    // Failure has no handler of its own and lands here, as does any other exception, giving
    // kFailed.
    return Report(io, e, kFailed);
  }
}

}  // namespace rq30::cli
