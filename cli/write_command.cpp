// rq30ctl write: changes fields of one table, read-modify-write.
#include "cli_support.h"

#include <string>

#include "load_sequence.h"
#include "protocol.h"
#include "table_layout.h"
#include "table_text.h"

namespace rq30::cli {

// Every MNEMONIC=VALUE of a write, checked as the editor checks its fields
// before anything is sent; throws a UsageError naming the field and its
// range.
void CheckWriteValues(const CommandArgs& a, int table, const LocaleTexts& texts) {
  if (!LayoutOf(table).encodable) throw UsageError("table " + a.plain[0] + " cannot be written");
  TableImage scratch{};
  for (std::size_t i = 1; i < a.plain.size(); ++i) {
    const std::string& pair = a.plain[i];
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos) throw UsageError("expected MNEMONIC=VALUE, got " + pair);
    const std::string error =
        SetTableField(table, pair.substr(0, eq), pair.substr(eq + 1), scratch, texts.point);
    if (!error.empty()) throw UsageError(error + "; nothing sent");
  }
}

int WriteCommand(Session& s, const CommandArgs& a, const LocaleTexts& texts, Io& io) {
  const int table = TableNumber(a, "write");
  // The layout of a table depends on the firmware (firmware 3 carries the
  // program's start time in its GO table): known before anything is sent.
  paramset::LoadHooks hooks;
  hooks.pause = io.pause;
  const int variant = paramset::Identify(s.link, hooks);
  if (variant == 0) {
    throw Failure("write: no VTQ45 firmware identified (\"" + std::string(s.image.firmwareVersion) +
                  "\"); nothing written");
  }
  if (!VariantHasTable(variant, table)) {
    std::string why = "firmware " + std::to_string(variant) + " has no table " + a.plain[0];
    if (table == kProgramStartTable && VariantHasTable(variant, kProgramStartWithTimeTable)) {
      why += " of this layout (its program start table, with the start time, is table " +
             std::to_string(kProgramStartWithTimeTable) + ")";
    } else if (table == kProgramStartWithTimeTable &&
               VariantHasTable(variant, kProgramStartTable)) {
      why += " (its program start table, without a start time, is table " +
             std::to_string(kProgramStartTable) + ")";
    }
    throw Refusal("write: " + why + "; nothing written");
  }
  Expect(s.link.ReadTable(table), "read table " + a.plain[0]);
  for (std::size_t i = 1; i < a.plain.size(); ++i) {
    const std::string& pair = a.plain[i];
    const std::size_t eq = pair.find('=');
    SetTableField(table, pair.substr(0, eq), pair.substr(eq + 1), s.image, texts.point);
  }
  if (!s.link.WriteTable(table)) ThrowWriteFailure(s.link, "write table " + a.plain[0]);
  return kOk;
}

}  // namespace rq30::cli
