// The live cycle without windows: the working second, the counting towards
// the next record and the next periodic save, the record text and the state
// of the link. The main window and `rq30ctl live` both drive it, so a record
// reads the same wherever it was taken; each front end does the reading,
// the showing and the writing its own way.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "table_image.h"

namespace rq30 {

// The user's regional texts that a record carries.
struct RecordTexts {
  char point = '.';
  std::function<std::string(const std::tm&)> time;  // long time, "9:05:07"
  std::function<std::string(const std::tm&)> date;  // short date, "6.12.2026"
};

// The live values as the main window's panels show them.
struct LiveTexts {
  std::string measured;  // 5 significant digits, 2 decimals: "21,50"
  std::string setpoint;
  std::string output;  // percent, 4 digits, 1 decimal: "52,3"
  std::string terminal;
  std::string fault;  // "PORUCHA" or "není porucha"
};
LiveTexts TextsOf(const LiveTable& live, char point);

// One record of the measurement log for the values taken at `at`: the panel
// texts, then time and date. A sample that did not come (`answered` false)
// keeps the last values read, so that readers find a number in every field,
// and says "bez odezvy" where the fault state stands.
std::string RecordText(const LiveTable& live, const RecordTexts& texts, const std::tm& at,
                       bool answered = true);

// What a working second asks the front end to do, in this order.
struct SecondWork {
  bool demo = false;    // one demo sample, and nothing else
  bool sample = false;  // one read of the live values and its record
  bool save = false;    // the log list written to its file
};

class LiveCycle {
 public:
  struct Modes {
    bool demo = false;       // "Generovat demo data"
    bool autoRead = false;   // "Automatické čtení"
    bool writeFile = false;  // "Zápis do souboru"
  };

  // The tick: works once for each change of the wall clock's second
  // (`second` is 0..59); false for a tick within the same second. Seconds
  // the program missed are not made up.
  bool NewSecond(int second);
  // The work of a working second in `modes`; counts it towards the next
  // record and, with the file on, the next periodic save.
  SecondWork Work(Modes modes);

  // The recording period in seconds (rate × unit) and the file save
  // interval in minutes; they apply from the next count.
  void SetPeriods(int recordSeconds, int saveMinutes);
  // One sampling step: true when the recording period is reached (the
  // count starts again).
  bool CountRecord();
  // One file save step: true when the save interval is reached.
  bool CountSave();
  // A new measurement: both counts start from nothing.
  void ResetCounts();

  // The link state: reads that failed since the last good one.
  void NoteRead(bool ok, const std::tm& at);
  int FailedReads() const { return failedReads_; }
  // "" while reads succeed; "port zavřen" when no line is open; else
  // "bez odezvy od 9:05:07, nezdařených čtení: 3" (without "od ..." before
  // any good read).
  std::string LinkStateText(bool portOpen, const RecordTexts& texts) const;

 private:
  int lastSecond_ = 0;
  int recordTicks_ = 0;
  int saveTicks_ = 0;
  int recordSeconds_ = 1;
  int saveMinutes_ = 15;
  int failedReads_ = 0;
  bool everGood_ = false;
  std::tm lastGood_{};
};

}  // namespace rq30
