/*
 * Writes a SetPlan's tables and program blocks to the controller, or reads them back, as one
 * ordered list of named exchanges. The whole tables come first in plan order. When the plan
 * carries programs, the setpoint list follows, then each program's setpoints and times. Run
 * executes every exchange even after a failure and returns the names of the ones that failed. A
 * read-back then compares the link's image with the written image key by key.
 */
#include "set_transfer.h"

#include "load_sequence.h"
#include "protocol.h"

namespace rq30::paramset {

namespace {

using Exchange = std::function<int()>;

// name is what hooks.done receives and what a failed exchange is listed under.
struct Item {
  std::string name;
  Exchange exchange;
};

// The plan's exchanges in order, each a write or a read of one table or block.
std::vector<Item> Items(Link& link, const SetPlan& plan, bool write) {
  std::vector<Item> items;
  for (int table : plan.tables) {
    // The exchanges hold the link by reference, so they run only inside the call that built them.
    items.push_back({"table " + std::to_string(table), [&link, table, write] {
                       if (!write) return link.ReadTable(table);
                       const int ok = link.WriteTable(table);
                       // The controller answers at its new address from now on.
                       if (ok && table == kAddressTable)
                         link.FollowDeviceAddress(link.Image().address.address);
                       return ok;
                     }});
  }
  if (!plan.programs) return items;
  auto block = [&link, write](int kind, int program, int table) -> Exchange {
    return [&link, write, kind, program, table] {
      return write ? link.WriteProgramBlock(kind, program, table)
                   : link.ReadProgramBlock(kind, program, table);
    };
  };
  items.push_back({"setpoint list", block(kSetpointListBlock, 0, kSetpointTable)});
  for (int p = 0; p < kPrograms; ++p) {
    const std::string program = "program " + std::to_string(p);
    items.push_back({program + " setpoints", block(kSetpointsBlock, p, kProgramSetpointTable)});
    items.push_back({program + " times", block(kTimesBlock, p, kProgramTimeTable)});
  }
  return items;
}

// Runs the exchanges; the program blocks keep the editor's 100 ms apart.
std::vector<std::string> Run(const std::vector<Item>& items, std::size_t tables,
                             const TransferHooks& hooks) {
  std::vector<std::string> failed;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Index `tables` is the setpoint list, so no pause comes right after the last table. With 11
    // tables, items 12 to 31 are each preceded by a pause. hooks.pause is called without a check,
    // so it must be set whenever the plan carries programs.
    if (i > tables) hooks.pause(kPauseBetweenBlocks);
    const int ok = items[i].exchange();
    if (hooks.done) hooks.done(items[i].name, ok);
    // A zero result marks a failure. The remaining exchanges still run.
    if (!ok) failed.push_back(items[i].name);
  }
  return failed;
}

}  // namespace

std::vector<std::string> WriteParameterSet(Link& link, const SetPlan& plan,
                                           const TransferHooks& hooks) {
  return Run(Items(link, plan, true), plan.tables.size(), hooks);
}

ReadBack ReadBackParameterSet(Link& link, const SetPlan& plan, const TableImage& written,
                              const TransferHooks& hooks) {
  ReadBack result;
  result.unread = Run(Items(link, plan, false), plan.tables.size(), hooks);
  // Every planned key is compared, including keys whose read failed; those failures are listed in
  // unread.
  for (const Key& key : Keys()) {
    if (InPlan(plan, key) && !SameOnTheWire(written, link.Image(), key))
      result.differing.push_back(&key);
  }
  return result;
}

}  // namespace rq30::paramset
