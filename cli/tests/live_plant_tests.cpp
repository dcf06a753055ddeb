// rq30ctl live for the plant's tools: several controllers of one line, and
// the InfluxDB line protocol and CSV read back as those tools read them.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <variant>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "sim_line.h"

namespace rq30 {
namespace {

using testing::SimLine;
using testing::SimLineOptions;

// --- InfluxDB line protocol, read by the grammar InfluxData documents -----
//   measurement[,tag_key=tag_value...] field_key=field_value[,...] [timestamp]
// Measurement names escape comma and blank, tag keys, tag values and field
// keys escape comma, equals sign and blank, each with a backslash. Field
// values: a float (1, -1.5, 1e10), an integer with "i", an unsigned integer
// with "u", a string in double quotes (\" and \\ escaped) or a boolean
// (t, T, true, True, TRUE, f, F, false, False, FALSE). The timestamp is a
// signed integer of nanoseconds. A line starting with # is a comment.
struct Point {
  std::string measurement;
  std::map<std::string, std::string> tags;
  std::map<std::string, std::variant<double, long long, std::string, bool>> fields;
  std::optional<long long> timestamp;
};

class LineReader {
 public:
  explicit LineReader(const std::string& line) : s_(line) {}

  Point Read() {
    Point p;
    p.measurement = Token(",  ", false);
    if (p.measurement.empty()) Fail("no measurement");
    while (At(',')) {
      ++i_;
      const std::string key = Token("=", true);
      Expect('=');
      const std::string value = Token(", ", true);
      if (key.empty() || value.empty()) Fail("empty tag key or value");
      if (!p.tags.emplace(key, value).second) Fail("tag " + key + " twice");
    }
    Expect(' ');
    do {
      if (At(',')) ++i_;
      const std::string key = Token("=", true);
      Expect('=');
      if (key.empty()) Fail("empty field key");
      if (!p.fields.emplace(key, FieldValue()).second) Fail("field " + key + " twice");
    } while (At(','));
    if (At(' ')) {
      ++i_;
      const std::string digits = s_.substr(i_);
      if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '-')) {
        Fail("bad timestamp");
      }
      std::size_t used = 0;
      p.timestamp = std::stoll(digits, &used);
      if (used != digits.size()) Fail("bad timestamp");
      i_ = s_.size();
    }
    if (i_ != s_.size()) Fail("text after the point");
    return p;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error(why + " at " + std::to_string(i_) + " in: " + s_);
  }
  bool At(char c) const { return i_ < s_.size() && s_[i_] == c; }
  void Expect(char c) {
    if (!At(c)) Fail(std::string("expected '") + c + "'");
    ++i_;
  }
  // Up to an unescaped character of `stops` (blank always stops). In keys
  // and tag values the equals sign may be escaped too.
  std::string Token(const std::string& stops, bool equalsEscapes) {
    std::string out;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\\' && i_ + 1 < s_.size()) {
        const char next = s_[i_ + 1];
        if (next == ',' || next == ' ' || (equalsEscapes && next == '=')) {
          out += next;
          i_ += 2;
          continue;
        }
      }
      if (c == ' ' || stops.find(c) != std::string::npos) break;
      if (c == '\n' || c == '\r') Fail("line break inside a token");
      out += c;
      ++i_;
    }
    return out;
  }
  std::variant<double, long long, std::string, bool> FieldValue() {
    if (At('"')) {
      ++i_;
      std::string text;
      while (!At('"')) {
        if (i_ >= s_.size()) Fail("unclosed string");
        if (At('\\') && i_ + 1 < s_.size() && (s_[i_ + 1] == '"' || s_[i_ + 1] == '\\')) ++i_;
        text += s_[i_++];
      }
      ++i_;
      return text;
    }
    std::string raw;
    while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != ' ') raw += s_[i_++];
    for (const char* t : {"t", "T", "true", "True", "TRUE"}) {
      if (raw == t) return true;
    }
    for (const char* f : {"f", "F", "false", "False", "FALSE"}) {
      if (raw == f) return false;
    }
    if (raw.empty()) Fail("empty field value");
    if (raw.back() == 'i' || raw.back() == 'u') {
      std::size_t used = 0;
      const long long v = std::stoll(raw.substr(0, raw.size() - 1), &used);
      if (used != raw.size() - 1) Fail("bad integer " + raw);
      return v;
    }
    // A float as strtod reads it; nan and inf are no values of the protocol.
    char* end = nullptr;
    const double v = std::strtod(raw.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || raw.find_first_of("nN") != std::string::npos) {
      Fail("bad float " + raw);
    }
    return v;
  }

  std::string s_;
  std::size_t i_ = 0;
};

Point ReadPoint(const std::string& line) {
  return LineReader(line).Read();
}

TEST(LineProtocolReader, ReadsTheGrammarAndRefusesWhatItForbids) {
  // The reader itself, on lines of the documentation's kind.
  Point p =
      ReadPoint(R"(my\ meas,tag\=key=a\,b\ c f1=1.5,f2=-3i,f3="x \"y\"",f4=T 1556813561098000000)");
  EXPECT_EQ(p.measurement, "my meas");
  EXPECT_EQ(p.tags.at("tag=key"), "a,b c");
  EXPECT_EQ(std::get<double>(p.fields.at("f1")), 1.5);
  EXPECT_EQ(std::get<long long>(p.fields.at("f2")), -3);
  EXPECT_EQ(std::get<std::string>(p.fields.at("f3")), "x \"y\"");
  EXPECT_EQ(std::get<bool>(p.fields.at("f4")), true);
  EXPECT_EQ(*p.timestamp, 1556813561098000000LL);
  for (const char* bad : {"m", "m f=", "m,t= f=1", "m f=nan", "m f=1 12x", "m f=1,f=2",
                          "m,a=b f=1  5", "m f=\"open"}) {
    EXPECT_THROW(ReadPoint(bad), std::runtime_error) << bad;
  }
}

struct Output {
  int code;
  std::string out;
  std::string err;
};

Output Ctl(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  cli::Io io{out, err, [](int) {}};
  const int code = cli::Run(args, io);
  return {code, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Three controllers of one line, each with values of its own; address 7
// does not answer.
class ThreeOnALine : public ::testing::Test {
 protected:
  ThreeOnALine() : line(Options()) {
    Set(3, 21.5f, 55.0f, 523, 23.25f, 0x09, 0);
    Set(4, -12.25f, 0.5f, 1000, std::numeric_limits<float>::quiet_NaN(), 0x00, 3);
    Set(7, 99.0f, 99.0f, 0, 99.0f, 0x0F, 0);
    line.WithModelAt(7, [](sim::ControllerModel& m) { return m.Injected().dropReplies = 1000; });
  }
  static SimLineOptions Options() {
    SimLineOptions o;
    o.addresses = {3};
    o.others = {4, 7};
    o.openPort = false;
    return o;
  }
  void Set(uint8_t da, float measured, float setpoint, int output, float terminal, uint8_t relays,
           uint8_t fault) {
    line.WithModelAt(da, [=](sim::ControllerModel& m) {
      LiveTable& l = m.Image().live;
      l.measured = measured;
      l.setpoint = setpoint;
      l.output = output;
      l.terminal = terminal;
      l.relays = relays;
      l.fault = fault;
      return 0;
    });
  }
  SimLine line;
};

TEST_F(ThreeOnALine, InfluxLinesParseAndAFailedReadWritesNone) {
  const Output o = Ctl({"--port", "COM1", "--da", "3,7", "--da", "4", "live", "--interval", "0",
                        "--count", "2", "--format", "influx"});
  EXPECT_EQ(o.code, 1) << "a read failed";
  const std::vector<std::string> lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 4u) << o.out;  // 2 samples of 3 and 4, none of 7
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    Point p;
    ASSERT_NO_THROW(p = ReadPoint(lines[i]));
    EXPECT_EQ(p.measurement, "vtq45");
    EXPECT_EQ(p.tags.at("line"), "COM1");
    EXPECT_EQ(p.tags.size(), 2u);
    // Nanoseconds of a sample time of this century.
    ASSERT_TRUE(p.timestamp);
    EXPECT_GT(*p.timestamp, 1700000000LL * 1000000000LL);
    EXPECT_EQ(*p.timestamp % 1000000000LL, 0);
    const std::string address = p.tags.at("address");
    if (address == "3") {
      EXPECT_EQ(std::get<double>(p.fields.at("measured")), 21.5);
      EXPECT_EQ(std::get<double>(p.fields.at("setpoint")), 55.0);
      EXPECT_EQ(std::get<double>(p.fields.at("output")), 52.3);
      EXPECT_EQ(std::get<double>(p.fields.at("terminal")), 23.25);
      EXPECT_EQ(std::get<bool>(p.fields.at("fault")), false);
      EXPECT_EQ(std::get<bool>(p.fields.at("relay1")), true);
      EXPECT_EQ(std::get<bool>(p.fields.at("relay2")), false);
      EXPECT_EQ(std::get<bool>(p.fields.at("relay4")), true);
    } else {
      EXPECT_EQ(address, "4");
      EXPECT_EQ(std::get<double>(p.fields.at("measured")), -12.25);
      EXPECT_EQ(std::get<double>(p.fields.at("output")), 100.0);
      // The controller sent no number for the terminal: no field, not a zero.
      EXPECT_EQ(p.fields.count("terminal"), 0u);
      EXPECT_EQ(std::get<bool>(p.fields.at("fault")), true);
    }
  }
  // The order of --da, one line per controller and sample.
  EXPECT_EQ(ReadPoint(lines[0]).tags.at("address"), "3");
  EXPECT_EQ(ReadPoint(lines[1]).tags.at("address"), "4");
  EXPECT_NE(o.err.find("address 7"), std::string::npos) << o.err;
}

TEST_F(ThreeOnALine, CsvJsonAndTextNameEachController) {
  Output o = Ctl({"--port", "COM1", "--da", "3,4,7", "live", "--interval", "0", "--count", "1",
                  "--format", "csv"});
  std::vector<std::string> lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 3u) << o.out;
  EXPECT_EQ(lines[0],
            "time,address,measured,setpoint,output,terminal,fault,relay1,relay2,relay3,relay4");
  // The ISO time with its offset, then the values; an empty terminal for 4.
  const std::string time = lines[1].substr(0, lines[1].find(','));
  EXPECT_EQ(time.size(), 25u) << time;  // 2026-12-13T15:04:05+01:00
  EXPECT_EQ(lines[1].substr(time.size()), ",3,21.5,55,52.3,23.25,0,1,0,0,1");
  EXPECT_EQ(lines[2].substr(time.size()), ",4,-12.25,0.5,100,,1,0,0,0,0");

  o = Ctl({"--json", "--port", "COM1", "--da", "3,4,7", "live", "--interval", "0", "--count", "1"});
  lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 3u) << o.out;
  EXPECT_EQ(nlohmann::json::parse(lines[0])["address"], 3);
  EXPECT_EQ(nlohmann::json::parse(lines[1])["address"], 4);
  EXPECT_EQ(nlohmann::json::parse(lines[1])["measured"], -12.25);
  // The silent one: nulls and the reason, never numbers it did not send.
  EXPECT_EQ(nlohmann::json::parse(lines[2])["address"], 7);
  EXPECT_TRUE(nlohmann::json::parse(lines[2])["measured"].is_null()) << lines[2];
  EXPECT_EQ(nlohmann::json::parse(lines[2])["fault"], "no-reply");

  o = Ctl({"--port", "COM1", "--locale", "C", "--da", "3,4,7", "live", "--interval", "0", "--count",
           "1"});
  lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 3u) << o.out;
  EXPECT_EQ(lines[0].rfind("3: 21.50; 55.00; 52.3; ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("4: -12.25; 0.50; 100.0; PORUCHA;", 0), 0u) << lines[1];
  // The silent one keeps its place in the records, flagged.
  EXPECT_EQ(lines[2].rfind("7: ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("; bez odezvy;"), std::string::npos) << lines[2];
}

// Addresses are a list, added to by a repeated --da and refused where a
// command talks to one controller; nothing is sent for a refused one.
TEST_F(ThreeOnALine, AddressListsAreTakenWholeOrRefused) {
  const struct {
    std::vector<std::string> args;
    const char* fault;
  } refused[] = {
      {{"--da", "3,3", "live"}, "address 3 is given twice"},
      {{"--da", "3", "--da", "3", "live"}, "address 3 is given twice"},
      {{"--da", "3,", "live"}, "--da"},
      {{"--da", "3,128", "live"}, "--da"},
      {{"--da", "3,x", "live"}, "--da"},
      {{"--da", "3,127", "live"}, "broadcast address"},
      {{"--da", "3", "--da", "4", "read", "11"}, "read talks to one controller"},
      {{"--da", "3,4", "ident"}, "ident talks to one controller"},
      {{"--da", "3,4", "live", "--log", "x.txt"}, "--log keeps the measurement log of one"},
      {{"--da", "3", "live", "--format", "xml"}, "--format xml"},
      {{"--json", "--da", "3", "live", "--format", "csv"}, "disagree"},
  };
  line.ClearRequests();
  for (const auto& c : refused) {
    std::vector<std::string> args = {"--port", "COM1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A command let through by mistake ends after one sample.
    if (c.args.back() == "live") args.insert(args.end(), {"--count", "1", "--interval", "0"});
    const Output o = Ctl(args);
    EXPECT_EQ(o.code, 2) << c.fault;
    EXPECT_NE(o.err.find(c.fault), std::string::npos) << o.err;
  }
  EXPECT_TRUE(line.Requests().empty());
  for (const uint8_t da : {4, 7}) {
    EXPECT_TRUE(line.WithModelAt(da, [](sim::ControllerModel& m) { return m.Requests(); }).empty());
  }
}

}  // namespace
}  // namespace rq30
