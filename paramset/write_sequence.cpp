/*
 * Writes the selected program to the controller: first the selection table, then blocks chosen by
 * program type, with a pause between blocks; returns 1 only if every write made returned 1.
 */
#include "write_sequence.h"

#include "load_sequence.h"
#include "protocol.h"

namespace rq30::paramset {

namespace {


}  // namespace

int WriteProgramData(Link& link, const TableImage& image, const WriteHooks& hooks) {
  const int type = image.programSelection.type;
  const int p = image.programSelection.number;
  auto written = [&] {
    if (hooks.blockWritten) hooks.blockWritten();
  };
  bool ok = link.WriteTable(kProgramSelectionTable) == 1;
  written();
  hooks.pause(kPauseBetweenBlocks);
  if (type == kProgramTypeSetpoints) {
    // The call stays left of && so each block is still sent after an earlier failure; setpoint
    // programs stop here, without setpoints or times.
    ok = link.WriteProgramBlock(kSetpointListBlock, p, kSetpointTable) == 1 && ok;
    return ok ? 1 : 0;
  }
  if (type == kProgramTypeRamps) {
    ok = link.WriteProgramBlock(kSetpointListBlock, p, kSetpointTable) == 1 && ok;
    hooks.pause(kPauseBetweenBlocks);
  }
  ok = link.WriteProgramBlock(kSetpointsBlock, p, kProgramSetpointTable) == 1 && ok;
  written();
  hooks.pause(kPauseBetweenBlocks);
  ok = link.WriteProgramBlock(kTimesBlock, p, kProgramTimeTable) == 1 && ok;
  return ok ? 1 : 0;
}

}  // namespace rq30::paramset
