// The live cycle without windows: which seconds work, when a record and a
// periodic save fall due, the record text and the link state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live_cycle.h"

namespace rq30 {
namespace {

RecordTexts CzechTexts() {
  RecordTexts t;
  t.point = ',';
  t.time = [](const std::tm& c) {
    return std::to_string(c.tm_hour) + ":" + (c.tm_min < 10 ? "0" : "") + std::to_string(c.tm_min) +
           ":" + (c.tm_sec < 10 ? "0" : "") + std::to_string(c.tm_sec);
  };
  t.date = [](const std::tm& c) {
    return std::to_string(c.tm_mday) + "." + std::to_string(c.tm_mon + 1) + "." +
           std::to_string(c.tm_year + 1900);
  };
  return t;
}

std::tm At(int hour, int minute, int second) {
  std::tm c{};
  c.tm_year = 2026 - 1900;
  c.tm_mon = 11;
  c.tm_mday = 6;
  c.tm_hour = hour;
  c.tm_min = minute;
  c.tm_sec = second;
  return c;
}

TEST(LiveCycle, WorksOncePerChangeOfTheSecond) {
  LiveCycle cycle;
  // The cycle starts at second 0: a first tick in second 0 does nothing.
  const struct {
    int second;
    bool works;
  } ticks[] = {{0, false}, {1, true}, {1, false}, {1, false}, {5, true}, {0, true}, {0, false}};
  for (const auto& t : ticks) EXPECT_EQ(cycle.NewSecond(t.second), t.works) << t.second;
}

// The seconds (1-based) at which a record and a save fall due over `seconds`
// working seconds.
struct Due {
  std::vector<int> samples, saves;
};
Due DueOver(LiveCycle& cycle, LiveCycle::Modes modes, int seconds) {
  Due due;
  for (int s = 1; s <= seconds; ++s) {
    const SecondWork w = cycle.Work(modes);
    if (w.sample) due.samples.push_back(s);
    if (w.save) due.saves.push_back(s);
  }
  return due;
}

TEST(LiveCycle, RecordAndSaveFallDueOnTheirPeriods) {
  const LiveCycle::Modes autoAndFile{false, true, true};
  {
    LiveCycle cycle;
    cycle.SetPeriods(1, 1);  // every second a record, every minute the file
    const Due due = DueOver(cycle, autoAndFile, 120);
    EXPECT_EQ(due.samples.size(), 120u);
    EXPECT_EQ(due.saves, (std::vector<int>{60, 120}));
  }
  {
    LiveCycle cycle;
    cycle.SetPeriods(5 * 60, 15);  // rate 5, minutes: 300 s; the default 900 s
    const Due due = DueOver(cycle, autoAndFile, 1800);
    EXPECT_EQ(due.samples, (std::vector<int>{300, 600, 900, 1200, 1500, 1800}));
    EXPECT_EQ(due.saves, (std::vector<int>{900, 1800}));
  }
}

TEST(LiveCycle, ModesDecideWhatIsCounted) {
  LiveCycle cycle;
  cycle.SetPeriods(2, 1);
  // Demo takes precedence and counts nothing; the file alone counts nothing.
  EXPECT_TRUE(DueOver(cycle, {true, true, true}, 10).samples.empty());
  EXPECT_TRUE(DueOver(cycle, {false, false, true}, 120).saves.empty());
  EXPECT_TRUE(cycle.Work({true, true, true}).demo);
  // Automatic reading resumes where it was: the first record after two.
  EXPECT_EQ(DueOver(cycle, {false, true, false}, 4).samples, (std::vector<int>{2, 4}));
  // A new measurement starts both counts again, a change of period does not.
  cycle.CountRecord();
  cycle.ResetCounts();
  EXPECT_EQ(DueOver(cycle, {false, true, false}, 2).samples, (std::vector<int>{2}));
  cycle.CountRecord();
  cycle.SetPeriods(3, 1);
  EXPECT_EQ(DueOver(cycle, {false, true, false}, 3).samples, (std::vector<int>{2}));
}

TEST(LiveCycle, RecordTextIsThePanelTextsWithTimeAndDate) {
  LiveTable live{};
  live.measured = 21.5f;
  live.setpoint = 55.0f;
  live.output = 523;
  EXPECT_EQ(RecordText(live, CzechTexts(), At(9, 5, 7)),
            "21,50; 55,00; 52,3; není porucha;   9:05:07;   6.12.2026");
  live.fault = 3;
  live.measured = -0.004f;  // rounds to zero, without a minus sign
  RecordTexts point = CzechTexts();
  point.point = '.';
  EXPECT_EQ(RecordText(live, point, At(23, 59, 59)),
            "0.00; 55.00; 52.3; PORUCHA;   23:59:59;   6.12.2026");
}

TEST(LiveCycle, LinkStateCountsFailedReadsSinceTheLastGoodOne) {
  LiveCycle cycle;
  const RecordTexts texts = CzechTexts();
  EXPECT_EQ(cycle.LinkStateText(true, texts), "");
  EXPECT_EQ(cycle.LinkStateText(false, texts), "port zavřen");
  cycle.NoteRead(false, At(9, 0, 0));
  EXPECT_EQ(cycle.LinkStateText(true, texts), "bez odezvy, nezdařených čtení: 1");
  cycle.NoteRead(true, At(9, 0, 1));
  EXPECT_EQ(cycle.LinkStateText(true, texts), "");
  cycle.NoteRead(false, At(9, 0, 2));
  cycle.NoteRead(false, At(9, 0, 3));
  EXPECT_EQ(cycle.LinkStateText(true, texts), "bez odezvy od 9:00:01, nezdařených čtení: 2");
  EXPECT_EQ(cycle.FailedReads(), 2);
}

}  // namespace
}  // namespace rq30
