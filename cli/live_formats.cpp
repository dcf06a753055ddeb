#include "live_formats.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "live_json.h"

namespace rq30::cli {

namespace {

// The shortest decimal that reads back as the controller's single-precision
// value (21.3f is 21.3); empty for NaN and infinity, which neither format
// can carry as a number.
std::string Number(double v, bool single) {
  if (!std::isfinite(v)) return "";
  char text[32];
  const auto r = single ? std::to_chars(text, text + sizeof text, static_cast<float>(v))
                        : std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// Tag keys, tag values and field keys: comma, equals sign and blank are
// escaped with a backslash.
std::string EscapeTag(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ',' || c == '=' || c == ' ') out += '\\';
    // A line break would end the line: the protocol has no escape for it.
    out += (c == '\n' || c == '\r') ? '_' : c;
  }
  // A value may not end in a backslash, which would escape the separator.
  if (!out.empty() && out.back() == '\\') out += '_';
  return out;
}

}  // namespace

std::string InfluxLine(const LiveTable& live, const std::string& line, int address,
                       std::time_t when) {
  std::string fields;
  auto field = [&fields](const char* key, const std::string& value) {
    if (value.empty()) return;
    if (!fields.empty()) fields += ',';
    fields += key;
    fields += '=';
    fields += value;
  };
  field("measured", Number(live.measured, true));
  field("setpoint", Number(live.setpoint, true));
  field("output", Number(live.output / 10.0, false));
  field("terminal", Number(live.terminal, true));
  field("fault", live.fault != 0 ? "true" : "false");
  for (int bit = 0; bit < 4; ++bit) {
    const std::string key = "relay" + std::to_string(bit + 1);
    field(key.c_str(), (live.relays >> bit & 1) ? "true" : "false");
  }
  return "vtq45,line=" + EscapeTag(line) + ",address=" + std::to_string(address) + " " + fields +
         " " + std::to_string(static_cast<long long>(when)) + "000000000";
}

const char* CsvHeader() {
  return "time,address,measured,setpoint,output,terminal,fault,relay1,relay2,relay3,relay4";
}

std::string CsvRow(const LiveTable& live, int address, std::time_t when) {
  std::string row = IsoLocalTime(when) + "," + std::to_string(address) + "," +
                    Number(live.measured, true) + "," + Number(live.setpoint, true) + "," +
                    Number(live.output / 10.0, false) + "," + Number(live.terminal, true) + "," +
                    (live.fault != 0 ? "1" : "0");
  for (int bit = 0; bit < 4; ++bit) row += (live.relays >> bit & 1) ? ",1" : ",0";
  return row;
}

}  // namespace rq30::cli
