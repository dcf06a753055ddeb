/*
 * Splits the text into Line records that keep each line's original bytes, marked as section
 * header, key or other, with names lower-cased. Lookups scan linearly for the first header of the
 * folded name, then the first key of that name before the next header. Caller names go from UTF-8
 * to Windows-1250 before folding, so they compare with the stored bytes. Writes edit lines_ in
 * memory and set dirty_; Bytes() rebuilds the text from each line, and Flush() writes it only when
 * dirty and the original file was readable.
 */
#include "ini_file.h"

#include <stdexcept>
#include <utility>

#include "cp1250.h"
#include "safe_file.h"

namespace rq30 {
namespace {

constexpr size_t npos = std::string::npos;

// Only space and tab count as blanks.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Trims within the half-open range [begin, end); for "  Key = v" with end 6 at the '=', it gives
// "Key".
std::string Trim(const std::string& text, size_t begin, size_t end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Only ASCII A–Z are lowered; Windows-1250 letters above 127 keep their case, so they match only
// as written.
std::string Fold(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Needs at least two characters with the same quote at both ends: `"a"` gives a and `""` gives
// empty, but `"a'` and a lone `"` stay as they are.
std::string Unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::string bytes;
  switch (ReadWholeFile(path_, bytes)) {
    case FileRead::kOk:
      Parse(bytes);
      break;
    // A missing file leaves readable_ true, so Flush() may create it.
    case FileRead::kMissing:
      break;
    case FileRead::kFailed:
      readable_ = false;
      break;
  }
}

IniFile IniFile::FromBytes(std::string path, const std::string& bytes) {
  IniFile ini;
  ini.path_ = std::move(path);
  ini.Parse(bytes);
  return ini;
}

void IniFile::Parse(const std::string& bytes) {
  // Windows' own reader skips a UTF-8 byte-order mark; taken for text, it
  // would hide the first section's header. It is written back as it came.
  static const std::string kBom = "\xEF\xBB\xBF";
  size_t start = 0;
  if (bytes.compare(0, kBom.size(), kBom) == 0) {
    bom_ = kBom;
    start = kBom.size();
  }
  // A final line end adds no empty line: "a\r\nb\r\n" gives the lines a and b, and empty input
  // gives none.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == npos) end = bytes.size();
    size_t textEnd = end;
    // Only a CR directly before the LF is dropped; a CR elsewhere stays in the text.
    if (textEnd > start && bytes[textEnd - 1] == '\r') --textEnd;
    lines_.push_back(ParseLine(bytes.substr(start, textEnd - start)));
    start = end + 1;
  }
}

IniFile::Line IniFile::ParseLine(std::string text) {
  Line line;
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first < text.size() && text[first] == '[') {
    size_t close = text.find(']', first + 1);
    // A header without ']' takes the rest of the line as its name.
    if (close == npos) close = text.size();
    line.kind = Kind::kSection;
    line.name = Fold(Trim(text, first + 1, close));
  } else if (first < text.size() && text[first] != ';') {
    const size_t equals = text.find('=', first);
    if (equals != npos) {
      line.name = Fold(Trim(text, first, equals));
      // A line without '=', or with nothing before it, stays kOther and can never be found as a
      // key.
      if (!line.name.empty()) line.kind = Kind::kKey;
    }
  }
  line.text = std::move(text);
  return line;
}

size_t IniFile::FindSection(const std::string& foldedSection) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::kSection && lines_[i].name == foldedSection) return i;
  }
  return npos;
}

size_t IniFile::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::kSection) ++i;
  return i;
}

size_t IniFile::FindKey(size_t header, const std::string& foldedKey) const {
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind == Kind::kKey && lines_[i].name == foldedKey) return i;
  }
  return npos;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  const size_t header = FindSection(Fold(Utf8ToCp1250(section)));
  if (header == npos) return defaultValue;
  const size_t at = FindKey(header, Fold(Utf8ToCp1250(key)));
  if (at == npos) return defaultValue;
  const std::string& text = lines_[at].text;
  const size_t equals = text.find('=');
  // '=' is always found here, since only lines containing one are marked kKey.
  return Cp1250ToUtf8(Unquoted(Trim(text, equals + 1, text.size())));
}

bool IniFile::HasSection(const std::string& section) const {
  return FindSection(Fold(Utf8ToCp1250(section))) != npos;
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
  const size_t header = FindSection(Fold(Utf8ToCp1250(section)));
  return header != npos && FindKey(header, Fold(Utf8ToCp1250(key))) != npos;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  const std::string sectionBytes = Utf8ToCp1250(section);
  const std::string keyBytes = Utf8ToCp1250(key);
  std::string valueBytes = Utf8ToCp1250(value);
  for (char& c : valueBytes) {
    // A line break would split the value when the file is parsed again.
    if (c == '\r' || c == '\n') c = ' ';
  }
  dirty_ = true;

  const size_t header = FindSection(Fold(sectionBytes));
  if (header == npos) {
    // The new section goes at the very end, with no blank line added before it.
    lines_.push_back(ParseLine("[" + sectionBytes + "]"));
    lines_.push_back(ParseLine(keyBytes + "=" + valueBytes));
    return;
  }
  const size_t at = FindKey(header, Fold(keyBytes));
  if (at != npos) {
    // The key keeps the spelling it has in the file.
    const std::string& old = lines_[at].text;
    // Blanks around the old key name and the whole old value are dropped: "  Key = old" becomes
    // "Key=new".
    lines_[at] = ParseLine(Trim(old, 0, old.find('=')) + "=" + valueBytes);
    return;
  }
  size_t after = SectionEnd(header);
  // Steps back over trailing blank lines: with the header at 0, a key at 1, a blank at 2 and the
  // next header at 3, the key goes in at 2 and the blank still separates the sections.
  while (after > header + 1 &&
         Trim(lines_[after - 1].text, 0, lines_[after - 1].text.size()).empty()) {
    --after;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after),
                ParseLine(keyBytes + "=" + valueBytes));
}

void IniFile::RemoveKey(const std::string& section, const std::string& key) {
  const size_t header = FindSection(Fold(Utf8ToCp1250(section)));
  if (header == npos) return;
  const size_t at = FindKey(header, Fold(Utf8ToCp1250(key)));
  if (at == npos) return;
  // Only the first key of that name goes; a later duplicate then becomes the one that ReadString
  // finds.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
  dirty_ = true;
}

void IniFile::RemoveSection(const std::string& section) {
  const size_t header = FindSection(Fold(Utf8ToCp1250(section)));
  if (header == npos) return;
  // Comments and blank lines up to the next header go with the section; a later section of the
  // same name stays.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
               lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
  dirty_ = true;
}

std::vector<std::pair<std::string, std::string>> IniFile::Entries(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const size_t header = FindSection(Fold(Utf8ToCp1250(section)));
  if (header == npos) return entries;
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    // Every key line is listed, so a key written twice in the section appears twice.
    if (lines_[i].kind != Kind::kKey) continue;
    const std::string& text = lines_[i].text;
    const size_t equals = text.find('=');
    // Names keep their spelling in the file, not the folded form.
    entries.emplace_back(Cp1250ToUtf8(Trim(text, 0, equals)),
                         Cp1250ToUtf8(Unquoted(Trim(text, equals + 1, text.size()))));
  }
  return entries;
}

std::string IniFile::Bytes() const {
  std::string bytes = bom_;
  for (const Line& line : lines_) {
    bytes += line.text;
    // Each line gets CR LF, so the written file ends with a line end even if the one read did not.
    bytes += "\r\n";
  }
  return bytes;
}

void IniFile::Flush() {
  if (!dirty_) return;
  // dirty_ stays set on failure, so a later Flush() tries again.
  if (!readable_ || !TryWriteFileReplacing(path_, Bytes())) {
    throw std::runtime_error("Unable to write to " + path_);
  }
  dirty_ = false;
}

}  // namespace rq30
