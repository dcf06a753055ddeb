/*
 * Implements what every command shares: argument checks that throw UsageError, the locale's number
 * and date texts, local time, and a Session that opens the serial line and wires the link to it.
 * Session's constructor sets the rate, opens the port, can put a TracePort between link and port,
 * and gives the link its addresses and an error reporter; Reopen later retries the same path. The
 * write-failure helpers read the link's last acknowledgement code to tell a refusal from no
 * answer.
 */
#include "cli_support.h"

#include <cstdlib>

#include "locale_formats.h"
#include "number_text.h"
#include "table_layout.h"

namespace rq30::cli {

int Number(const std::string& text, int low, int high, const std::string& what) {
  long v = 0;
  // The range is checked on the long before narrowing, so the cast cannot overflow; Number("128",
  // 0, 127, "--da") throws naming 0 to 127.
  if (!ParseInt(text, v) || v < low || v > high) {
    throw UsageError(what + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return static_cast<int>(v);
}

bool CommandArgs::Has(const std::string& flag) const {
  for (const std::string& f : flags) {
    if (f == flag) return true;
  }
  return false;
}

const std::string* CommandArgs::Get(const std::string& name) const {
  for (const auto& [n, v] : named) {
    if (n == name) return &v;
  }
  return nullptr;
}

LocaleTexts::LocaleTexts(const std::string& name) {
  if (!name.empty()) {
    const std::optional<LocaleFormat> f = FormatOf(name);
    if (!f) throw UsageError("locale " + name + " is not known (C, cs, sk, de, pl, fr, en, en_GB)");
    point = f->point;
    datePattern = f->date;
    timePattern = f->time;
    return;
  }
  // Numbers and times come from separate environment categories, so the decimal point and the date
  // patterns may follow different locales.
  const LocaleFormat numbers = FormatOf(EnvironmentLocale("LC_NUMERIC")).value_or(LocaleFormat{});
  const LocaleFormat times = FormatOf(EnvironmentLocale("LC_TIME")).value_or(LocaleFormat{});
  point = numbers.point;
  datePattern = times.date;
  timePattern = times.time;
}

std::string LocaleTexts::Date(const std::tm& t) const { return FormatDate(t, datePattern); }

std::string LocaleTexts::Time(const std::tm& t) const { return FormatTime(t, timePattern); }

int TableNumber(const CommandArgs& a, const std::string& command) {
  if (a.plain.empty()) throw UsageError(command + " needs a table number");
  return Number(a.plain[0], 0, kTableCount - 1, "TABLE");
}

std::tm Now() { return LocalTime(std::chrono::system_clock::now()); }

std::tm LocalTime(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  return *std::localtime(&seconds);  // one thread: the shared result is ours
}

std::string OpenFailure(const std::string& portMessage, const LineReport& line) {
  return portMessage + " (" + DescribeLine(line) + ")";
}

// link is bound to image and opener to port; both are declared ahead of link in Session, so they
// exist first. The rate is set before the port opens.
Session::Session(const Options& o, Io& io) : options(o), link(image), err_(io.err) {
  port.SetBaudRate(o.baud);
  try {
    opener.Open(o.port);
  } catch (const std::runtime_error& e) {
    // The port's own message plus what the opener reports about the device, as a PortError.
    throw PortError(OpenFailure(e.what(), opener.Report()));
  }
  if (o.verbose) io.err << "rq30ctl: line " << DescribeLine(opener.Report()) << '\n';
  if (o.trace) {
    // The TracePort sits between link and port and is owned by the Session, so the link's raw
    // pointer lives exactly as long as the Session.
    trace = std::make_unique<TracePort>(port, io.err);
    link.SetPort(trace.get());
  } else {
    link.SetPort(&port);
  }
  link.SetPause(io.pause);
  link.SetDeviceAddress(o.da);
  link.SetComputerAddress(o.sa);
  // Captures io by reference, so the Io must outlive the Session.
  link.SetReporter([&io](const std::string& text, const std::string&) {
    io.err << "rq30ctl: " << text << '\n';
  });
}

// The path chosen at the start, never another: a link that has gone is
// tried again, not replaced by the on-board port.
bool Session::Reopen() {
  try {
    opener.Reopen();
  } catch (const std::runtime_error&) {
    // Only the first failure in a row is reported; later ones stay silent until the line opens
    // again.
    if (!lineGone_) {
      err_ << "rq30ctl: line gone, " << DescribeLine(opener.Report())
           << "; trying the same path again\n";
    }
    lineGone_ = true;
    return false;
  }
  if (lineGone_) err_ << "rq30ctl: line open again, " << DescribeLine(opener.Report()) << '\n';
  lineGone_ = false;
  return true;
}

void Expect(int result, const std::string& what) {
  if (!result) throw Failure(what + ": no valid answer from the controller");
}

std::string WriteFailure(const Link& link) {
  // The acknowledgement code of the last exchange; zero is reported as no acknowledgement at all.
  const int code = link.ExchangeAckCode();
  if (code) return "not acknowledged (code " + std::to_string(code) + ")";
  return "no acknowledgement";
}

}  // namespace rq30::cli

namespace rq30::cli {

void ThrowWriteFailure(const Link& link, const std::string& what) {
  // A non-zero code means the controller answered and refused, giving exit 4; otherwise it is a
  // Failure, exit 1.
  if (link.ExchangeAckCode()) throw ControllerRefusal(what + ": " + WriteFailure(link));
  throw Failure(what + ": " + WriteFailure(link));
}

}  // namespace rq30::cli
