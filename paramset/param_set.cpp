/*
 * Checks a parameter set file and moves its values into a table image for writing to a controller.
 * The firmware variants of the controller and of the file pick a SetPlan of whole tables and
 * program blocks, and InPlan filters the key list through that plan. TakeFileValues runs every
 * planned key through the exact-value path, then a float parse or a whole-number parse with range
 * checks, and stores only the values that pass. PartOf links each key to the read state of its
 * table or block, and ReadFromConnected builds on it. SameOnTheWire compares two images key by key
 * as the bytes travel, so read-back checks can use it.
 */
#include "param_set.h"

#include <cstdlib>
#include <cstring>

#include "exact_values.h"
#include "load_sequence.h"
#include "param_values.h"
#include "protocol.h"

namespace rq30::paramset {

namespace {

// Editor page of the address keys; they belong to a plan only when the plan carries the address
// table.
constexpr int kAddressPage = 10;
// kByteMax and kInt16Max bound the whole numbers TakeFileValues accepts; kInt16Max is also the
// mask SameOnTheWire uses on int32 slots.
constexpr long kByteMax = 0xFF;
constexpr long kInt16Max = 0xFFFF;

bool IsSingleSetpoint(const Key& key) {
  return key.page == kCompPage && key.name == "SP";
}

// A COMP key with no control is a program array entry, such as TEP or CAS.
bool IsProgramArray(const Key& key) {
  return key.page == kCompPage && key.control.empty();
}

// For example "ALARM1/SPLO: missing".
std::string Problem(const Key& key, const std::string& what) {
  return key.section + "/" + key.name + ": " + what;
}

}  // namespace

const char* const kOwnSection = "RQ30";
const char* const kVariantKey = "VARIANTA";

SetPlan PlanFor(int variant, bool withAddress) {
  return CommonPlan(variant, variant, withAddress);
}

SetPlan CommonPlan(int controllerVariant, int fileVariant, bool withAddress) {
  SetPlan plan;
  auto known = [](int v) { return v >= 1 && v <= 3; };
  // A variant of 0 or one outside 1..3 on either side gives an empty plan, with no tables and
  // every flag false.
  if (!known(controllerVariant) || !known(fileVariant)) return plan;
  // Pages 1..9 in page order: alarm 1, alarm 2, PID, control mode, on/off,
  // sensor, analog output, error reaction, miscellaneous.
  for (int page = 1; page <= 9; ++page) plan.tables.push_back(PageTable(page));
  plan.address = withAddress;
  if (withAddress) plan.tables.push_back(kAddressTable);
  // Firmware 1 has a single setpoint and no program start; the others keep
  // the setpoint in the setpoint list, whose block begins at table 0.
  if (controllerVariant == 1 && fileVariant == 1) {
    plan.setpoint = true;
    plan.tables.push_back(kSetpointTable);
  } else if (controllerVariant >= 2 && fileVariant >= 2) {
    // Only firmware 3 with firmware 3 gets the start time table. Controller 3 with file 2 gets
    // table 14, and InPlan then drops the start time keys.
    plan.goTable = controllerVariant == 3 && fileVariant == 3 ? kProgramStartWithTimeTable
                                                              : kProgramStartTable;
    plan.tables.push_back(plan.goTable);
    plan.programs = true;
  }
  // A mix of firmware 1 with 2 or 3 gets here with neither the setpoint nor the programs, so the
  // plan holds only the pages and the address, if it was asked for.
  return plan;
}

bool InPlan(const SetPlan& plan, const Key& key) {
  // Apart from SP, a COMP key with a control is never in any plan.
  if (key.page == kCompPage) {
    if (IsSingleSetpoint(key)) return plan.setpoint;
    return IsProgramArray(key) && plan.programs;
  }
  if (key.page == kAddressPage) return plan.address;
  // A goTable of 0 leaves out every GO key.
  if (key.page == kGoPage) {
    return plan.goTable == kProgramStartWithTimeTable ||
           (plan.goTable == kProgramStartTable && !key.startTime);
  }
  return true;
}

std::string SetValueText(const TableImage& image, const Key& key, char decimalSeparator) {
  if (key.form != Form::kList) return ImageText(image, key, decimalSeparator);
  // The position itself, also outside the list, so that two different
  // stored values never read the same.
  long stored = 0;
  // Stored 5 with shift 1 writes "4". A stored value past the end of the list still writes its own
  // position rather than -1.
  ParseWholeText(ImageText(image, key, decimalSeparator), stored);
  return std::to_string(stored - key.listShift);
}

bool SameOnTheWire(const TableImage& a, const TableImage& b, const Key& key) {
  // offset is the byte position of the slot in TableImage, and the slot kind decides how many
  // bytes are compared.
  const auto* pa = reinterpret_cast<const unsigned char*>(&a) + key.offset;
  const auto* pb = reinterpret_cast<const unsigned char*>(&b) + key.offset;
  switch (key.slot) {
    case Slot::kFloat:
      // Compared bit for bit: two NaNs with equal bits agree, while 0.0 and -0.0 differ.
      return std::memcmp(pa, pb, sizeof(float)) == 0;
    case Slot::kInt32: {
      int32_t va = 0, vb = 0;
      std::memcpy(&va, pa, sizeof va);
      std::memcpy(&vb, pb, sizeof vb);
      // Only the low 16 bits count, so 0x10005 and 5 agree.
      return (va & kInt16Max) == (vb & kInt16Max);
    }
    case Slot::kByte:
      return *pa == *pb;
    case Slot::kNone:
      break;
  }
  // A key without a slot carries nothing on the wire, so it never differs.
  return true;
}

int FileVariant(const IniFile& file) {
  long variant = 0;
  // A missing key, a text that is not a whole number, or a number outside 1..3 all give 0.
  if (!ParseWholeText(file.ReadString(kOwnSection, kVariantKey, ""), variant)) return 0;
  return variant >= 1 && variant <= 3 ? static_cast<int>(variant) : 0;
}

std::string NotAParameterSet(const std::string& bytes, const IniFile& file) {
  if (bytes.empty()) return "the file is empty";
  // Text of the program is Windows-1250: a NUL byte means binary data or
  // UTF-16, whose every other byte is zero.
  if (bytes.find('\0') != std::string::npos) return "the file is not text (binary or UTF-16)";
  if (!file.HasSection("COMP")) return "the file has no [COMP] section";
  return std::string();
}

const TableState* PartOf(const TableImage& image, const Key& key, int variant) {
  const ReadStates& states = image.states;
  if (key.page == kCompPage) {
    // POCATEK shows a ramp's start, the selected program's entry of the
    // setpoint list.
    if (key.slot == Slot::kNone) return &states.setpointList;
    if (IsSingleSetpoint(key)) return &states.tables[0];
    // The program selection keys map to table 16, the selection table.
    if (key.name == "PROG" || key.name == "C_PR") return &states.tables[16];
    const auto brackets = key.name.find('[');
    // For "TEP[2][15]" atoi reads from just after the first bracket and gives 2. SP[n] keys return
    // before the program range is checked.
    const int program = std::atoi(key.name.c_str() + brackets + 1);
    if (key.name.rfind("SP[", 0) == 0) return &states.setpointList;
    // A program number outside 0..kPrograms-1 has no read state.
    if (program < 0 || program >= kPrograms) return nullptr;
    if (key.name.rfind("TEP[", 0) == 0) return &states.programSetpoints[program];
    // Any other bracketed key reaching here is a CAS time.
    return &states.programTimes[program];
  }
  // Only firmware 3 has a start time; elsewhere its fields hold presets.
  if (key.startTime) return &states.tables[19];
  const int table = TransferTable(key.page, variant);
  // A page with no transfer table for this variant gives nullptr.
  return table >= 0 && table < kDataTables ? &states.tables[table] : nullptr;
}

bool ReadFromConnected(const TableImage& image, const Key& key, int variant) {
  const TableState* part = PartOf(image, key, variant);
  // A key with no read state counts as read from the connected controller.
  return part == nullptr || FromConnected(image, *part);
}

std::vector<std::string> TakeFileValues(const IniFile& file, const SetPlan& plan,
                                        int controllerVariant, char decimalSeparator,
                                        TableImage& image) {
  std::vector<std::string> problems;
  // The loop goes on past a problem, so one call reports every bad key. Keys that pass are stored
  // even when others fail.
  for (const Key& key : Keys()) {
    if (!InPlan(plan, key)) continue;
    if (!file.HasKey(key.section, key.name)) {
      problems.push_back(Problem(key, "missing"));
      continue;
    }
    const std::string value = file.ReadString(key.section, key.name, "");
    // The exact value the controller held (a NaN, a value outside its list)
    // where the readable key still stands for it.
    if (TakeExact(file, key, value, controllerVariant, image)) continue;
    if (key.slot == Slot::kFloat) {
      float number = 0;
      // A float is stored as parsed, with no range check beyond what the parse accepts.
      if (!ParseFileFloat(value, decimalSeparator, number)) {
        problems.push_back(Problem(key, "\"" + value + "\" is not a number a float can hold"));
      } else {
        *FloatSlot(image, key) = number;
      }
      continue;
    }
    long number = 0;
    if (!ParseWholeText(value, number)) {
      problems.push_back(Problem(key, "\"" + value + "\" is not a whole number"));
      continue;
    }
    if (key.form == Form::kList) {
      // The list length comes from the controller's variant. In firmware 2 PCUT has three entries,
      // so PCUT=4 is reported as outside 0..2.
      const int count = ListCount(key, controllerVariant);
      if (number < 0 || number >= count) {
        problems.push_back(Problem(key, "position " + value + " is outside its list (0.." +
                                            std::to_string(count - 1) + ")"));
        continue;
      }
    } else {
      // An address-page byte is bounded by kLastDeviceAddress, any other byte by 255, and
      // everything else by 65535. Negative numbers are always rejected.
      const long high = key.page == kAddressPage && key.slot == Slot::kByte ? kLastDeviceAddress
                        : key.slot == Slot::kByte                           ? kByteMax
                                                                            : kInt16Max;
      if (number < 0 || number > high) {
        problems.push_back(
            Problem(key, value + " is outside 0.." + std::to_string(high)));
        continue;
      }
    }
    // What gets stored is the parsed number written out again, not the file's own text.
    StoreValue(image, key, std::to_string(number), decimalSeparator);
  }
  return problems;
}

}  // namespace rq30::paramset
