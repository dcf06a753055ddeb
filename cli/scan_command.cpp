// rq30ctl scan: the bus addresses that answer a probe.
#include "cli_support.h"

#include <string>
#include <vector>

#include "json_output.h"

namespace rq30::cli {

// Points the link at each address from --from to --to in turn and stops early once
// io.interrupted() reports true. Afterwards the link is set back to the session's --da address, so
// later commands talk to the configured controller.
int ScanCommand(Session& s, const CommandArgs& a, Io& io) {
  const Options& o = s.options;
  const int from = a.Get("--from")
                       ? Number(*a.Get("--from"), kFirstDeviceAddress, kLastDeviceAddress, "--from")
                       : kFirstDeviceAddress;
  const int to = a.Get("--to")
                     ? Number(*a.Get("--to"), kFirstDeviceAddress, kLastDeviceAddress, "--to")
                     : kLastDeviceAddress;
  if (from > to) throw UsageError("--from must not be above --to");
  const bool progress = io.terminal && !o.quiet;
  std::vector<int> found;
  for (int address = from; address <= to && !io.interrupted(); ++address) {
    if (progress) {
      io.err << "\rscanning: " << address - from << " of " << to - from + 1 << " addresses done"
             << std::flush;
    }
    s.link.SetDeviceAddress(address);
    if (s.link.ProbeAddress()) {
      // The progress counter is blanked first, so a found address printed on the same terminal
      // starts on a clean line.
      if (progress) io.err << '\r' << std::string(50, ' ') << '\r';
      if (!o.json) io.out << address << std::endl;
      found.push_back(address);
    }
  }
  if (progress) io.err << '\r' << std::string(50, ' ') << '\r' << std::flush;
#if RQ30_WITH_JSON
  if (o.json) PrintJson(io.out, Json{{"addresses", found}});
#endif
  s.link.SetDeviceAddress(o.da);
  // The count goes to standard error, so standard output carries only the addresses, one per line,
  // for a script to read.
  io.err << found.size() << (found.size() == 1 ? " address answers\n" : " addresses answer\n");
  return kOk;
}

}  // namespace rq30::cli
