// rq30ctl probe and eeprom: one exchange each, no table.
#include "cli_support.h"

#include <string>

namespace rq30::cli {

int ProbeCommand(Session& s, Io& io) {
  Expect(s.link.ProbeAddress(), "address " + std::to_string(s.options.da));
  io.out << "address " << s.options.da << " answers\n";
  return kOk;
}

int EepromCommand(Session& s, Io& io) {
  if (s.options.da == kBroadcastAddress) {
    // Every controller stores, and none answers: sent once, and said so.
    if (!s.link.SendStoreToEeprom()) throw Failure("EEPROM: the request could not be sent");
    io.out << "EEPROM: sent to every controller (broadcast address " << kBroadcastAddress
           << "), unconfirmed\n";
    return kOk;
  }
  if (!s.link.StoreToEeprom()) ThrowWriteFailure(s.link, "EEPROM");
  return kOk;
}

}  // namespace rq30::cli
