// Live samples for the tools plants already run: InfluxDB line protocol,
// which Telegraf's exec and execd inputs take as it is, and plain CSV. Only
// values that were read are written: a sample whose read failed has no
// line, and a value the controller sent as NaN or infinity has no field
// (line protocol) or an empty one (CSV).
#pragma once

#include <ctime>
#include <string>

#include "table_image.h"

namespace rq30::cli {

// vtq45,line=<line>,address=<address> measured=21.5,setpoint=55,output=52.3,
// terminal=23.25,fault=false,relay1=true,...,relay4=false <nanoseconds>
// `line` is the serial line's name; tag values are escaped as the protocol
// asks (comma, equals sign and blank behind a backslash).
std::string InfluxLine(const LiveTable& live, const std::string& line, int address,
                       std::time_t when);

// "time,address,measured,setpoint,output,terminal,fault,relay1,relay2,relay3,relay4"
const char* CsvHeader();
// One row: the ISO local time, the address, the values with a decimal
// point, fault and relays as 0 or 1.
std::string CsvRow(const LiveTable& live, int address, std::time_t when);

}  // namespace rq30::cli
