// rq30ctl params against the simulator: a set saved from one controller and
// restored into another gives it exactly the first one's parameters and
// nothing else; files that are no sound set are refused before any write.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "cli.h"
#include "controller_memory.h"
#include "ini_file.h"
#include "param_keys.h"
#include "param_set.h"
#include "param_values.h"
#include "sim_line.h"

namespace rq30 {
namespace {

using paramset::Key;
using testing::SimLine;
using testing::SimLineOptions;

struct Result {
  int code;
  std::string out;
  std::string err;
};

Result Ctl(std::vector<std::string> args) {
  std::ostringstream out, err;
  cli::Io io{out, err, [](int) {}};
  const int code = cli::Run(args, io);
  return {code, out.str(), err.str()};
}

// Outlives the simulators: each keeps its own configuration folder.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/rq30-params-XXXXXX";
    if (!mkdtemp(name)) ADD_FAILURE() << "mkdtemp failed";
    path_ = name;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

sim::Firmware FirmwareOf(int variant) {
  return variant == 1 ? sim::Firmware::V1 : variant == 2 ? sim::Firmware::V2 : sim::Firmware::V3;
}

SimLineOptions Controller(int variant, uint8_t address) {
  SimLineOptions o;
  o.firmware = FirmwareOf(variant);
  o.addresses = {address};
  o.openPort = false;  // the client opens COM1 itself
  return o;
}

// Every value of the variant's set distinct from its neighbours and from
// the other seed's: list positions spread over each list, floats with a
// quarter that the file's two decimals carry exactly, int16 fields beyond
// one byte.
void Distinctive(TableImage& m, int variant, int seed) {
  const paramset::SetPlan plan = paramset::PlanFor(variant, true);
  int i = 0;
  for (const Key& key : paramset::Keys()) {
    ++i;
    if (!paramset::InPlan(plan, key)) continue;
    std::string text;
    if (key.form == paramset::Form::kList) {
      text = std::to_string((i * 7 + seed) % paramset::ListCount(key, variant));
    } else if (key.slot == paramset::Slot::kFloat) {
      const float value = (seed == 1 ? 1.0f : -1.0f) *
                          (static_cast<float>((i * 13 + seed * 101) % 900) + 0.25f * seed);
      text = paramset::FloatText(value, '.');
    } else if (key.slot == paramset::Slot::kByte) {
      text = std::to_string(key.section == "ADD" ? 10 + seed : (i * 11 + seed * 5) % 250);
    } else {
      text = std::to_string((i * 97 + seed * 1000) % 65536);
    }
    ASSERT_TRUE(paramset::StoreValue(m, key, text, '.')) << key.name << "=" << text;
  }
  // One place in the controller: the single setpoint is the list's first.
  if (variant >= 2) m.sp = m.setpointList[0];
  m.clock = {static_cast<uint8_t>(seed), 30, 12, 3, 17, 6, 26};
  m.programSelection = {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed + 4)};
}

std::vector<uint8_t> Area(const TableImage& image, int variant, int table) {
  std::vector<uint8_t> area;
  sim::ReadArea(table, FirmwareOf(variant), image, area);
  return area;
}

// The tables and program areas a variant's set lives in, as the controller
// keeps them (the address table aside).
std::vector<int> SetAreas(int variant) {
  if (variant == 1) return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 17, 18};
}

TableImage Memory(SimLine& line) {
  return line.WithModel([](sim::ControllerModel& m) { return m.Image(); });
}

int Writes(SimLine& line) {
  return line.WithModel([](sim::ControllerModel& m) { return m.WriteRequests(); });
}

bool SameMemory(const TableImage& a, const TableImage& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void SetKey(const std::string& path, const std::string& section, const std::string& key,
            const std::string& value) {
  IniFile file(path);
  file.WriteString(section, key, value);
  file.Flush();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct ChangedKey {
  const char* section;
  const char* key;
  const char* value;
};

class RoundTrip : public ::testing::TestWithParam<int> {};

// Save from A, restore into B holding other values: B then holds A's set,
// keeps its clock, address, recording rate and program selection, and diff
// finds nothing either side. One key changed in the file is what diff
// reports and all that a second load changes.
TEST_P(RoundTrip, RestoresExactlyTheSet) {
  const int variant = GetParam();
  Folder folder;
  const std::string path = folder.File("a.ini");
  TableImage a{};
  {
    SimLine line(Controller(variant, 11));
    line.WithModel([&](sim::ControllerModel& m) {
      Distinctive(m.Image(), variant, 1);
      return 0;
    });
    Result r = Ctl({"--da", "11", "params", "save", path});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Ctl({"--da", "11", "params", "diff", path});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Writes(line), 0);
    a = Memory(line);
  }
  EXPECT_EQ(IniFile(path).ReadString("RQ30", "VARIANTA", ""), std::to_string(variant));

  SimLine line(Controller(variant, 12));
  line.WithModel([&](sim::ControllerModel& m) {
    Distinctive(m.Image(), variant, 2);
    return 0;
  });
  const TableImage before = Memory(line);
  for (int table : SetAreas(variant)) ASSERT_NE(Area(a, variant, table), Area(before, variant, table));

  Result r = Ctl({"--da", "12", "params", "load", path});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("read back: as written\n"), std::string::npos) << r.out;
  const TableImage after = Memory(line);
  for (int table : SetAreas(variant)) {
    EXPECT_EQ(Area(after, variant, table), Area(a, variant, table)) << "table " << table;
  }
  EXPECT_EQ(Area(after, variant, 10), Area(before, variant, 10)) << "address table";
  if (variant == 3) {
    EXPECT_EQ(Area(after, variant, 15), Area(before, variant, 15)) << "clock";
  }
  if (variant >= 2) {
    EXPECT_EQ(Area(after, variant, 16), Area(before, variant, 16)) << "selection";
  }

  r = Ctl({"--da", "12", "params", "diff", path});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");

  const ChangedKey changes[] = {{"PID", "TD", "-17.25"}, {"COMP", "TEP[6][11]", "321.50"},
                                {"GO", "MIN", "59"}};
  const ChangedKey& change = changes[variant - 1];
  SetKey(path, change.section, change.key, change.value);
  r = Ctl({"--da", "12", "params", "diff", path});
  EXPECT_EQ(r.code, 3);
  const std::string prefix = std::string(change.section) + "/" + change.key + ": file " +
                             change.value + ", controller ";
  EXPECT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

  r = Ctl({"--da", "12", "params", "load", path});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  TableImage expected = after;
  ASSERT_TRUE(paramset::StoreValue(expected, *paramset::FindKey(change.section, change.key),
                                   change.value, '.'));
  EXPECT_TRUE(SameMemory(Memory(line), expected));
}

INSTANTIATE_TEST_SUITE_P(Firmware, RoundTrip, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Variant" + std::to_string(info.param);
                         });

// Nothing reaches the controller from a file that is no sound set of its
// firmware: each is refused with exit 2, without a single write telegram,
// and the controller's memory stays as it was.
TEST(ParamsLoad, RefusesBeforeWritingAnything) {
  SimLine line(Controller(2, 4));
  Folder folder;
  const std::string good = folder.File("good.ini");
  ASSERT_EQ(Ctl({"--da", "4", "params", "save", good}).code, 0);
  const std::string saved = ReadBytes(good);
  const std::size_t comp = saved.find("[COMP]");
  ASSERT_NE(comp, std::string::npos);
  std::string utf16 = "\xFF\xFE";
  for (char c : saved.substr(0, 200)) utf16 += std::string{c, '\0'};

  struct Case {
    const char* name;
    std::string bytes;
    std::vector<ChangedKey> changes;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", {}, "the file is empty"},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       {},
       "not text"},
      {"UTF-16", utf16, {}, "not text"},
      // Half the file ends inside the own section, which is long.
      {"truncated", saved.substr(0, saved.size() / 2), {}, "the file was cut off"},
      {"no COMP", saved.substr(0, comp), {}, "no [COMP] section"},
      // A firmware 2 set has no start time: as firmware 3's it is not whole.
      {"other variant", saved, {{"RQ30", "VARIANTA", "3"}}, "is incomplete: it has no [GO] DATE"},
      {"list position outside", saved, {{"GO", "PUC", "4"}}, "GO/PUC: position 4"},
      {"outside without variant",
       saved,
       {{"RQ30", "VARIANTA", ""}, {"GO", "PUC", "3"}},
       "GO/PUC: position 3"},
      {"alarm mode outside", saved, {{"ALARM2", "RALA", "7"}}, "ALARM2/RALA"},
      {"float out of range", saved, {{"DACO", "AEND", "1e39"}}, "DACO/AEND"},
      {"not a number", saved, {{"ONOF", "HHEA", "abc"}}, "ONOF/HHEA"},
      {"program time", saved, {{"COMP", "CAS[3][4]", "70000"}}, "COMP/CAS[3][4]"},
  };
  const TableImage before = Memory(line);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("bad.ini");
    WriteBytes(path, c.bytes);
    for (const ChangedKey& k : c.changes) SetKey(path, k.section, k.key, k.value);
    const Result r = Ctl({"--da", "4", "params", "load", path, "--eeprom"});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Writes(line), 0);
    EXPECT_TRUE(SameMemory(Memory(line), before));
  }

  // The file that says nothing of its firmware is taken as the controller's.
  const std::string old = folder.File("old.ini");
  WriteBytes(old, saved.substr(0, saved.find("[RQ30]")));
  const Result r = Ctl({"--da", "4", "params", "load", old});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("does not say its firmware"), std::string::npos) << r.err;
}

// A set of another firmware goes in only on request, and then only what
// both firmwares hold: a firmware 2 set leaves a firmware 3 controller's
// start time as it was.
TEST(ParamsLoad, OtherVariantWritesOnlyWhatBothHold) {
  Folder folder;
  const std::string path = folder.File("v2.ini");
  {
    SimLine line(Controller(2, 5));
    line.WithModel([](sim::ControllerModel& m) {
      Distinctive(m.Image(), 2, 1);
      return 0;
    });
    ASSERT_EQ(Ctl({"--da", "5", "params", "save", path}).code, 0);
  }
  SimLine line(Controller(3, 5));
  line.WithModel([](sim::ControllerModel& m) {
    m.Image().programStartTime = {21, 6, 15};
    return 0;
  });
  EXPECT_EQ(Ctl({"--da", "5", "params", "load", path}).code, 2);
  EXPECT_EQ(Writes(line), 0);
  const Result r = Ctl({"--da", "5", "params", "load", path, "--other-variant"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("table 14: written"), std::string::npos) << r.out;
  const TableImage after = Memory(line);
  EXPECT_EQ(after.programStartTime.date, 21);
  EXPECT_EQ(after.programStartTime.hour, 6);
  EXPECT_EQ(after.programStartTime.min, 15);
}

// The address table only on request: then the controller moves to the
// file's address, and the rest of the load follows it there.
TEST(ParamsLoad, AddressOnlyWithItsOption) {
  Folder folder;
  const std::string path = folder.File("a.ini");
  {
    SimLine line(Controller(3, 9));
    ASSERT_EQ(Ctl({"--da", "9", "params", "save", path}).code, 0);
  }
  SetKey(path, "ADD", "ZAZNAM", "300");
  SimLine line(Controller(3, 6));
  ASSERT_EQ(Ctl({"--da", "6", "params", "load", path}).code, 0);
  EXPECT_EQ(Memory(line).address.address, 6);
  EXPECT_NE(Memory(line).address.rate, 300);
  EXPECT_EQ(Ctl({"--da", "6", "params", "diff", path}).code, 0);
  EXPECT_EQ(Ctl({"--da", "6", "params", "diff", path, "--with-address"}).code, 3);

  const Result r = Ctl({"--da", "6", "params", "load", path, "--with-address", "--eeprom"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(Memory(line).address.address, 9);
  EXPECT_EQ(Memory(line).address.rate, 300);
  EXPECT_EQ(line.WithModel([](sim::ControllerModel& m) { return m.EepromStores(); }), 1);
  EXPECT_EQ(Ctl({"--da", "9", "params", "diff", path, "--with-address"}).code, 0);
}

// A controller that keeps a value other than the one sent fails the load,
// naming the key; no EEPROM store follows.
TEST(ParamsLoad, ReadBackNamesWhatTheControllerDidNotTake) {
  SimLine line(Controller(3, 2));
  Folder folder;
  const std::string path = folder.File("a.ini");
  ASSERT_EQ(Ctl({"--da", "2", "params", "save", path}).code, 0);
  SetKey(path, "SENS", "STRS", "-40.25");
  // Once the tables are written, the controller changes the range start
  // by itself (its keypad, say) before the load reads it back.
  std::ostringstream out, err;
  bool changed = false;
  cli::Io io{out, err, [&](int) {
               // The pauses between program blocks: the table writes are over.
               if (changed) return;
               changed = line.WithModel([](sim::ControllerModel& m) {
                 if (m.WriteRequests() < 10) return false;
                 m.Image().sensor.strs = 0.5f;
                 return true;
               });
             }};
  const int code = cli::Run({"--da", "2", "params", "load", path, "--eeprom"}, io);
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.str().find("the controller holds other values for SENS/STRS\n"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("EEPROM not stored"), std::string::npos);
  EXPECT_EQ(line.WithModel([](sim::ControllerModel& m) { return m.EepromStores(); }), 0);
}

// A write the controller refused and then carried out on its repeat is
// written; a refusal that stands names its own code.
TEST(ParamsLoad, RefusedThenAcknowledgedIsWritten) {
  SimLine line(Controller(3, 3));
  Folder folder;
  const std::string path = folder.File("a.ini");
  ASSERT_EQ(Ctl({"--da", "3", "params", "save", path}).code, 0);
  line.WithModel([](sim::ControllerModel& m) {
    m.Injected().nakCode = 5;
    m.Injected().nakTimes = 1;
    return 0;
  });
  Result r = Ctl({"--da", "3", "write", "0", "SP=12.5"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Memory(line).sp, 12.5f);

  line.WithModel([](sim::ControllerModel& m) {
    m.Injected().nakCode = 5;
    m.Injected().nakTimes = 1;
    return 0;
  });
  r = Ctl({"--da", "3", "params", "load", path});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("table 1: written\n"), std::string::npos) << r.out;

  line.WithModel([](sim::ControllerModel& m) {
    m.Injected().nakCode = 5;
    m.Injected().nakTimes = 0;
    return 0;
  });
  r = Ctl({"--da", "3", "params", "load", path, "--eeprom"});
  EXPECT_EQ(r.code, 4);  // the controller refused
  EXPECT_NE(r.out.find("table 1: FAILED, not acknowledged (code 5)\n"), std::string::npos) << r.out;
  EXPECT_EQ(line.WithModel([](sim::ControllerModel& m) { return m.EepromStores(); }), 0);
}

// The broadcast address is never a controller's: every command that reads
// refuses it, and so do a written or loaded controller address, all before
// anything goes on the line. The EEPROM store alone may go to every
// controller.
TEST(Broadcast, RefusedBeforeAnythingIsSent) {
  Folder folder;
  const std::string set = folder.File("set.ini");
  {
    SimLine source(Controller(3, 5));
    ASSERT_EQ(Ctl({"--da", "5", "params", "save", set}).code, 0);
  }
  const std::string toBroadcast = folder.File("broadcast.ini");
  std::filesystem::copy_file(set, toBroadcast);
  SetKey(toBroadcast, "ADD", "ADRESA", "127");

  SimLine line(Controller(3, 5));
  const TableImage before = Memory(line);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--da", "127", "write", "0", "SP=5"}, "broadcast address 127"},
      {{"--da", "127", "read", "0"}, "broadcast address 127"},
      {{"--da", "127", "records"}, "broadcast address 127"},
      {{"--da", "127", "ident"}, "broadcast address 127"},
      {{"--da", "127", "probe"}, "broadcast address 127"},
      {{"--da", "127", "live", "--count", "1"}, "broadcast address 127"},
      {{"--da", "127", "params", "save", folder.File("x.ini")}, "broadcast address 127"},
      {{"--da", "127", "params", "diff", set}, "broadcast address 127"},
      {{"--da", "127", "params", "load", set}, "broadcast address 127"},
      {{"--da", "127", "clock", "set"}, "broadcast address 127"},
      {{"--da", "127", "bridge", "--broker", "mqtt://127.0.0.1:1"}, "broadcast address 127"},
      {{"--da", "5", "write", "10", "ADDR=127"}, "ADDR is a controller address"},
      {{"--da", "5", "write", "10", "RATE=60", "ADDR=200"}, "ADDR is a controller address"},
      {{"--da", "5", "params", "load", toBroadcast, "--with-address"}, "ADD/ADRESA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2] + (c.args.size() > 3 ? " " + c.args[3] : ""));
    const Result r = Ctl(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(line.Requests().empty());
  }
  EXPECT_TRUE(SameMemory(Memory(line), before));
  // A controller address that is one is written.
  EXPECT_EQ(Ctl({"--da", "5", "write", "10", "ADDR=126"}).code, 0);
  EXPECT_EQ(Memory(line).address.address, 126);
}

// Nobody acknowledges a broadcast: the store goes out once, not repeated
// as an unanswered request would be, and is reported as sent, unconfirmed.
TEST(Broadcast, TheEepromStoreGoesToEveryControllerOnce) {
  SimLine line(Controller(3, 0));
  const TableImage before = Memory(line);
  const Result r = Ctl({"--da", "127", "--trace", "eeprom"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "EEPROM: sent to every controller (broadcast address 127), unconfirmed\n");
  // The command does not wait for the simulator to take the request in.
  auto stores = [&line] {
    return line.WithModel([](sim::ControllerModel& m) { return m.EepromStores(); });
  };
  for (int i = 0; i < 200 && stores() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(stores(), 1);
  // One telegram on the line (the trace's "ms >" lines), and it is the
  // store request to 127 from computer address 0.
  std::size_t sent = 0;
  for (std::size_t at = r.err.find(" ms >"); at != std::string::npos;
       at = r.err.find(" ms >", at + 1)) {
    ++sent;
  }
  EXPECT_EQ(sent, 1u) << r.err;
  EXPECT_NE(r.err.find("> 68 04 04 68 7F 00 63 06 E8 16"), std::string::npos) << r.err;
  EXPECT_TRUE(SameMemory(Memory(line), before));
}

// write knows the firmware before it sends a byte of the table: a table the
// controller's firmware lacks, or lays out otherwise (firmware 3's program
// start table carries the start time), is refused, and the controller's
// memory stays as it was; the firmware's own tables are written.
TEST(Write, IdentifiesTheFirmwareAndRefusesATableItLaysOutOtherwise) {
  struct Case {
    int variant;
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {3, {"write", "14", "GO=1"}, 2},   {2, {"write", "19", "GO=1"}, 2},
      {1, {"write", "14", "GO=1"}, 2},   {2, {"write", "15", "YEAR=26"}, 2},
      {1, {"write", "16", "PNUM=1"}, 2}, {3, {"write", "19", "GO=1"}, 0},
      {2, {"write", "14", "GO=1"}, 0},   {1, {"write", "9", "LOCK=1"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("firmware " + std::to_string(c.variant) + ": write " + c.args[1]);
    SimLine line(Controller(c.variant, 4));
    const TableImage before = Memory(line);
    std::vector<std::string> args = {"--da", "4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Ctl(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::vector<sim::Request> requests = line.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].command, 0);  // device type
    EXPECT_EQ(requests[1].command, 4);  // firmware version
    int writes = 0;
    for (const sim::Request& q : requests) writes += q.function == 0x63;
    if (c.code == 0) {
      EXPECT_EQ(writes, 1);
    } else {
      EXPECT_EQ(requests.size(), 2u) << "only the identification went out";
      EXPECT_EQ(writes, 0);
      EXPECT_TRUE(SameMemory(Memory(line), before));
      EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    }
  }
}

TEST(ClockSet, SetsTheClockAndNothingElse) {
  SimLine line(Controller(3, 8));
  const TableImage before = Memory(line);
  Result r = Ctl({"--da", "8", "clock", "set", "2026-12-13T07:08:09"});
  ASSERT_EQ(r.code, 0) << r.err;
  TableImage expected = before;
  expected.clock = {9, 8, 7, 7, 13, 12, 26};  // 13 December 2026 is a Sunday
  EXPECT_TRUE(SameMemory(Memory(line), expected));

  for (const char* bad : {"2026-02-29T00:00:00", "1999-12-31T23:59:59", "2026-12-13 07:08:09",
                          "2026-12-13T24:00:00"}) {
    EXPECT_EQ(Ctl({"--da", "8", "clock", "set", bad}).code, 2) << bad;
  }
  r = Ctl({"--da", "8", "clock", "set", "now"});
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST(ClockSet, FirmwareWithoutAClockGetsNothing) {
  SimLine line(Controller(2, 8));
  const Result r = Ctl({"--da", "8", "clock", "set"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no clock"), std::string::npos) << r.err;
  EXPECT_EQ(Writes(line), 0);
}

// Any value a controller can hold goes into a backup and comes back bit for
// bit: floats of every kind (NaN with its payload, infinities, -0,
// subnormals, the largest), every integer field over its whole range, list
// values outside their lists. Save, erase the set, load: the controller's
// whole memory is as it was.
class ExactRoundTrip : public ::testing::TestWithParam<int> {};

void RandomSet(TableImage& m, int variant, std::mt19937& random) {
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            21.499999f,
                            0.005f,
                            123456.7f};
  const paramset::SetPlan plan = paramset::PlanFor(variant, false);
  for (const Key& key : paramset::Keys()) {
    if (!paramset::InPlan(plan, key) || key.slot == paramset::Slot::kNone) continue;
    auto* slot = reinterpret_cast<unsigned char*>(&m) + key.offset;
    switch (key.slot) {
      case paramset::Slot::kFloat: {
        const unsigned pick = random() % 3;
        float value = specials[random() % (sizeof specials / sizeof specials[0])];
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        if (pick == 1) bits = static_cast<uint32_t>(random());            // any pattern
        if (pick == 2 && std::isnan(value)) bits |= random() & 0x3FFFFF;  // a NaN's payload
        std::memcpy(slot, &bits, sizeof bits);
        break;
      }
      case paramset::Slot::kInt32: {
        // An int16 field over its whole range, the extremes included.
        const int32_t extremes[] = {0, 1, 32767, 32768, 65535};
        const int32_t value =
            random() % 2 ? extremes[random() % 5] : static_cast<int32_t>(random() % 65536);
        std::memcpy(slot, &value, sizeof value);
        break;
      }
      case paramset::Slot::kByte: {
        // Lists included: a value far outside the list is what a controller
        // of newer firmware may hold.
        const uint8_t extremes[] = {0, 1, 127, 128, 255};
        *slot = random() % 2 ? extremes[random() % 5] : static_cast<uint8_t>(random());
        break;
      }
      case paramset::Slot::kNone:
        break;
    }
  }
  // One place in the controller: the single setpoint is the list's first.
  if (variant >= 2) {
    m.sp = m.setpointList[0];
  } else {
    m.setpointList[0] = m.sp;
  }
}

void EraseSet(TableImage& m, int variant) {
  const paramset::SetPlan plan = paramset::PlanFor(variant, false);
  for (const Key& key : paramset::Keys()) {
    if (!paramset::InPlan(plan, key) || key.slot == paramset::Slot::kNone) continue;
    auto* slot = reinterpret_cast<unsigned char*>(&m) + key.offset;
    std::memset(slot, 0, key.slot == paramset::Slot::kByte ? 1 : 4);
  }
  m.sp = 0;
  m.setpointList[0] = 0;
}

TEST_P(ExactRoundTrip, WholeMemoryComesBackBitForBit) {
  const int variant = GetParam();
  Folder folder;
  const std::string path = folder.File("exact.ini");
  SimLine line(Controller(variant, 21));
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed * 7919 + static_cast<unsigned>(variant));
    line.WithModel([&](sim::ControllerModel& m) {
      RandomSet(m.Image(), variant, random);
      return 0;
    });
    const TableImage original = Memory(line);
    Result r = Ctl({"--da", "21", "params", "save", path});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Ctl({"--da", "21", "params", "diff", path});
    EXPECT_EQ(r.code, 0) << r.out << r.err;

    line.WithModel([&](sim::ControllerModel& m) {
      EraseSet(m.Image(), variant);
      return 0;
    });
    ASSERT_FALSE(SameMemory(Memory(line), original));
    r = Ctl({"--da", "21", "params", "load", path});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const TableImage after = Memory(line);
    for (int table : SetAreas(variant)) {
      EXPECT_EQ(Area(after, variant, table), Area(original, variant, table)) << "table " << table;
    }
    EXPECT_TRUE(SameMemory(after, original));
  }
}

INSTANTIATE_TEST_SUITE_P(Firmware, ExactRoundTrip, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Variant" + std::to_string(info.param);
                         });

// The readable keys stay what the original program and people read; a key
// changed by hand wins over the exact value beside it, and diff tells a
// difference the file's two decimals cannot show.
TEST(ExactValues, HandEditedKeyWinsAndDiffSeesBelowThePrecision) {
  Folder folder;
  const std::string path = folder.File("a.ini");
  SimLine line(Controller(3, 14));
  line.WithModel([](sim::ControllerModel& m) {
    m.Image().alarm1.splo = 21.504f;
    m.Image().pid.pb = 3.25f;
    return 0;
  });
  ASSERT_EQ(Ctl({"--da", "14", "params", "save", path}).code, 0);
  EXPECT_EQ(IniFile(path).ReadString("ALARM1", "SPLO", ""), "21.50");

  line.WithModel([](sim::ControllerModel& m) {
    m.Image().alarm1.splo = 21.5f;
    return 0;
  });
  Result r = Ctl({"--da", "14", "params", "diff", path});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out,
            "ALARM1/SPLO: file 21.50, controller 21.50 (differs only below the shown precision)\n");

  SetKey(path, "PID", "PB", "4.5");
  r = Ctl({"--da", "14", "params", "load", path});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(Memory(line).alarm1.splo, 21.504f);  // exact, not 21.50
  EXPECT_EQ(Memory(line).pid.pb, 4.5f);          // the person's value
}

// params diff reads and never refuses what it can parse: a value a load
// would refuse, a key the file lacks, a cut own section are differences.
TEST(ParamsDiff, ReportsWhatItCannotInterpretAsDifferences) {
  Folder folder;
  const std::string path = folder.File("a.ini");
  SimLine line(Controller(2, 15));
  ASSERT_EQ(Ctl({"--da", "15", "params", "save", path}).code, 0);
  SetKey(path, "ONOF", "HHEA", "abc");
  SetKey(path, "GO", "PUC", "9");
  std::string bytes = ReadBytes(path);
  const std::size_t tep = bytes.find("TEP[4][4]=");
  bytes.erase(tep, bytes.find('\n', tep) + 1 - tep);
  WriteBytes(path, bytes);
  const Result r = Ctl({"--da", "15", "params", "diff", path});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.out.find("ONOF/HHEA: file \"abc\", controller "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("GO/PUC: file \"9\", controller "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("COMP/TEP[4][4]: file missing, controller "), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
  EXPECT_EQ(Writes(line), 0);
}

// A saved file cut at any line boundary (a full disk, a broken copy) is
// refused before anything is written; the one exception is the cut
// exactly before the program's own section, which leaves a complete file of
// the original program's form.
TEST(ParamsLoad, RefusesAFileCutAtAnyLine) {
  Folder folder;
  const std::string path = folder.File("a.ini");
  SimLine line(Controller(3, 16));
  line.WithModel([](sim::ControllerModel& m) {
    Distinctive(m.Image(), 3, 1);
    return 0;
  });
  ASSERT_EQ(Ctl({"--da", "16", "params", "save", path}).code, 0);
  const std::string whole = ReadBytes(path);
  const std::size_t own = whole.find("[RQ30]");
  ASSERT_NE(own, std::string::npos);
  ASSERT_EQ(whole.rfind("KONEC=", whole.size() - 3), whole.find("KONEC="));
  const TableImage before = Memory(line);
  const std::string cut = folder.File("cut.ini");
  int refused = 0;
  for (std::size_t end = 0; end < whole.size(); end = whole.find('\n', end) + 1) {
    if (end == own) continue;
    WriteBytes(cut, whole.substr(0, end));
    const Result r = Ctl({"--da", "16", "params", "load", cut});
    ASSERT_EQ(r.code, 2) << "cut at " << end << ": " << r.out << r.err;
    ASSERT_EQ(Writes(line), 0) << "cut at " << end;
    ++refused;
  }
  EXPECT_GT(refused, 900);
  EXPECT_TRUE(SameMemory(Memory(line), before));

  WriteBytes(cut, whole.substr(0, own));
  const Result r = Ctl({"--da", "16", "params", "load", cut});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("does not say its firmware"), std::string::npos) << r.err;
}

// params save keeps only what it read: a controller that stops answering
// leaves an earlier backup as it was.
TEST(ParamsSave, LostReadLeavesTheEarlierFileAlone) {
  Folder folder;
  const std::string path = folder.File("a.ini");
  SimLine line(Controller(3, 17));
  ASSERT_EQ(Ctl({"--da", "17", "params", "save", path}).code, 0);
  const std::string before = ReadBytes(path);
  line.WithModel([](sim::ControllerModel& m) {
    Distinctive(m.Image(), 3, 2);
    m.Injected().silentRead = [](int table, int) { return table == 4; };
    return 0;
  });
  const Result r = Ctl({"--da", "17", "params", "save", path});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no valid answer for table 4"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(path), before);
}

}  // namespace
}  // namespace rq30
