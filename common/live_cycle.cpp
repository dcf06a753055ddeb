/*
 * Turns the live table into panel texts and log records, and decides each working second what the
 * front end must do. NewSecond filters ticks down to one per clock second; Work then advances the
 * record count and, with the file on, the save count. NoteRead keeps the run of failed reads that
 * LinkStateText reports.
 */
#include "live_cycle.h"

#include "measurement_log.h"
#include "number_text.h"

namespace rq30 {

LiveTexts TextsOf(const LiveTable& live, char point) {
  LiveTexts t;
  t.measured = FormatFixed(live.measured, 5, 2, point);
  t.setpoint = FormatFixed(live.setpoint, 5, 2, point);
  // The output is held in tenths: 523 becomes 52.3.
  t.output = FormatFixed(live.output * 0.1, 4, 1, point);
  t.terminal = FormatFixed(live.terminal, 5, 2, point);
  t.fault = live.fault != 0 ? "PORUCHA" : "není porucha";
  return t;
}

std::string RecordText(const LiveTable& live, const RecordTexts& texts, const std::tm& at,
                       bool answered) {
  const LiveTexts t = TextsOf(live, texts.point);
  return RecordLine(t.measured, t.setpoint, t.output, answered ? t.fault : kNoReplyFault,
                    texts.time(at), texts.date(at));
}

bool LiveCycle::NewSecond(int second) {
  // lastSecond_ starts at 0, so a first tick in second 0 does no work.
  if (second == lastSecond_) return false;
  lastSecond_ = second;
  return true;
}

SecondWork LiveCycle::Work(Modes modes) {
  SecondWork work;
  if (modes.demo) {
    work.demo = true;
    return work;
  }
  if (!modes.autoRead) return work;
  work.sample = CountRecord();
  if (modes.writeFile) work.save = CountSave();
  return work;
}

void LiveCycle::SetPeriods(int recordSeconds, int saveMinutes) {
  recordSeconds_ = recordSeconds;
  saveMinutes_ = saveMinutes;
}

bool LiveCycle::CountRecord() {
  // With a period of 5, the 5th, 10th and later steps report true; a period of 1 or less reports
  // true on every step.
  if (++recordTicks_ < recordSeconds_) return false;
  recordTicks_ = 0;
  return true;
}

bool LiveCycle::CountSave() {
  // The default of 15 minutes means a save every 900 working seconds.
  if (++saveTicks_ < saveMinutes_ * 60) return false;
  saveTicks_ = 0;
  return true;
}

void LiveCycle::ResetCounts() {
  recordTicks_ = 0;
  saveTicks_ = 0;
}

void LiveCycle::NoteRead(bool ok, const std::tm& at) {
  if (ok) {
    failedReads_ = 0;
    everGood_ = true;
    lastGood_ = at;
  } else {
    ++failedReads_;
  }
}

std::string LiveCycle::LinkStateText(bool portOpen, const RecordTexts& texts) const {
  if (!portOpen) return "port zavřen";
  if (failedReads_ == 0) return {};
  std::string text = "bez odezvy";
  if (everGood_) text += " od " + texts.time(lastGood_);
  return text + ", nezdařených čtení: " + std::to_string(failedReads_);
}

}  // namespace rq30
