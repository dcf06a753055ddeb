// The program's own section of the parameter set file, [RQ30]: the exact
// value of every key beside its readable text, the firmware variant the set
// was read from, and a closing line that tells a whole section from a cut
// one.
//
// The readable keys carry floats with two decimals and list positions as
// the editor shows them (-1 for a value outside the list), which is what
// the original program and people read. A load takes the exact value in
// their place whenever the exact value, shown as a save shows it, still
// gives the key's text; a key edited by hand no longer does, and wins.
//
// Layout, one entry per key that stands for a table image value, in file
// order:
//   ALARM1.SPLO=41AC0000    a float: its IEEE-754 single bit pattern in hex
//   ALARM1.RALA=2           a byte or integer field: the stored number
//   VARIANTA=3              the firmware the set was read from (when known)
//   KONEC=467 1A2B3C4D      the number of exact entries, and the CRC-32 of
//                           their lines "NAME=VALUE" each followed by CR LF
//                           (VARIANTA, which people may edit, not counted)
#pragma once

#include <functional>
#include <string>

#include "ini_file.h"
#include "param_keys.h"
#include "table_image.h"

namespace rq30::paramset {

extern const char* const kEndKey;

// The entry's name and its exact text.
std::string ExactName(const Key& key);
std::string ExactText(const TableImage& image, const Key& key);

// The exact text into the key's slot; false, the slot unchanged, when it is
// not one of its kind.
bool ParseExact(const Key& key, const std::string& text, TableImage& image);

// Replaces the own section of `file` with the exact values of the keys
// `include` accepts, the variant when it is 1..3, and the closing line.
void WriteOwnSection(IniFile& file, const TableImage& image,
                     const std::function<bool(const Key&)>& include, int variant);

// Empty when the file has no own section (the original program's file, or
// one cut exactly before it), when the section is whole, or when it holds
// the variant alone (a file of an earlier version of this program);
// otherwise why the section cannot be trusted.
std::string OwnSectionProblem(const IniFile& file);

// Takes the key's exact value from the file into the image when the file
// has one and the key's text `keyText` still stands for it. True when it
// did.
bool TakeExact(const IniFile& file, const Key& key, const std::string& keyText, int variant,
               TableImage& image);

// The same for every key of a page (COMP included): what the editor and a
// load take after the readable keys.
void TakeExactValues(const IniFile& file, int variant, TableImage& image,
                     const std::function<bool(const Key&)>& which);

// CRC-32 (the zlib and PNG one) of the bytes.
uint32_t Crc32(const std::string& bytes);

}  // namespace rq30::paramset
