#include "record_download.h"

namespace rq30 {

namespace {

constexpr int kRecordBlocks = kRecordValues / 16;

}  // namespace

// A failed read shows no message here: the result says what did not come,
// and the listing leaves its values out.
RecordDownloadResult DownloadRecords(Link& link, TableImage& image,
                                     const std::function<void(int ms)>& pause,
                                     const std::function<void(int block)>& progress) {
  RecordDownloadResult result;
  const bool rate = link.ReadTable(kAddressTable);
  pause(kPauseAfterRead);
  bool ring = link.ReadTable(kRecordTable);
  pause(kPauseAfterRead);
  result.download.pointerBefore = image.recordMemory.ringIndex;

  for (int block = 0; block < kRecordBlocks; ++block) {
    if (progress) progress(block);
    if (!link.ReadRecordBlock(block)) {
      result.blockFailed = true;
      result.failedBlocks.push_back(block);
      result.download.blockKnown[block] = false;
    }
  }

  // The ring index is read again straight after the blocks: the controller
  // may have overwritten the oldest values while they were read.
  ring = link.ReadTable(kRecordTable) && ring;
  result.download.pointerAfter = image.recordMemory.ringIndex;
  result.download.rateKnown = rate;
  result.download.pointersKnown = ring;
  if (!rate) result.failedTables.push_back(kAddressTable);
  if (!ring) result.failedTables.push_back(kRecordTable);
  result.download.rateSeconds = image.address.rate;
  result.download.values = image.recordValues;
  return result;
}

}  // namespace rq30
