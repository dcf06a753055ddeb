#include "protocol.h"

namespace rq30 {

namespace {

// Pages COMP, ALARM 1, ALARM 2, PID, REGU, ONOFF, SENS, DACO, ERRO, OST_,
// ADD, GO, TIME.
constexpr int kPageTables[kEditorPages] = {0, 1, 2, 4, 5, 6, 3, 7, 8, 9, 10, 14, 15};

}  // namespace

int PageTable(int page) { return page >= 0 && page < kEditorPages ? kPageTables[page] : -1; }

int TransferTable(int page, int variant) {
  const int table = PageTable(page);
  // Only firmware 3 knows the start time; an unidentified controller gets
  // the short table, so its start time stays in the image.
  return table == kProgramStartTable && variant == 3 ? kProgramStartWithTimeTable : table;
}

bool VariantHasTable(int variant, int table) {
  if (variant < 1 || variant > 3) return false;
  if (table >= 0 && table <= kRecordTable) return true;
  switch (table) {
    case kProgramStartTable:
      return variant == 2;
    case kProgramStartWithTimeTable:
    case kClockTable:
      return variant == 3;
    case kProgramSelectionTable:
    case kProgramSetpointTable:
    case kProgramTimeTable:
      return variant >= 2;
    default:
      return false;
  }
}

}  // namespace rq30
