/*
 * Turns one download of the record memory into listing lines. RecordListing takes its line count
 * from ListedCount, which leaves out the values recorded between the two ring index reads. It
 * builds the header from the rate and that count, then walks the ring backwards from
 * pointerBefore, newest first. ValueKnown blanks every value whose block or ring index did not
 * arrive.
 */
#include "record_listing.h"

#include "number_text.h"

namespace rq30 {
namespace {

constexpr int kRing = kRecordValues;

// Wraps any offset, negative ones too, into 0..kRing-1. C++ % keeps the sign, so -1 % kRing is -1;
// adding kRing and taking the remainder again gives kRing-1.
int RingIndex(int i) {
  return ((i % kRing) + kRing) % kRing;
}

// Formats with '.' and swaps in the user's separator, which need not be one
// byte (UTF-8) as FormatFixed expects.
std::string ValueText(float value, const std::string& decimalPoint) {
  std::string text = FormatFixed(value, 5, 2, '.');
  const auto dot = text.find('.');
  if (dot != std::string::npos) text.replace(dot, 1, decimalPoint);
  return text;
}

}  // namespace

// The forward distance the ring index moved. Before at kRing-6 and after at 3 give 9-kRing, which
// wraps to 9.
int NewDuringReading(int pointerBefore, int pointerAfter) {
  return RingIndex(pointerAfter - pointerBefore);
}

// An unmoved index lists all kRing values; each value recorded meanwhile drops the oldest line.
int ListedCount(int pointerBefore, int pointerAfter) {
  return kRing - NewDuringReading(pointerBefore, pointerAfter);
}

// The blocks hold sixteen values each, so index 37 falls in block 2.
bool ValueKnown(const RecordDownload& download, int index) {
  return download.pointersKnown && download.blockKnown[RingIndex(index) / 16];
}

std::vector<std::string> RecordListing(const RecordDownload& download, const std::string& dateText,
                                       const std::string& timeText,
                                       const std::string& decimalPoint) {
  const int count =
      download.pointersKnown ? ListedCount(download.pointerBefore, download.pointerAfter) : kRing;
  // Whole minutes, each division truncating: 256 records one second apart
  // are "0hod., 4min.".
  const long long totalMinutes = static_cast<long long>(download.rateSeconds) * count / 60;
  const long long hours = totalMinutes / 60;
  const long long minutes = totalMinutes - 60 * hours;

  std::vector<std::string> lines;
  lines.reserve(6 + static_cast<std::size_t>(count));
  lines.push_back("Záznam z regulátoru    " + dateText + "     " + timeText);
  const bool lengthKnown = download.rateKnown && download.pointersKnown;
  lines.push_back("Počet zaznamenaných hodnot " +
                  (download.pointersKnown ? std::to_string(count) : std::string()));
  lines.push_back("Rychlost záznamu: " +
                  (download.rateKnown ? std::to_string(download.rateSeconds) : std::string()) +
                  "[s]");
  lines.push_back("Délka záznamu: " + (lengthKnown ? std::to_string(hours) : std::string()) +
                  "hod., " + (lengthKnown ? std::to_string(minutes) : std::string()) + "min.");
  lines.push_back("Údaj s pořadovým číslem 1 je poslední (aktuální) záznam");
  lines.push_back(std::string(93, '-'));
  for (int n = 1; n <= count; ++n) {
    // n = 1 is pointerBefore itself, the newest value; with pointerBefore 2, n = 4 wraps to
    // kRing-1.
    const int index = RingIndex(download.pointerBefore - (n - 1));
    lines.push_back(std::to_string(n) + ";   " +
                    (ValueKnown(download, index) ? ValueText(download.values[index], decimalPoint)
                                                 : std::string()));
  }
  return lines;
}

}  // namespace rq30
