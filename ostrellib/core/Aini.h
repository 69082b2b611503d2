// Aini: an INI text file held in memory. Lookups by section and key name
// ignore ASCII case (names are matched by a pair of CRC-32 values); callers
// may change or add values (getters write their default back), and Save
// rewrites the whole file keeping comments and the order of lines.
//
// Every string lives once in a string pool whose texts never move, and every
// entry has a fixed address, so pointers to entries and texts stay valid until
// the next Load or Reset.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ostrellib/core/Aindex.h"
#include "ostrellib/files/Afile.h"

// One kept line of the file. Section line: section set, key absent. Key line:
// key set, section the one it stands in (absent before the first section).
// Comment line: section, key and value absent.
struct AiniEntry {
  uint32_t keyLow = 0;   // CRC-32 of the lower-cased key name (0 when none)
  uint32_t keyHigh = 0;  // CRC-32 of the lower-cased section name (0 when none)
  const char* section = nullptr;
  const char* key = nullptr;
  const char* value = nullptr;
  const char* comment = nullptr;  // without its ';'
};

// The sorted index of the entries by their (section CRC, key CRC) pair.
class AiniIdx : public Aindex {
public:
  // Computes the entry's CRC pair, stores it into the entry and returns it.
  static uint64_t ComputeKey(AiniEntry& entry);
  // The key of a section and key name (either may be null).
  static uint64_t KeyOf(const char* section, const char* key);
  uint64_t GetKey(const void* element) const override;
};

// CRC-32 (IEEE 802.3, reflected) of the name with ASCII letters lower-cased; 0 for null or "".
uint32_t IniNameCrc(const char* name);

class Aini {
public:
  explicit Aini(const char* path = nullptr);
  virtual ~Aini();
  Aini(const Aini&) = delete;
  Aini& operator=(const Aini&) = delete;

  // Called when the settings file is missing, before Save; adds nothing here.
  virtual void InitDefaults();

  // Reads the file (opening it unless the caller has, with retries); true when
  // no file error occurred. Lines it cannot use whole are logged (module "Aini").
  bool Load();
  // Writes all entries when modified: into a temporary file in the same
  // folder that then replaces the file, so a failure leaves the old file whole.
  // True when nothing was modified or the file was replaced; on failure the
  // settings stay modified, so a later Save tries again.
  // A file that was not read (its load failed, or none was made) is never
  // replaced: the entries are written only where no file exists, and a file
  // found there is kept (logged, false).
  // Values are written in a form that reads back unchanged (quoted where
  // their blanks, quotes or ';' need it, or where a value read from a file
  // is so long that the line end behind it would count against the reader's
  // limit).
  bool Save();

  // Drops every entry and string, closes the file and sets a new path.
  void Reset(const char* path);

  AiniEntry* FindEntry(const char* section, const char* key);
  bool GetBool(const char* section, const char* key, bool* found);
  bool GetBoolDefault(const char* section, const char* key, bool defaultValue);
  int GetInt(const char* section, const char* key, int defaultValue);
  // The setters and AddEntry refuse (logged; nothing changes, AddEntry gives
  // null) a section or key holding a line break, and a value that cannot be
  // written so that it reads back unchanged: a line break, blanks at its end,
  // more than 2044 bytes, or both kinds of quote where it needs quoting.
  void SetBool(const char* section, const char* key, bool value);
  void SetString(const char* section, const char* key, const char* value);
  void SetInt(const char* section, const char* key, int value);
  AiniEntry* AddEntry(const char* section, const char* key, const char* value);
  // The pooled copy of the text (one copy per distinct text); null for null.
  const char* InternString(const char* text);

  bool IsModified() const { return modified_; }
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  const AiniEntry* EntryAt(int position) const;
  Afile& File() { return file_; }
  const Astring& Path() const { return file_.Name(); }

private:
  class Parser;
  friend class Parser;

  void Drop();
  bool OpenForReading();
  AiniEntry* AppendEntry(const char* section, const char* key, const char* value);
  AiniEntry* InsertEntry(size_t position, const char* section, const char* key, const char* value);
  bool WriteEntries(Afile& out);
  bool IsStorable(const char* section, const char* key, const char* value) const;

  struct PoolChunk {
    std::unique_ptr<char[]> bytes;
    size_t capacity;
    size_t used;
  };
  std::vector<PoolChunk> pool_;
  std::unordered_set<std::string_view> pooled_;
  std::vector<std::unique_ptr<AiniEntry>> entries_;
  const char* currentSection_ = nullptr;
  Afile file_;
  AiniIdx index_;
  bool modified_ = false;
  bool fileRead_ = false;  // the entries came from the file at the path (or were saved to it)
};
