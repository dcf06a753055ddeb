#include "exact_values.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "param_set.h"
#include "param_values.h"

namespace rq30::paramset {

const char* const kEndKey = "KONEC";

namespace {

unsigned char* SlotBytes(TableImage& image, const Key& key) {
  return reinterpret_cast<unsigned char*>(&image) + key.offset;
}

const unsigned char* SlotBytes(const TableImage& image, const Key& key) {
  return reinterpret_cast<const unsigned char*>(&image) + key.offset;
}

// A text compared as a number text: blanks around it dropped, the decimal
// separator a point, whichever the file was saved with.
std::string Normal(std::string text) {
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

// The lines of the section as the checksum covers them.
std::string EntryLine(const std::string& name, const std::string& value) {
  return name + "=" + value + "\r\n";
}

std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string ExactName(const Key& key) {
  return key.section + "." + key.name;
}

std::string ExactText(const TableImage& image, const Key& key) {
  const unsigned char* p = SlotBytes(image, key);
  switch (key.slot) {
    case Slot::kFloat: {
      uint32_t bits = 0;
      std::memcpy(&bits, p, sizeof bits);
      return Hex8(bits);
    }
    case Slot::kInt32: {
      int32_t value = 0;
      std::memcpy(&value, p, sizeof value);
      return std::to_string(value);
    }
    case Slot::kByte:
      return std::to_string(*p);
    case Slot::kNone:
      break;
  }
  return std::string();
}

bool ParseExact(const Key& key, const std::string& text, TableImage& image) {
  unsigned char* p = SlotBytes(image, key);
  switch (key.slot) {
    case Slot::kFloat: {
      if (text.size() != 8 || text.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
        return false;
      const uint32_t bits = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
      std::memcpy(p, &bits, sizeof bits);
      return true;
    }
    case Slot::kInt32: {
      long value = 0;
      if (!ParseWholeText(text, value) || value < INT32_MIN || value > INT32_MAX) return false;
      const int32_t v = static_cast<int32_t>(value);
      std::memcpy(p, &v, sizeof v);
      return true;
    }
    case Slot::kByte: {
      long value = 0;
      if (!ParseWholeText(text, value) || value < 0 || value > 255) return false;
      *p = static_cast<unsigned char>(value);
      return true;
    }
    case Slot::kNone:
      break;
  }
  return false;
}

void WriteOwnSection(IniFile& file, const TableImage& image,
                     const std::function<bool(const Key&)>& include, int variant) {
  // Written anew: entries of an earlier save must not outlive it.
  file.RemoveSection(kOwnSection);
  std::string covered;
  int count = 0;
  auto entry = [&](const std::string& name, const std::string& value) {
    file.WriteString(kOwnSection, name, value);
    covered += EntryLine(name, value);
    ++count;
  };
  for (const Key& key : Keys()) {
    if (key.slot == Slot::kNone || (include && !include(key))) continue;
    entry(ExactName(key), ExactText(image, key));
  }
  // The variant is a readable key, which a person may change (to send a
  // set to another firmware): the closing line does not cover it.
  if (variant >= 1 && variant <= 3)
    file.WriteString(kOwnSection, kVariantKey, std::to_string(variant));
  file.WriteString(kOwnSection, kEndKey, std::to_string(count) + " " + Hex8(Crc32(covered)));
}

std::string OwnSectionProblem(const IniFile& file) {
  if (!file.HasSection(kOwnSection)) return std::string();
  const auto entries = file.Entries(kOwnSection);
  std::string covered;
  int count = 0;
  bool variant = false;
  for (const auto& [name, value] : entries) {
    if (name == kVariantKey) {
      variant = true;
      continue;
    }
    if (name == kEndKey) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%d %s", count, Hex8(Crc32(covered)).c_str());
      if (value == expected) return std::string();
      return std::string("its closing line ") + kEndKey + "=" + value + " does not match its " +
             std::to_string(count) + " entries (changed or cut)";
    }
    covered += EntryLine(name, value);
    ++count;
  }
  // An earlier version of the program wrote the variant alone; a section
  // cut off before its first entry is empty.
  if (count == 0 && variant) return std::string();
  return std::string("it has no closing line ") + kEndKey + " (the file was cut off)";
}

bool TakeExact(const IniFile& file, const Key& key, const std::string& keyText, int variant,
               TableImage& image) {
  if (key.slot == Slot::kNone) return false;
  const std::string name = ExactName(key);
  if (!file.HasKey(kOwnSection, name)) return false;
  TableImage exact = image;
  if (!ParseExact(key, file.ReadString(kOwnSection, name, ""), exact)) return false;
  // The texts a save of this value may have written: the editor's (a list
  // with no selection outside it), the client's (the position itself).
  const std::string wanted = Normal(keyText);
  std::vector<std::string> candidates = {SetValueText(exact, key, '.'), ImageText(exact, key, '.')};
  if (auto shown = FilledValue(exact, key, variant, '.')) candidates.push_back(*shown);
  if (key.form == Form::kList)
    candidates.push_back(std::to_string(ListPosition(exact, key, variant)));
  for (const std::string& candidate : candidates) {
    if (Normal(candidate) == wanted) {
      image = exact;
      return true;
    }
  }
  return false;
}

void TakeExactValues(const IniFile& file, int variant, TableImage& image,
                     const std::function<bool(const Key&)>& which) {
  for (const Key& key : Keys()) {
    if (which && !which(key)) continue;
    if (!file.HasKey(key.section, key.name)) continue;
    TakeExact(file, key, file.ReadString(key.section, key.name, ""), variant, image);
  }
}

}  // namespace rq30::paramset
