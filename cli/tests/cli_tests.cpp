// rq30ctl run in-process against the simulator on a pty mapped to COM1 in a
// private configuration folder, with faults where they matter.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli.h"
#include "cp1250.h"
#include "sim_line.h"

namespace rq30 {
namespace {

using testing::SimLine;
using testing::SimLineOptions;

// One simulated controller for each listed bus address; for example, {1, 3} answers probes only at
// 1 and 3, which the scan test relies on.
SimLineOptions Controllers(std::vector<uint8_t> addresses) {
  SimLineOptions o;
  o.addresses = std::move(addresses);
  o.openPort = false;  // the client opens COM1 itself
  return o;
}

// The exit code, plus standard output and standard error captured separately, so a test can check
// which stream a message went to.
struct Result {
  int code;
  std::string out;
  std::string err;
};

// Runs the command line in-process with string streams. The pause callback is handed to Io: the
// records test uses it to act between steps of a download, while the default does nothing.
Result Ctl(std::vector<std::string> args, std::function<void(int)> pause = [](int) {}) {
  std::ostringstream out, err;
  cli::Io io{out, err, std::move(pause)};
  const int code = cli::Run(args, io);
  return {code, out.str(), err.str()};
}

// Binary mode keeps CR LF pairs and CP1250 bytes exactly as written, so tests can compare them
// byte for byte.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One controller at address 0 is used through the whole session. Ident, a read of table 11, a
// write of SP into table 0 (checked in the model's image) and one EEPROM store (counted by the
// model) follow in turn.
TEST(Rq30ctl, IdentReadWriteAndEeprom) {
  SimLine line(Controllers({0}));
  // WithModel hands back whatever the lambda returns, as the checks below use; here that value is
  // simply dropped.
  line.WithModel([](sim::ControllerModel& m) { return m.Image().live.measured = 21.5f; });

  Result r = Ctl({"ident"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("firmware: FW-K-47-03\n"), std::string::npos);

  r = Ctl({"read", "11"});
  ASSERT_EQ(r.code, 0) << r.err;
  // rfind(text, 0) == 0 means the output starts with that text.
  EXPECT_EQ(r.out.rfind("MEAS=21.5\n", 0), 0u);

  // The lowercase name is accepted because field names are compared ignoring case.
  r = Ctl({"write", "0", "sp=55.25"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(line.WithModel([](sim::ControllerModel& m) { return m.Image().sp; }), 55.25f);

  r = Ctl({"eeprom"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(line.WithModel([](sim::ControllerModel& m) { return m.EepromStores(); }), 1);
}

// The DA stored in the private folder's settings.ini picks the controller when no --da is given.
// An explicit --da 8 overrides it, and with no controller at 8 the exit is 1.
TEST(Rq30ctl, StoredSettingsChooseTheLine) {
  SimLine line(Controllers({7}));
  {
    std::ofstream settings(line.home.Dir() + "/QelFW_K47/settings.ini");
    // The settings text is written with CR LF line endings.
    settings << "[ADRESA]\r\nDA=7\r\n";
  }
  Result r = Ctl({"probe"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "address 7 answers\n");
  r = Ctl({"--da", "8", "probe"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "rq30ctl: address 8: no valid answer from the controller\n");
}

// Addresses 0, 2 and 4 stay silent, so only 1 and 3 reach standard output.
TEST(Rq30ctl, ScanListsWhoAnswersAndSkipsTheSilent) {
  SimLine line(Controllers({1, 3}));
  const Result r = Ctl({"scan", "--from", "0", "--to", "4"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1\n3\n");
  EXPECT_EQ(r.err, "2 addresses answer\n");
}

// A refusal injected with code 5 gives exit 4, and the message repeats that code.
TEST(Rq30ctl, RefusedWriteNamesTheCode) {
  SimLine line(Controllers({0}));
  // Every reply is now refused with code 5.
  line.WithModel([](sim::ControllerModel& m) { return m.Injected().nakCode = 5; });
  const Result r = Ctl({"write", "0", "SP=1"});
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.err, "rq30ctl: write table 0: not acknowledged (code 5)\n");
}

// The model's output of 523 appears in the log as 52.3, and the measured and setpoint values
// appear with two decimals.
TEST(Rq30ctl, LiveWritesTheProgramsLog) {
  SimLine line(Controllers({0}));
  line.WithModel([](sim::ControllerModel& m) {
    m.Image().live.measured = 21.5f;
    m.Image().live.setpoint = 55.0f;
    m.Image().live.output = 523;
    return 0;
  });
  const std::string path = line.home.Dir() + "/live.txt";
  const Result r = Ctl({"live", "--interval", "0", "--count", "3", "--log", path});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("21.50; 55.00; 52.3; není porucha;   ", 0), 0u) << r.out;

  const std::string file = ReadBytes(path);
  EXPECT_EQ(file.rfind(Utf8ToCp1250("Začátek měření na regulátoru VTQ45   "), 0), 0u);
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Splits on CR LF only. at reaches the file's size only when the last line also ends in CR LF,
  // which is what the check after the loop relies on.
  for (std::size_t end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(file.substr(at, end - at));
  }
  EXPECT_EQ(at, file.size());  // every line ends in CR LF, the last too
  // Three header lines (the third being the dashes) plus three samples make six lines.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], std::string(65, '-'));
  // Semicolon-separated columns, as a spreadsheet splits them.
  for (int i = 3; i < 6; ++i) {
    // Five semicolons mean six columns in every sample line.
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ';'), 5) << lines[i];
    EXPECT_EQ(lines[i].rfind("21.50; 55.00; 52.3; ", 0), 0u);
  }
}

// 100 dropped replies is more than both samples can use up, so every read fails. Each sample still
// gives a line, and the exit is 1.
TEST(Rq30ctl, LiveKeepsGoingWhenReadsFail) {
  SimLine line(Controllers({0}));
  line.WithModel([](sim::ControllerModel& m) { return m.Injected().dropReplies = 100; });
  const Result r = Ctl({"live", "--interval", "0", "--count", "2"});
  EXPECT_EQ(r.code, 1);
  // A record for each sample that did not come, flagged as such: the
  // program's zeros, never taken for a measurement.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  // The first record shows zeros and a no-answer status, not a measurement.
  EXPECT_EQ(r.out.rfind("0.00; 0.00; 0.0; bez odezvy;   ", 0), 0u) << r.out;
  EXPECT_NE(r.err.find("(2 missed)"), std::string::npos) << r.err;
}

// A log is someone's measurement: an existing one is refused, continued
// with --append (a header block of its own, then the records) or replaced
// with --force, never emptied on the way.
TEST(Rq30ctl, LiveLogNeverEmptiesAnExistingFile) {
  // Each case rewrites the same two-line old log first, so the cases do not see each other's
  // results.
  SimLine line(Controllers({0}));
  const std::string path = line.home.Dir() + "/live.txt";
  const std::string old =
      Utf8ToCp1250("Začátek měření na regulátoru VTQ45   1.12.2026     8:00:00\r\n") +
      "21.00; 55.00; 52.3; x;   8:00:01;   1.12.2026\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    int code;
    bool kept;    // the old lines still at the start
    int headers;  // header blocks in the file afterwards
  };
  // --append and --force together are refused with 2, just like a plain run on an existing file,
  // and the file is untouched.
  const Case cases[] = {
      {"refused", {}, 2, true, 1},
      {"append", {"--append"}, 0, true, 2},
      {"force", {"--force"}, 0, false, 1},
      {"both", {"--append", "--force"}, 2, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command runs.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << old;
    std::vector<std::string> args = {"live", "--interval", "0", "--count", "2", "--log", path};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r = Ctl(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::string file = ReadBytes(path);
    EXPECT_EQ(file.rfind(old, 0) == 0, c.kept);
    // A refused run must leave the file byte for byte as it was.
    if (c.code != 0) {
      EXPECT_EQ(file, old);
    }
    std::size_t headers = 0;
    // Each header block carries "VTQ45" once, so counting its occurrences counts the header
    // blocks.
    for (std::size_t at = file.find("VTQ45"); at != std::string::npos;
         at = file.find("VTQ45", at + 1))
      ++headers;
    EXPECT_EQ(headers, static_cast<std::size_t>(c.headers));
    if (c.code == 0) {
      // Two samples give 3 header lines plus 2 records, which is 5 lines; an appended file also
      // keeps its 2 old lines, for 7.
      EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), c.kept ? 2 + 5 : 5);
    }
  }
  // A plain run on the now existing file is refused, and its message points to --append.
  EXPECT_NE(Ctl({"live", "--count", "1", "--log", path}).err.find("--append continues it"),
            std::string::npos);
}

// Output that cannot be written is an error: the command ends with 5 and
// says so, never 0 with a listing lost.
TEST(Rq30ctl, StandardOutputThatFailsIsExitFive) {
  // For each of the three commands, a standard output that takes no writes gives exit 5 and a
  // message on standard error.
  SimLine line(Controllers({0}));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"ident"}, {"read", "11"}, {"live", "--interval", "0", "--count", "3"}}) {
    SCOPED_TRACE(args[0]);
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);  // a full disk, a closed pipe
    cli::Io io{out, err, [](int) {}};
    // badbit makes every write to out fail from the first one on.
    EXPECT_EQ(cli::Run(args, io), 5);
    EXPECT_NE(err.str().find("cannot write to standard output"), std::string::npos) << err.str();
  }
}

TEST(Rq30ctl, RecordsAsTheProgramListsThem) {
  SimLine line(Controllers({0}));
  line.WithModel([](sim::ControllerModel& m) {
    m.SetFirmware(sim::Firmware::V3);
    m.Image().recordMemory.ringIndex = 5;
    for (int i = 0; i < kRecordValues; ++i) m.Image().recordValues[i] = 1000.0f + i;
    return 0;
  });
  const std::string path = line.home.Dir() + "/zaznam.txt";
  Result r = Ctl({"records", "--out", path});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string file = Cp1250ToUtf8(ReadBytes(path));
  EXPECT_NE(file.find("Počet zaznamenaných hodnot 256\r\n"), std::string::npos);
  // Value lines are numbered from 1 and written with a point and two decimals, each line ending in
  // CR LF.
  EXPECT_NE(file.find("\r\n1;   1005.00\r\n2;   1004.00\r\n"), std::string::npos);

  // The adapter pulled out after the ring index was read: every block
  // fails, the listing has no values, and the exit says so.
  int pauses = 0;
  r = Ctl({"records"}, [&](int) {
    if (++pauses == 2) line.server.PullPlug();
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Rychlost záznamu: 1[s]\n"), std::string::npos) << r.out;
  // The 256th line has its number but no value.
  EXPECT_NE(r.out.find("\n256;   \n"), std::string::npos);
  // No ".00" anywhere means no value left over from the earlier download appears.
  EXPECT_EQ(r.out.find(".00"), std::string::npos) << r.out;
  // Table 12 comes first, then all 16 blocks from 0 to 15, joined the same way RecordsCommand
  // builds its message.
  EXPECT_EQ(r.err,
            "rq30ctl: record memory: no valid answer for table 12, blocks 0, 1, 2, 3, 4, 5, 6, "
            "7, 8, 9, 10, 11, 12, 13, 14, 15\n");
}

// Any read of a download that did not come: a complete earlier file stays
// as it was, the exit is 1 and names what was lost, and the listing and
// JSON leave those values out instead of showing numbers never read.
TEST(Rq30ctl, RecordsWithALostReadReplaceNothing) {
  // 16 blocks of 64 bytes hold 4-byte floats, 16 values per block, which makes 256. The silent
  // reads at offsets 193 and 449 in table 12 (3 * 64 + 1 and 7 * 64 + 1) therefore leave 32 values
  // empty.
  constexpr int kBlockBytes = 64;
  struct Case {
    const char* name;
    std::function<bool(int, int)> silent;
    const char* says;
    const char* line3;  // the rate line
    int emptyValues;    // value lines without a value
  };
  // A silent address table leaves the rate unknown, with "[s]" after nothing and a null
  // rate_seconds, but every value present. A silent ring-index read at offset 0 empties all 256
  // values.
  const Case cases[] = {
      {"address table", [](int t, int) { return t == 10; }, "table 10", "Rychlost záznamu: [s]", 0},
      {"ring index", [](int t, int o) { return t == 12 && o == 0; }, "table 12",
       "Rychlost záznamu: 60[s]", 256},
      {"blocks 3 and 7",
       [](int t, int o) {
         return t == 12 && (o == 3 * kBlockBytes + 1 || o == 7 * kBlockBytes + 1);
       },
       "blocks 3, 7", "Rychlost záznamu: 60[s]", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimLine line(Controllers({0}));
    line.WithModel([](sim::ControllerModel& m) {
      m.SetFirmware(sim::Firmware::V3);
      m.Image().address.rate = 60;
      m.Image().recordMemory.ringIndex = 200;
      for (int i = 0; i < kRecordValues; ++i) m.Image().recordValues[i] = 10.0f + i;
      return 0;
    });
    const std::string path = line.home.Dir() + "/zaznam.txt";
    // A good download first, so there is a complete file that the failing run must not touch.
    ASSERT_EQ(Ctl({"records", "--out", path}).code, 0);
    const std::string good = ReadBytes(path);
    line.WithModel([&](sim::ControllerModel& m) {
      m.Injected().silentRead = c.silent;
      return 0;
    });

    // Same command with the silent reads injected: exit 1, and the file is left byte for byte as
    // before.
    Result r = Ctl({"records", "--out", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadBytes(path), good);
    EXPECT_NE(
        r.err.find(std::string("no valid answer for ") + c.says + "; " + path + " left as it was"),
        std::string::npos)
        << r.err;

    r = Ctl({"records"});
    EXPECT_EQ(r.code, 1);
    // The rate line is matched whole, between newlines, so "60[s]" and an empty "[s]" are told
    // apart.
    EXPECT_NE(r.out.find(std::string("\n") + c.line3 + "\n"), std::string::npos) << r.out;
    int empty = 0;
    std::istringstream lines(r.out);
    for (std::string l; std::getline(lines, l);) {
      // A value line without a value ends in the semicolon and its three padding spaces.
      if (l.size() > 4 && l.compare(l.size() - 4, 4, ";   ") == 0) ++empty;
    }
    EXPECT_EQ(empty, c.emptyValues);

    r = Ctl({"--json", "records"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.find("\"rate_seconds\":null") != std::string::npos,
              std::string(c.name) == "address table")
        << r.out;
    std::size_t nulls = 0;
    for (std::size_t at = r.out.find("null"); at != std::string::npos;
         at = r.out.find("null", at + 1))
      ++nulls;
    // Nulls are the empty values, plus one for rate_seconds when the address table was silent; for
    // example, 256 when the ring index was lost.
    EXPECT_EQ(nulls,
              static_cast<std::size_t>(c.emptyValues) + (std::string(c.name) == "address table"))
        << r.out;
  }
}

// --trace writes every telegram to standard error. Here the exact request bytes and the start of
// the reply are matched.
TEST(Rq30ctl, TraceShowsEveryTelegram) {
  SimLine line(Controllers({0}));
  const Result r = Ctl({"--trace", "read", "0"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.err.find(" > 68 08 08 68 00 00 6C 01 00 04 00 00 71 16\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(" < 68 07 07 68 00 00 08"), std::string::npos) << r.err;
}

// Each argument list is a usage error: exit 2, with the usage text on standard error. The help
// forms that follow exit 0 and print to standard output.
TEST(Rq30ctl, UsageErrors) {
  SimLine line(Controllers({0}));
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"dance"},
                                             {"read"},
                                             {"read", "20"},
                                             {"read", "13"},
                                             {"write", "11", "MEAS=1"},
                                             {"write", "0", "XX=1"},
                                             {"write", "0", "SP=abc"},
                                             {"--da", "200", "probe"},
                                             {"scan", "--from", "9", "--to", "3"},
                                             {"live", "--every", "1"},
                                             {"--locale", "xx_NOWHERE", "read", "0"},
                                             {"probe", "extra"},
                                             {"read", "0", "1"},
                                             {"ident", "--bogus"},
                                             {"records", "--out"},
                                             {"help", "dance"},
                                             {"--version", "probe"}}) {
    const Result r = Ctl(args);
    // The first argument labels a failure, or "(none)" when the list is empty.
    EXPECT_EQ(r.code, 2) << (args.empty() ? "(none)" : args[0]) << ": " << r.err;
    EXPECT_NE(r.err.find("usage: rq30ctl"), std::string::npos);
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"live", "--help"}, {"live", "-h"}, {"help", "live"}}) {
    const Result help = Ctl(args);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: rq30ctl live", 0), 0u) << args[1];
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
    const Result usage = Ctl(args);
    EXPECT_EQ(usage.code, 0);
    // The general usage lists the exit codes, the last of them 7.
    EXPECT_NE(usage.out.find("  7  a device of another kind answered\n"), std::string::npos);
  }
  const Result version = Ctl({"--version"});
  EXPECT_EQ(version.code, 0);
  // Only the name and major version are checked, so the rest of the version can change freely.
  EXPECT_EQ(version.out.rfind("rq30ctl 1.", 0), 0u) << version.out;
}

// The line's options may follow the command, as git's and systemctl's do.
TEST(Rq30ctl, OptionsAfterTheCommand) {
  // --da given after the command still selects controller 6.
  SimLine line(Controllers({6}));
  const Result r = Ctl({"probe", "--da", "6"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "address 6 answers\n");
}

// The default simulated firmware reports variant 3, and Firmware::Unknown reports "unknown".
TEST(Rq30ctl, IdentNamesTheFirmwareVariant) {
  SimLine line(Controllers({0}));
  EXPECT_NE(Ctl({"ident"}).out.find("variant: 3\n"), std::string::npos);
  line.WithModel([](sim::ControllerModel& m) {
    m.SetFirmware(sim::Firmware::Unknown);
    return 0;
  });
  EXPECT_NE(Ctl({"ident"}).out.find("variant: unknown\n"), std::string::npos);
}

// A firmware 3 text on a controller of firmware 2: neither the program
// start with its start time nor the clock answers, and no file is written.
TEST(Rq30ctl, ParameterSaveFailsOnATableThatDoesNotAnswer) {
  SimLine line(Controllers({0}));
  line.WithModel([](sim::ControllerModel& m) {
    m.SetFirmware(sim::Firmware::V2);
    m.SetTexts("VTQ45", "FW-K-47-03");
    return 0;
  });
  const std::string other = line.home.Dir() + "/other.ini";
  // Tables 19 and 15 give no answer, so the save fails with exit 1 and no file is created.
  Result r = Ctl({"params", "save", other});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "rq30ctl: params save: no valid answer for table 19, 15\n");
  EXPECT_FALSE(std::filesystem::exists(other));

  // Diff against a file that does not exist is exit 5. Save without a file, save with --eeprom and
  // diff with --other-variant are all usage errors.
  EXPECT_EQ(Ctl({"params", "diff", line.home.Dir() + "/missing.ini"}).code, 5);
  EXPECT_EQ(Ctl({"params", "save"}).code, 2);
  EXPECT_EQ(Ctl({"params", "save", other, "--eeprom"}).code, 2);
  EXPECT_EQ(Ctl({"params", "diff", other, "--other-variant"}).code, 2);
}

TEST(Rq30ctl, MissingPortIsAFailureWithTheProgramsText) {
  SimLine line(Controllers({0}));
  // A COM6 entry in the configuration folder that points to a path that does not exist makes the
  // port fail to open. The result is exit 6, with the program's text and the system's ENOENT
  // message.
  std::filesystem::create_symlink(line.home.Dir() + "/gone", line.home.Dir() + "/QelFW_K47/COM6");
  const Result r = Ctl({"--port", "COM6", "probe"});
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.err, "rq30ctl: Sériový port COM6 nelze otevřít (COM6: " + line.home.Dir() +
                       "/QelFW_K47/COM6 leads to no device: " + std::strerror(ENOENT) + ")\n");
}

}  // namespace
}  // namespace rq30

namespace rq30 {
namespace {

// One case per exit code, each from the situation a script would meet.
TEST(Rq30ctl, ExitCodes) {
  // Each case's setUp prepares a fresh simulator with one controller at 4 and returns the
  // arguments to run.
  struct Case {
    int code;
    std::function<std::vector<std::string>(SimLine&)> setUp;
  };
  const std::vector<Case> cases = {
      {0, [](SimLine&) { return std::vector<std::string>{"--da", "4", "probe"}; }},
      {1, [](SimLine&) { return std::vector<std::string>{"--da", "5", "probe"}; }},
      {2, [](SimLine&) { return std::vector<std::string>{"--da", "4", "dance"}; }},
      {3,
       [](SimLine& line) {
         // Save the settings, then change SP in the model, so the diff finds a difference and
         // exits 3.
         const std::string file = line.home.Dir() + "/set.ini";
         EXPECT_EQ(Ctl({"--da", "4", "params", "save", file}).code, 0);
         line.WithModel([](sim::ControllerModel& m) { return m.Image().sp = 61.5f; });
         return std::vector<std::string>{"--da", "4", "params", "diff", file};
       }},
      {4,
       [](SimLine& line) {
         line.WithModel([](sim::ControllerModel& m) { return m.Injected().nakCode = 3; });
         return std::vector<std::string>{"--da", "4", "write", "0", "SP=1"};
       }},
      {5,
       [](SimLine& line) {
         // The folder does not exist, so the listing cannot be written and the exit is 5.
         return std::vector<std::string>{"--da", "4", "records", "--out",
                                         line.home.Dir() + "/no/such/folder/z.txt"};
       }},
      {6, [](SimLine&) { return std::vector<std::string>{"--port", "COM9", "--da", "4", "probe"}; }},
      {7,
       [](SimLine& line) {
         // A device of another kind answering gives exit 7.
         line.WithModel([](sim::ControllerModel& m) {
           m.SetFirmware(sim::Firmware::Foreign);
           return 0;
         });
         return std::vector<std::string>{"--da", "4", "ident"};
       }},
  };
  for (const Case& c : cases) {
    SimLine line(Controllers({4}));
    // setUp may itself run commands, as case 3 does, before the checked one.
    const std::vector<std::string> args = c.setUp(line);
    const Result r = Ctl(args);
    EXPECT_EQ(r.code, c.code) << args.back() << ": " << r.err;
  }
}

// Even with exit 7, the device's three texts are still printed.
TEST(Rq30ctl, IdentShowsADeviceOfAnotherKind) {
  SimLine line(Controllers({4}));
  line.WithModel([](sim::ControllerModel& m) {
    m.SetFirmware(sim::Firmware::Foreign);
    return 0;
  });
  const Result r = Ctl({"--da", "4", "ident"});
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(r.out,
            "device: jiné zařízení\n"
            "text 1: VTQ12 dvoukanalovy zapisovac\n"
            "text 2: Vyrobni cislo 12-04117\n"
            "text 3: FW-R-12-05\n");
}

// The firmware is asked for even when the device type got no answer.
TEST(Rq30ctl, IdentAsksForTheFirmwareWhateverTheDeviceTypeDid) {
  SimLine line(Controllers({4}));
  // The link sends a request three times before it gives up.
  line.WithModel([](sim::ControllerModel& m) { return m.Injected().dropReplies = 3; });
  const Result r = Ctl({"--da", "4", "ident"});
  // Exit 1 for the lost device type, while the firmware line that did arrive is still printed.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("firmware: FW-K-47-03\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("device type: no valid answer"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace rq30

namespace rq30 {
namespace {

// A value the editor would not take goes nowhere: not even the read that
// precedes a write is sent, and the controller's memory stays as it was.
TEST(Rq30ctl, RefusedValuesSendNothing) {
  // Each refused write exits 2 with a message naming the field and its rule. Requests() staying
  // empty shows nothing reached the line, and memcmp shows the image unchanged.
  struct Case {
    std::vector<std::string> args;
    std::string named;  // what the message must name
  };
  // SPLO=5 alone would be valid, but SPHI=abc refuses the whole write, so SPLO is not sent either.
  // 1e39 is above the float limit, and nan is not accepted as a number.
  const std::vector<Case> cases = {
      {{"write", "1", "RALA=99"}, "RALA is a list: a position from 0 to 3, not 99"},
      {{"write", "1", "RALA=-1"}, "RALA is a list: a position from 0 to 3"},
      {{"write", "1", "SPHI=1e39"}, "SPHI takes a number a float can hold"},
      {{"write", "1", "SPLO=5", "SPHI=abc"}, "SPHI takes a number"},
      {{"write", "0", "SP=nan"}, "SP takes a number"},
  };
  SimLine line(Controllers({4}));
  const TableImage before = line.WithModel([](sim::ControllerModel& m) { return m.Image(); });
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--da", "4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Ctl(args);
    EXPECT_EQ(r.code, 2) << c.args.back();
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
  EXPECT_TRUE(line.Requests().empty());
  const TableImage after = line.WithModel([](sim::ControllerModel& m) { return m.Image(); });
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

  // The same fields within their ranges go out.
  const Result ok = Ctl({"--da", "4", "write", "1", "RALA=3", "SPHI=1e30"});
  // 1e30 fits in a float and 3 is the highest RALA position, so both go out and RALA reads back as
  // 3.
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(line.WithModel([](sim::ControllerModel& m) { return m.Image().alarm1.rala; }), 3);
}

}  // namespace
}  // namespace rq30
