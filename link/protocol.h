// Facts of the controller's protocol that several parts of the program
// need: bus addresses, the data tables by number, the program blocks, the
// fixed pauses, and which table each editor page exchanges in each firmware
// variant. They live here once; everything else names them from here. The
// tables' lengths and field layouts are in table_layout.h.
#pragma once

namespace rq30 {

// Bus addresses. A controller has an address 0..126; 127 reaches every
// controller on the bus at once and none of them answers a read.
constexpr int kFirstDeviceAddress = 0;
constexpr int kLastDeviceAddress = 126;
constexpr int kBroadcastAddress = 127;
constexpr bool IsDeviceAddress(long address) {
  return address >= kFirstDeviceAddress && address <= kLastDeviceAddress;
}

// Data tables by number.
constexpr int kSetpointTable = 0;
constexpr int kAddressTable = 10;
constexpr int kLiveTable = 11;
constexpr int kRecordTable = 12;
constexpr int kProgramStartTable = 14;
constexpr int kClockTable = 15;
constexpr int kProgramSelectionTable = 16;
constexpr int kProgramSetpointTable = 17;
constexpr int kProgramTimeTable = 18;
// Firmware 3's program start table with the start time; sent on the wire
// as table 14.
constexpr int kProgramStartWithTimeTable = 19;

// Program blocks: the kind of block (the variant argument of the block
// operations) and the table each travels in.
constexpr int kSetpointListBlock = 0;  // the ten setpoints of the list, table 0
constexpr int kSetpointsBlock = 1;     // a program's twenty setpoints, table 17
constexpr int kTimesBlock = 2;         // a program's twenty times, table 18
// Program types of the program selection table.
constexpr int kProgramTypeSetpoints = 0;  // SP: setpoints held segment by segment
constexpr int kProgramTypeRamps = 1;      // ramps between the setpoints

// Fixed pauses, in milliseconds.
constexpr int kPauseAfterShortRead = 100;     // before a request is repeated
constexpr int kPauseBeforeRecordBlock = 270;  // between a record block's request and its read
constexpr int kPauseAfterRecordBlock = 300;   // after each record block
constexpr int kPauseAfterRead = 10;           // between two table reads (a set, the records)
constexpr int kPauseBetweenBlocks = 100;      // between two program blocks

// The parameter editor's pages and the table behind each (the page's tag).
// The pages are not in table order: SENS (table 3) follows ONOFF (table 6).
constexpr int kEditorPages = 13;
constexpr int kGoPage = 11;
// The table page `page` (0..12) carries; -1 for no page.
int PageTable(int page);
// The table a page exchanges with a controller of firmware `variant`: the
// page's table, but the GO page's table 14 travels as 19 (with the start
// time) in firmware 3.
int TransferTable(int page, int variant);

// Whether firmware `variant` (1..3; 0 is none identified) holds table
// `table` laid out as this program writes it. Firmware 1 has tables 0..10;
// firmware 2 adds the program start table 14, the program selection 16 and
// the program tables 17 and 18; firmware 3 has the start table with the
// start time instead (19, on the wire as 14) and the clock table 15. The
// live values (11) and the record memory (12) are every firmware's.
bool VariantHasTable(int variant, int table);

}  // namespace rq30
