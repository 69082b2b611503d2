#include "ostrellib/core/Aini.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <boost/iostreams/stream.hpp>

#include "ostrellib/debug/Log.h"
#include "ostrellib/files/AfileDevice.h"
#include "platform/system/ErrorCodes.h"
#include "platform/system/FileApi.h"
#include "platform/system/Tick.h"

LMV_DEFINE_LOG_MODULE(g_logAini, "Aini");

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) {
      c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    }
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool EqualsIgnoringCase(const char* a, const char* b) {
  while (*a && *b) {
    if (LowerAscii(static_cast<unsigned char>(*a)) != LowerAscii(static_cast<unsigned char>(*b))) {
      return false;
    }
    ++a;
    ++b;
  }
  return *a == *b;
}

// A text being collected with a length limit: when it grows past `limit`
// bytes it keeps its first limit - 1 bytes and its last byte.
class BoundedText {
public:
  explicit BoundedText(size_t limit) : limit_(limit) {}
  void Add(char c) {
    ++total_;
    if (text_.size() < limit_ - 1) {
      text_.push_back(c);
    } else {
      last_ = c;
      hasLast_ = true;
    }
  }
  std::string Take() const {
    std::string result = text_;
    if (hasLast_) {
      result.push_back(last_);
    }
    return result;
  }
  bool WasCut() const { return total_ > limit_; }
  size_t Total() const { return total_; }

private:
  size_t limit_;
  std::string text_;
  char last_ = 0;
  bool hasLast_ = false;
  size_t total_ = 0;
};

constexpr size_t kSectionLimit = 510;  // taken; reading the name stops there
constexpr size_t kKeyLimit = 511;
constexpr size_t kValueLimit = 2045;
constexpr size_t kCommentLimit = 1021;
// The reader keeps the first kValueLimit - 1 bytes of a longer value and its
// last byte. Behind an unquoted value the line end (or the blank before a
// comment) counts too, so this is the longest value that may be set; a
// longer one from a file is written quoted, where nothing behind it counts.
constexpr size_t kStorableValueLimit = kValueLimit - 1;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

bool HasLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

// Whether the reader gives the value back unchanged when it is written as it
// stands after "=\t": it skips blanks and '=' before a value, takes a leading
// quote as the start of a quoted value, and ends an unquoted value at a ';'
// that follows a blank (the '\t' written before the value counts).
bool ReadsBackUnquoted(const char* value) {
  const char first = value[0];
  if (first == '\0') {
    return true;
  }
  if (IsBlank(first) || first == '=' || first == '"' || first == '\'' || first == ';') {
    return false;
  }
  for (const char* p = value + 1; *p; ++p) {
    if (*p == '\n' || (*p == ';' && IsBlank(p[-1]))) {
      return false;
    }
  }
  return true;
}

// The form in which a value is written so that the reader gives it back
// unchanged: as it stands after "=\t", or between quotes of a kind it does
// not hold (which keep its blanks, '=' and ';', and put nothing of the line
// behind it within the reader's limit).
enum class ValueForm { kPlain, kDoubleQuoted, kSingleQuoted, kNone };

ValueForm FormOf(const char* value) {
  const size_t length = std::strlen(value);
  if (length <= kStorableValueLimit && ReadsBackUnquoted(value)) {
    return ValueForm::kPlain;
  }
  if (length > kValueLimit || (length > 0 && IsBlank(static_cast<unsigned char>(value[length - 1])))) {
    return ValueForm::kNone;
  }
  if (std::strchr(value, '"') == nullptr) {
    return ValueForm::kDoubleQuoted;
  }
  return std::strchr(value, '\'') == nullptr ? ValueForm::kSingleQuoted : ValueForm::kNone;
}

// What keeps a setting from being written so that the reader gives it back
// unchanged. A quoted value keeps its blanks, '=' and ';' but ends at its
// quote, and the reader drops blanks at the end of every value.
enum class Unstorable { kNone, kSectionLineBreak, kKeyLineBreak, kLineBreak, kTooLong, kEndsInBlank, kBothQuotes };

Unstorable CheckSetting(const char* section, const char* key, const char* value) {
  if (HasLineBreak(section)) {
    return Unstorable::kSectionLineBreak;
  }
  if (HasLineBreak(key)) {
    return Unstorable::kKeyLineBreak;
  }
  if (value == nullptr) {
    return Unstorable::kNone;
  }
  if (HasLineBreak(value)) {
    return Unstorable::kLineBreak;
  }
  const size_t length = std::strlen(value);
  if (length > kStorableValueLimit) {
    return Unstorable::kTooLong;
  }
  if (length > 0 && IsBlank(static_cast<unsigned char>(value[length - 1]))) {
    return Unstorable::kEndsInBlank;
  }
  if (!ReadsBackUnquoted(value) && std::strchr(value, '"') != nullptr && std::strchr(value, '\'') != nullptr) {
    return Unstorable::kBothQuotes;
  }
  return Unstorable::kNone;
}

} // namespace

uint32_t IniNameCrc(const char* name) {
  if (name == nullptr || *name == '\0') {
    return 0;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (const char* p = name; *p; ++p) {
    crc = kCrcTable[(crc ^ LowerAscii(static_cast<unsigned char>(*p))) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

uint64_t AiniIdx::KeyOf(const char* section, const char* key) {
  return (static_cast<uint64_t>(IniNameCrc(section)) << 32) | IniNameCrc(key);
}

uint64_t AiniIdx::ComputeKey(AiniEntry& entry) {
  entry.keyHigh = IniNameCrc(entry.section);
  entry.keyLow = IniNameCrc(entry.key);
  return (static_cast<uint64_t>(entry.keyHigh) << 32) | entry.keyLow;
}

uint64_t AiniIdx::GetKey(const void* element) const {
  return ComputeKey(*static_cast<AiniEntry*>(const_cast<void*>(element)));
}

// ---- Loading ----

class Aini::Parser {
public:
  explicit Parser(Aini& ini) : ini_(ini), file_(ini.file_), path_(ini.file_.Name().c_str()) {}

  void Run() {
    for (;;) {
      int c = Next();
      while (IsBlank(c) || (c == 0xEF && SkipByteOrderMark())) {
        c = Next();
      }
      if (c < 0) {
        return;
      }
      if (c == '\n') {
        continue;
      }
      const int line = line_;
      AiniEntry* entry = ini_.AppendEntry(nullptr, nullptr, nullptr);
      if (c == '[') {
        SectionLine(*entry, line);
      } else if (c == ';') {
        Push(c);
        RestOfLine(*entry, line);
      } else {
        Push(c);
        KeyLine(*entry, line);
      }
      ini_.index_.Add(entry);
    }
  }

private:
  int Next() {
    int c;
    if (!pushed_.empty()) {
      c = pushed_.back();
      pushed_.pop_back();
    } else {
      char byte;
      if (!file_.ReadByte(&byte)) {
        return -1;
      }
      c = static_cast<unsigned char>(byte);
    }
    if (c == '\n') {
      ++line_;
    }
    return c;
  }

  void Push(int c) {
    if (c < 0) {
      return;
    }
    if (c == '\n') {
      --line_;
    }
    pushed_.push_back(c);
  }

  // After a 0xEF at the start of a line: consumes BB BF and returns true, or puts back what it read.
  bool SkipByteOrderMark() {
    const int b = Next();
    if (b == 0xBB) {
      const int c = Next();
      if (c == 0xBF) {
        return true;
      }
      Push(c);
    }
    Push(b);
    return false;
  }

  enum class Part { kKey, kValue, kComment };

  void ReportCut(int line, Part part, const BoundedText& text, size_t kept) {
    const auto total = static_cast<unsigned>(text.Total());
    const auto left = static_cast<unsigned>(kept);
    switch (part) {
      case Part::kKey:
        LMV_LOG(g_logAini, ostrellib::debug::kWarning, "Line %i of %s: key of %u bytes cut to %u bytes", line, path_,
                total, left);
        break;
      case Part::kValue:
        LMV_LOG(g_logAini, ostrellib::debug::kWarning, "Line %i of %s: value of %u bytes cut to %u bytes", line, path_,
                total, left);
        break;
      case Part::kComment:
        LMV_LOG(g_logAini, ostrellib::debug::kWarning, "Line %i of %s: comment of %u bytes cut to %u bytes", line,
                path_, total, left);
        break;
    }
  }

  void SectionLine(AiniEntry& entry, int line) {
    BoundedText name(kSectionLimit + 1);
    bool closed = false;
    size_t taken = 0;
    while (taken < kSectionLimit) {
      const int c = Next();
      if (c < 0) {
        break;
      }
      if (c == ']') {
        closed = true;
        break;
      }
      name.Add(static_cast<char>(c));
      ++taken;
    }
    if (!closed && taken == kSectionLimit) {
      LMV_LOG(g_logAini, ostrellib::debug::kWarning, "Line %i of %s: section name cut to %i bytes", line, path_,
              static_cast<int>(kSectionLimit));
    }
    const std::string text = name.Take();
    if (!text.empty()) {
      entry.section = ini_.InternString(text.c_str());
      ini_.currentSection_ = entry.section;
    } else {
      LMV_LOG(g_logAini, ostrellib::debug::kWarning, "Line %i of %s: empty section name ignored", line, path_);
    }
    RestOfLine(entry, line);
  }

  void KeyLine(AiniEntry& entry, int line) {
    BoundedText key(kKeyLimit);
    int c = Next();
    // A line feed ends the key too: a line without '=' must not swallow the next line.
    while (c >= 0 && !IsBlank(c) && c != '=' && c != '\n') {
      key.Add(static_cast<char>(c));
      c = Next();
    }
    const std::string keyText = key.Take();
    if (key.WasCut()) {
      ReportCut(line, Part::kKey, key, keyText.size());
    }
    if (!keyText.empty()) {
      entry.key = ini_.InternString(keyText.c_str());
      entry.section = ini_.currentSection_;
      if (entry.section == nullptr) {
        LMV_LOG(g_logAini, ostrellib::debug::kWarning, "Line %i of %s: key %s stands before any section", line,
                path_, entry.key);
      }
    }
    while (IsBlank(c)) {
      c = Next();
    }
    if (c != '=') {
      Push(c);
      RestOfLine(entry, line);
      return;
    }
    int previous = c;
    c = Next();
    while (c == '=' || IsBlank(c)) {
      previous = c;
      c = Next();
    }
    if (c == '\n' || c < 0) {
      Push(c);
      RestOfLine(entry, line);
      return;
    }
    BoundedText value(kValueLimit);
    if (c == '"' || c == '\'') {
      const int quote = c;
      for (c = Next(); c >= 0 && c != quote; c = Next()) {
        value.Add(static_cast<char>(c));
      }
    } else {
      while (c >= 0 && c != '\n' && !(c == ';' && IsBlank(previous))) {
        value.Add(static_cast<char>(c));
        previous = c;
        c = Next();
      }
      Push(c);
    }
    std::string valueText = value.Take();
    if (value.WasCut()) {
      ReportCut(line, Part::kValue, value, valueText.size());
    }
    while (!valueText.empty() && IsBlank(static_cast<unsigned char>(valueText.back()))) {
      valueText.pop_back();
    }
    if (valueText.size() > kStorableValueLimit && FormOf(valueText.c_str()) == ValueForm::kNone) {
      // Too long to be written unquoted and holding both kinds of quote: no
      // written form would give it back, so it is held as it will be saved
      // (the limit a setter has), not cut anew on every save.
      const size_t total = valueText.size();
      valueText.resize(kStorableValueLimit);
      while (!valueText.empty() && IsBlank(static_cast<unsigned char>(valueText.back()))) {
        valueText.pop_back();
      }
      LMV_LOG(g_logAini, ostrellib::debug::kWarning, "Line %i of %s: value of %u bytes cut to %u bytes", line, path_,
              static_cast<unsigned>(total), static_cast<unsigned>(valueText.size()));
    }
    if (!valueText.empty()) {
      entry.value = ini_.InternString(valueText.c_str());
    }
    RestOfLine(entry, line);
  }

  // The bytes up to the line feed: after the first ';' the comment, other bytes dropped.
  void RestOfLine(AiniEntry& entry, int line) {
    BoundedText comment(kCommentLimit);
    bool inComment = false;
    size_t dropped = 0;
    for (int c = Next(); c >= 0 && c != '\n'; c = Next()) {
      if (inComment) {
        comment.Add(static_cast<char>(c));
      } else if (c == ';') {
        inComment = true;
      } else if (!IsBlank(c)) {
        ++dropped;
      }
    }
    if (dropped > 0) {
      LMV_LOG(g_logAini, ostrellib::debug::kWarning, "Line %i of %s: skipped %u bytes of text", line, path_,
              static_cast<unsigned>(dropped));
    }
    std::string text = comment.Take();
    if (comment.WasCut()) {
      ReportCut(line, Part::kComment, comment, text.size());
    }
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    if (!text.empty()) {
      entry.comment = ini_.InternString(text.c_str());
    }
  }

  Aini& ini_;
  Afile& file_;
  const char* path_;
  std::vector<int> pushed_;
  int line_ = 1;
};

// ---- Aini ----

Aini::Aini(const char* path) : file_(path) {}

Aini::~Aini() { Drop(); }

void Aini::InitDefaults() {}

void Aini::Drop() {
  index_.RemoveAll();
  entries_.clear();
  pooled_.clear();
  pool_.clear();
  currentSection_ = nullptr;
}

void Aini::Reset(const char* path) {
  Drop();
  file_.Close();
  file_.SetName(path);
  modified_ = false;
  fileRead_ = false;
}

const AiniEntry* Aini::EntryAt(int position) const {
  return position >= 0 && position < EntryCount() ? entries_[static_cast<size_t>(position)].get() : nullptr;
}

bool Aini::OpenForReading() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (file_.OpenRead()) {
      return true;
    }
    if (file_.LastError() == Afile::kErrorNoName) {
      return false;
    }
    platform::Sleep(10);
  }
  return false;
}

bool Aini::Load() {
  if (file_.Name().IsEmpty()) {
    return false;
  }
  Drop();
  // Nothing in memory differs from the file now; a failed load must not lead a
  // later Save to overwrite the file with nothing.
  modified_ = false;
  fileRead_ = false;
  const bool openedHere = !file_.IsOpen();
  if (openedHere && !OpenForReading()) {
    return false;
  }
  file_.ClearLastError();
  file_.Rewind();
  Parser(*this).Run();
  currentSection_ = nullptr;
  const bool ok = file_.LastError() == Afile::kErrorNone;
  if (openedHere) {
    file_.Close();
  }
  fileRead_ = ok;
  return ok;
}

const char* Aini::InternString(const char* text) {
  if (text == nullptr) {
    return nullptr;
  }
  const std::string_view view(text);
  if (auto found = pooled_.find(view); found != pooled_.end()) {
    return found->data();
  }
  const size_t need = view.size() + 1;
  if (pool_.empty() || pool_.back().capacity - pool_.back().used < need) {
    const size_t capacity = need > 4096 ? ((need + 4095) / 4096) * 4096 : 4096;
    pool_.push_back(PoolChunk{std::make_unique<char[]>(capacity), capacity, 0});
  }
  PoolChunk& chunk = pool_.back();
  char* copy = chunk.bytes.get() + chunk.used;
  std::memcpy(copy, text, need);
  chunk.used += need;
  pooled_.insert(std::string_view(copy, view.size()));
  return copy;
}

AiniEntry* Aini::InsertEntry(size_t position, const char* section, const char* key, const char* value) {
  auto entry = std::make_unique<AiniEntry>();
  entry->section = InternString(section);
  entry->key = InternString(key);
  entry->value = InternString(value);
  AiniIdx::ComputeKey(*entry);
  AiniEntry* raw = entry.get();
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
  return raw;
}

AiniEntry* Aini::AppendEntry(const char* section, const char* key, const char* value) {
  return InsertEntry(entries_.size(), section, key, value);
}

AiniEntry* Aini::FindEntry(const char* section, const char* key) {
  return static_cast<AiniEntry*>(index_.FindExact(AiniIdx::KeyOf(section, key)));
}

bool Aini::IsStorable(const char* section, const char* key, const char* value) const {
  const char* s = section != nullptr ? section : "";
  const char* k = key != nullptr ? key : "";
  switch (CheckSetting(section, key, value)) {
    case Unstorable::kNone:
      return true;
    case Unstorable::kSectionLineBreak:
      LMV_LOG(g_logAini, ostrellib::debug::kError, "Setting %s/%s of %s refused: the section name holds a line break",
              s, k, file_.Name());
      break;
    case Unstorable::kKeyLineBreak:
      LMV_LOG(g_logAini, ostrellib::debug::kError, "Setting %s/%s of %s refused: the key holds a line break", s, k,
              file_.Name());
      break;
    case Unstorable::kLineBreak:
      LMV_LOG(g_logAini, ostrellib::debug::kError, "Setting %s/%s of %s refused: the value holds a line break", s, k,
              file_.Name());
      break;
    case Unstorable::kTooLong:
      LMV_LOG(g_logAini, ostrellib::debug::kError, "Setting %s/%s of %s refused: the value is longer than %u bytes",
              s, k, file_.Name(), static_cast<unsigned>(kStorableValueLimit));
      break;
    case Unstorable::kEndsInBlank:
      LMV_LOG(g_logAini, ostrellib::debug::kError, "Setting %s/%s of %s refused: the value ends in a blank", s, k,
              file_.Name());
      break;
    case Unstorable::kBothQuotes:
      LMV_LOG(g_logAini, ostrellib::debug::kError,
              "Setting %s/%s of %s refused: the value needs quotes but holds both kinds", s, k, file_.Name());
      break;
  }
  return false;
}

AiniEntry* Aini::AddEntry(const char* section, const char* key, const char* value) {
  if (!IsStorable(section, key, value)) {
    return nullptr;
  }
  const bool hasSection = section != nullptr && *section != '\0';
  AiniEntry* added = nullptr;
  if (entries_.empty()) {
    if (hasSection) {
      index_.Add(AppendEntry(section, nullptr, nullptr));
    }
    added = AppendEntry(hasSection ? section : nullptr, key, value);
  } else {
    const AiniEntry* sectionEntry =
        hasSection ? static_cast<AiniEntry*>(index_.FindExact(AiniIdx::KeyOf(section, nullptr))) : entries_[0].get();
    if (sectionEntry == nullptr) {
      index_.Add(AppendEntry(section, nullptr, nullptr));
      added = AppendEntry(section, key, value);
    } else {
      size_t position = 0;
      while (entries_[position].get() != sectionEntry) {
        ++position;
      }
      const uint32_t sectionCrc = IniNameCrc(hasSection ? section : nullptr);
      while (position < entries_.size() && entries_[position]->keyHigh == sectionCrc) {
        ++position;
      }
      added = InsertEntry(position, hasSection ? section : nullptr, key, value);
    }
  }
  index_.Add(added);
  modified_ = true;
  return added;
}

bool Aini::GetBool(const char* section, const char* key, bool* found) {
  const AiniEntry* entry = FindEntry(section, key);
  if (found != nullptr) {
    *found = entry != nullptr;
  }
  if (entry == nullptr || entry->value == nullptr) {
    return false;
  }
  for (const char* yes : {"YES", "ON", "TRUE", "1"}) {
    if (EqualsIgnoringCase(entry->value, yes)) {
      return true;
    }
  }
  return false;
}

bool Aini::GetBoolDefault(const char* section, const char* key, bool defaultValue) {
  bool found = false;
  const bool value = GetBool(section, key, &found);
  if (!found) {
    SetBool(section, key, defaultValue);
    return defaultValue;
  }
  return value;
}

int Aini::GetInt(const char* section, const char* key, int defaultValue) {
  const AiniEntry* entry = FindEntry(section, key);
  if (entry == nullptr) {
    SetInt(section, key, defaultValue);
    return defaultValue;
  }
  if (entry->value == nullptr) {
    return 0;
  }
  // Read as atoi would, without its undefined behaviour on overflow.
  const long value = std::strtol(entry->value, nullptr, 10);
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

void Aini::SetBool(const char* section, const char* key, bool value) { SetString(section, key, value ? "1" : "0"); }

void Aini::SetInt(const char* section, const char* key, int value) {
  SetString(section, key, std::to_string(value).c_str());
}

void Aini::SetString(const char* section, const char* key, const char* value) {
  if (!IsStorable(section, key, value)) {
    return;
  }
  AiniEntry* entry = FindEntry(section, key);
  if (entry != nullptr) {
    entry->value = InternString(value);
    modified_ = true;
  } else {
    AddEntry(section, key, value);
  }
}

// ---- Saving ----

namespace {

// A value in the form the reader gives back unchanged (see FormOf); one
// that has none (never set so, see the setters and the reader) as it stands.
template <typename Stream>
void WriteValue(Stream& stream, const char* value) {
  if (value == nullptr) {
    return;
  }
  switch (FormOf(value)) {
    case ValueForm::kDoubleQuoted:
      stream << '"' << value << '"';
      break;
    case ValueForm::kSingleQuoted:
      stream << '\'' << value << '\'';
      break;
    case ValueForm::kPlain:
    case ValueForm::kNone:
      stream << value;
      break;
  }
}

} // namespace

bool Aini::WriteEntries(Afile& out) {
  boost::iostreams::stream<AfileDevice> stream(out);
  for (const auto& entry : entries_) {
    const char* comment = entry->comment;
    if (entry->section != nullptr && entry->key == nullptr) {
      stream << "\r\n[" << entry->section << "]";
      if (comment != nullptr) {
        stream << "\t\t;" << comment;
      }
      stream << "\r\n";
    } else if (entry->section == nullptr && entry->key == nullptr && entry->value == nullptr) {
      stream << ";" << (comment != nullptr ? comment : "") << "\r\n";
    } else {
      stream << (entry->key != nullptr ? entry->key : "") << "\t\t=\t";
      WriteValue(stream, entry->value);
      if (comment != nullptr) {
        stream << "\t\t;" << comment;
      }
      stream << "\r\n";
    }
    if (!stream) {
      break;
    }
  }
  stream.flush();
  return static_cast<bool>(stream) && out.LastError() == Afile::kErrorNone;
}

bool Aini::Save() {
  if (!modified_) {
    return true;
  }
  if (file_.Name().IsEmpty()) {
    return false;
  }
  const std::string path(file_.Name().c_str());
  std::random_device random;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
  const std::string temporary = path + suffix;

  bool ok = false;
  bool kept = false;
  {
    Afile out;
    out.SetLogErrors(file_.LogErrors());
    if (out.Create(temporary.c_str())) {
      ok = WriteEntries(out) && out.FlushToDisk();
      out.Close();
      if (ok && fileRead_) {
        ok = platform::ReplaceFile(temporary.c_str(), path.c_str());
      } else if (ok) {
        // The entries did not come from the file (its load failed, or it was
        // missing then): a file there now is the user's, and these entries
        // would replace all of it. Only a missing file is written.
        ok = platform::MoveFile(temporary.c_str(), path.c_str());
        kept = !ok && platform::GetLastError() == platform::kErrorAlreadyExists;
      }
      if (!ok) {
        platform::DeleteFile(temporary.c_str());
      }
    }
  }
  if (kept) {
    LMV_LOG(g_logAini, ostrellib::debug::kError,
            "Settings file %s was not read: it is kept, and the settings are not saved over it", path);
    return false;
  }
  if (!ok) {
    LMV_LOG(g_logAini, ostrellib::debug::kError, "Could not save the settings to %s; they stay modified", path);
    return false;
  }
  modified_ = false;
  fileRead_ = true;  // the file now holds exactly the entries
  return true;
}
