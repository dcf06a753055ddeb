// rq30ctl live: the live values of one controller or several on one line,
// on the wall clock's second grid, printed (as records, JSON, InfluxDB line
// protocol or CSV) and with --log kept in the program's measurement log. The log is a headless
// logger's file: its header is on the disk at once and every record is
// appended and flushed as it is taken, so that a dropped session, a kill or
// a power cut loses at most the sample being taken.
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli_support.h"
#include "cp1250.h"
#include "json_output.h"
#include "live_cycle.h"
#include "measurement_log.h"
#include "safe_file.h"
#if RQ30_WITH_JSON
#include "live_formats.h"
#include "live_json.h"
#endif

namespace rq30::cli {

namespace {

using Clock = std::chrono::system_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The texts of the chosen locale that a record carries.
RecordTexts RecordTextsOf(const LocaleTexts& texts) {
  RecordTexts r;
  r.point = texts.point;
  r.time = [&texts](const std::tm& t) { return texts.Time(t); };
  r.date = [&texts](const std::tm& t) { return texts.Date(t); };
  return r;
}

enum class Existing { kRefuse, kAppend, kReplace };

// The log file: created whole with its header (through a temporary file, so
// an older log of that name is replaced only by a sound new one), then
// appended to a record at a time. An existing log is someone's measurement:
// it is kept unless the operator asked to continue it or to replace it.
class LogFile {
 public:
  LogFile(const std::string& path, const LocaleTexts& texts, const std::tm& start,
          Existing existing)
      : path_(path) {
    MeasurementLog header;
    header.AppendHeader(texts.Date(start), texts.Time(start));
    const bool exists = std::ifstream(path, std::ios::binary).is_open();
    if (exists && existing == Existing::kRefuse) {
      throw Refusal("live: " + path +
                    " exists; nothing written (--append continues it, --force replaces it)");
    }
    if (exists && existing == Existing::kAppend) {
      // A new measurement in the same file: its own header block.
      file_.open(path, std::ios::binary | std::ios::app);
      if (!file_) throw FileError("cannot write " + path);
      file_ << header.Contents();
      file_.flush();
      if (!file_) throw FileError("cannot write " + path);
      return;
    }
    if (!TryWriteFileReplacing(path, header.Contents())) throw FileError("cannot write " + path);
    file_.open(path, std::ios::binary | std::ios::app);
    if (!file_) throw FileError("cannot write " + path);
  }

  void Append(const std::string& utf8Line) {
    file_ << Utf8ToCp1250(utf8Line) << "\r\n";
    file_.flush();
    if (!file_) throw FileError("cannot write " + path_);
  }

 private:
  std::string path_;
  std::ofstream file_;
};

// The first whole second at or after `t`.
Clock::time_point NextWholeSecond(Clock::time_point t) {
  const Clock::time_point whole = std::chrono::time_point_cast<seconds>(t);
  return whole < t ? whole + seconds(1) : whole;
}

// Waits until `when` on the wall clock, or until Ctrl+C or a hang-up.
void WaitUntil(Clock::time_point when, Io& io) {
  for (;;) {
    if (io.interrupted()) return;
    const auto left = std::chrono::ceil<milliseconds>(when - io.clock()).count();
    if (left <= 0) return;
    io.pause(static_cast<int>(left));
  }
}

std::string LiveFormat(const CommandArgs& a, const Options& o) {
  const std::string* given = a.Get("--format");
  if (!given) return o.json ? "json" : "text";
  const std::string& format = *given;
  if (format != "text" && format != "json" && format != "influx" && format != "csv") {
    throw UsageError("--format " + format + ": text, json, influx or csv");
  }
  if (o.json && format != "json") throw UsageError("--json and --format " + format + " disagree");
#if !RQ30_WITH_JSON
  if (format != "text")
    throw UsageError("--format " + format + ": this rq30ctl was built without it");
#endif
  return format;
}

// The line's name as the influx tag gives it: the port as the operator named it.
std::string LineName(const Options& o) {
  return o.port;
}

}  // namespace

void CheckLiveArgs(const CommandArgs& a, const Options& o) {
  LiveFormat(a, o);
  if (o.das.size() > 1 && a.Get("--log")) {
    throw UsageError("--log keeps the measurement log of one controller; give one --da");
  }
}

int LiveCommand(Session& s, const CommandArgs& a, const LocaleTexts& texts, Io& io) {
  const int interval =
      a.Get("--interval") ? Number(*a.Get("--interval"), 0, 86400, "--interval") : 1;
  const int count = a.Get("--count") ? Number(*a.Get("--count"), 1, 1 << 30, "--count") : 0;
  const std::string* logPath = a.Get("--log");
  CheckLiveArgs(a, s.options);
  const std::string format = LiveFormat(a, s.options);
  const std::vector<int> das =
      s.options.das.empty() ? std::vector<int>{s.options.da} : s.options.das;
  const bool several = das.size() > 1;
  if (format == "csv") {
#if RQ30_WITH_JSON
    io.out << CsvHeader() << std::endl;
#endif
  }

  if (a.Has("--append") && a.Has("--force"))
    throw UsageError("live: --append or --force, not both");
  if (!logPath && (a.Has("--append") || a.Has("--force")))
    throw UsageError("live: --append and --force go with --log FILE");
  const Existing existing = a.Has("--append")  ? Existing::kAppend
                            : a.Has("--force") ? Existing::kReplace
                                               : Existing::kRefuse;
  std::unique_ptr<LogFile> log;
  if (logPath) log = std::make_unique<LogFile>(*logPath, texts, LocalTime(io.clock()), existing);

  // Samples sit on whole seconds, each `interval` after the one before, and
  // never drift with the time a read takes. A sample whose second has passed
  // (a read that outlasted the interval) is not taken late: the next one
  // waits for its own second.
  Clock::time_point next = NextWholeSecond(io.clock());
  const RecordTexts recordTexts = RecordTextsOf(texts);
  int failed = 0;
  std::map<int, LiveTable> lastLive;  // each controller's last values read
  for (int n = 0; (count == 0 || n < count) && !io.interrupted(); ++n) {
    if (interval > 0) {
      WaitUntil(next, io);
      if (io.interrupted()) break;
    }
    const Clock::time_point at = interval > 0 ? next : io.clock();
    bool anyFailed = false;
    for (const int da : das) {
      if (io.interrupted()) break;
      s.link.SetDeviceAddress(da);
      const bool answered = s.link.ReadTable(kLiveTable) != 0;
      // A sample that did not come keeps this controller's last values read
      // and says "bez odezvy" where the fault state stands.
      if (answered) lastLive[da] = s.image.live;
      const LiveTable& live = answered ? s.image.live : lastLive[da];
      const std::string line = RecordText(live, recordTexts, LocalTime(at), answered);
#if RQ30_WITH_JSON
      const std::time_t when = Clock::to_time_t(at);
      if (format == "json") {
        nlohmann::ordered_json sample = answered ? LiveJson(live, when) : NoReplyJson(when);
        if (several) {
          nlohmann::ordered_json withAddress = {{"address", da}};
          withAddress.update(sample);
          sample = withAddress;
        }
        PrintJson(io.out, sample);
      } else if (format == "influx") {
        // No fields for a sample that did not come, never zeros.
        if (answered) io.out << InfluxLine(live, LineName(s.options), da, when) << std::endl;
      } else if (format == "csv") {
        if (answered) io.out << CsvRow(live, da, when) << std::endl;
      }
#endif
      if (format == "text") {
        io.out << (several ? std::to_string(da) + ": " : "") << line << std::endl;
      }
      // A logger whose reader has gone (a closed pipe, a full disk) stops
      // at once rather than run on with nowhere to put its samples.
      if (!io.out) throw FileError("cannot write to standard output");
      if (log) log->Append(line);
      if (!answered) {
        ++failed;
        anyFailed = true;
        io.err << "rq30ctl: live values" << (several ? " of address " + std::to_string(da) : "")
               << " at " << texts.Time(LocalTime(at)) << ": no valid answer, recorded \""
               << kNoReplyFault << "\" (" << failed << " missed)\n";
      }
    }
    // A line that vanished (an adapter pulled out) is opened again, once
    // per interval, until it is back.
    if (anyFailed) s.Reopen();
    if (interval > 0) {
      next += seconds(interval);
      const Clock::time_point now = io.clock();
      while (next < now) next += seconds(interval);
    }
  }
  return failed ? kFailed : kOk;
}

}  // namespace rq30::cli
