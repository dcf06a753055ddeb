#include "param_file.h"

#include "exact_values.h"
#include "param_set.h"
#include "param_values.h"

namespace rq30::paramset {

std::string FileValue(const IniFile& file, const Key& key) {
  return file.ReadString(key.section, key.name, key.loadDefault.value_or(std::string()));
}

void SaveParameterSet(const std::string& path,
                      const std::function<std::string(const Key&)>& valueOf, int variant,
                      const TableImage& image, const std::function<bool(const Key&)>& include) {
  IniFile file(path);
  for (const Key& key : Keys()) {
    if (include && !include(key)) {
      file.RemoveKey(key.section, key.name);
    } else {
      file.WriteString(key.section, key.name, valueOf(key));
    }
  }
  WriteOwnSection(file, image, include, variant);
  file.Flush();
}

const Key* LoadCompValues(const IniFile& file, TableImage& image, char decimalSeparator,
                          std::optional<std::string>* start) {
  for (const Key& key : Keys()) {
    // The program type and number in the file are the reader's information
    // only: the selection stays the controller's.
    if (key.page != kCompPage || !key.loadDefault) continue;
    const std::string value = FileValue(file, key);
    if (key.slot == Slot::kNone) {
      if (start) *start = value;
      continue;
    }
    if (!StoreValue(image, key, value, decimalSeparator)) return &key;
  }
  return nullptr;
}

void SaveImage(const std::string& path, const TableImage& image, int variant, char decimalSeparator,
               const std::function<bool(const Key&)>& include) {
  SaveParameterSet(
      path, [&](const Key& key) { return ShownValue(image, key, variant, decimalSeparator); },
      variant, image, include);
}

ImageLoad LoadImage(const IniFile& file, TableImage& image, int variant, char decimalSeparator) {
  ImageLoad result;
  const bool exact = OwnSectionProblem(file).empty();
  for (const Key& key : Keys()) {
    if (key.page == kCompPage) continue;
    // Firmware 2 has no start time: its fields are never collected.
    if (key.startTime && variant == 2) continue;
    const std::string value = FileValue(file, key);
    // The exact value where the key's text still stands for it: a NaN or a
    // value outside its list is then the controller's, not a rejected text.
    if (exact && TakeExact(file, key, value, variant, image)) continue;
    if (key.form == Form::kList) {
      StoreValue(image, key, std::to_string(LoadedPosition(key, value, variant)), decimalSeparator);
    } else if (!StoreValue(image, key, value, decimalSeparator)) {
      ClearSlot(image, key);
      result.rejected.push_back(&key);
    }
  }
  for (const char* name : {"PROG", "C_PR"}) {
    const Key& key = *FindKey("COMP", name);
    StoreValue(image, key, ShownValue(image, key, variant, decimalSeparator), decimalSeparator);
  }
  result.badComp = LoadCompValues(file, image, decimalSeparator);
  if (exact && !result.badComp) {
    TakeExactValues(file, variant, image, [](const Key& key) {
      return key.page == kCompPage && key.name != "PROG" && key.name != "C_PR";
    });
  }
  return result;
}

}  // namespace rq30::paramset
