/*
 * Holds the helpers for a TableImage, whose value bytes lie before its states member and whose
 * per-part TableState records stamp each part with a state, the connected address, a line counter
 * and a time. Marks taken now copy the image's current address and line into the part.
 * FromConnected later compares them, so NewLine or a new address makes older parts stop counting
 * as the connected controller's.
 */
#include "table_image.h"

#include <cstddef>
#include <cstring>

namespace rq30 {

void ClearImage(TableImage& image) { std::memset(&image, 0, sizeof image); }

bool SameValues(const TableImage& a, const TableImage& b) {
  // Only the bytes before states are compared, so two images with equal values but different read
  // states count as the same.
  return std::memcmp(&a, &b, offsetof(TableImage, states)) == 0;
}

bool FromConnected(const TableImage& image, const TableState& part) {
  return (part.state == ReadState::kRead || part.state == ReadState::kWritten) &&
         part.line == image.states.line && part.address == image.states.address;
}

void MarkRead(TableImage& image, TableState& part, int64_t now) {
  part = {ReadState::kRead, image.states.address, image.states.line, now};
}

void MarkWritten(TableImage& image, TableState& part, int64_t now) {
  part = {ReadState::kWritten, image.states.address, image.states.line, now};
}

// The time of the last good exchange stays: it says how old the values are.
void MarkReadFailed(TableState& part) {
  part.state = ReadState::kReadFailed;
}

void MarkFromFile(TableState& part) {
  // Zeroes address, line and time; since the state is kFromFile, FromConnected rejects it even
  // when the image's line is still 0.
  part = {ReadState::kFromFile, 0, 0, 0};
}

void SetConnectedAddress(TableImage& image, int address) {
  image.states.address = static_cast<uint8_t>(address);
}

void NewLine(TableImage& image) {
  // The counter only grows; every part stamped with the previous value stops matching
  // FromConnected.
  ++image.states.line;
}

namespace {

template <typename F>
void ForEachPart(ReadStates& s, F f) {
  for (TableState& t : s.tables) f(t);
  f(s.setpointList);
  for (TableState& t : s.programSetpoints) f(t);
  for (TableState& t : s.programTimes) f(t);
  for (TableState& t : s.recordBlocks) f(t);
  f(s.firmware);
}

}  // namespace

void FollowAddress(TableImage& image, int address) {
  const uint8_t from = image.states.address;
  const uint32_t line = image.states.line;
  ForEachPart(image.states, [&](TableState& t) {
    // Moving from address 5 to 7 retags only parts stamped (current line, 5); parts from earlier
    // lines keep their old address.
    if (t.line == line && t.address == from) t.address = static_cast<uint8_t>(address);
  });
  SetConnectedAddress(image, address);
}

void CopyValues(TableImage& to, const TableImage& from) {
  std::memcpy(&to, &from, offsetof(TableImage, states));
}

void MarkEverythingRead(TableImage& image, int64_t now) {
  // Stamps every part with the image's current address and line, as if each had just been read.
  ForEachPart(image.states, [&](TableState& t) { MarkRead(image, t, now); });
}

const char* ReadStateName(ReadState state) {
  switch (state) {
    case ReadState::kPreset:
      return "preset";
    case ReadState::kRead:
      return "read";
    case ReadState::kWritten:
      return "written";
    case ReadState::kReadFailed:
      return "read failed";
    case ReadState::kFromFile:
      return "from file";
  }
  // The fallback covers a value outside the enum's five cases.
  return "preset";
}

}  // namespace rq30
