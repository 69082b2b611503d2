// The translator: looks texts up in a message catalogue (the layout of a
// GNU gettext .mo file, little-endian) mapped into memory. Texts may carry a
// context prefix (context, 0x04, message) that is removed when no
// translation is found. The wizard installs no translator.
//
// It also keeps one ready text per unit that the display engine writes
// after a number (the scale bar's labels, lengths and weights): read from the
// catalogue when one is loaded (the keys "unit", 0x04, then "m", "km", "lb"
// or "t"), else those short forms themselves.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ostrellib/files/MemoryMappedFile.h"

// The units with a ready text.
enum class UnitText { kMetres = 0, kKilometres = 1, kPounds = 2, kTonnes = 3 };
inline constexpr int kUnitTextCount = 4;

class Translator {
public:
  Translator() = default;

  // Maps a catalogue and reads its string count and table offsets; a file
  // whose tables do not lie inside it is refused.
  bool LoadCatalogue(const char* path);
  void CloseCatalogue();

  const char* Translate(const char* text) const;
  int FindSourceText(const char* key, int first, int last) const;
  void SetLanguages(const std::vector<std::string>& names);
  void AddAvailableCatalogue(const std::string& language, const std::string& path);

  // The unit's ready text: the catalogue's when it has one, else the default.
  const char* Unit(UnitText unit) const { return units_[static_cast<int>(unit)].c_str(); }

  const std::string& CurrentLanguage() const { return language_; }
  bool IsLoaded() const { return catalogue_.IsMapped(); }
  uint32_t StringCount() const { return count_; }

private:
  // The string of entry `index` of the table at `tableOffset`, or null when it lies outside the file.
  const char* StringAt(uint32_t tableOffset, uint32_t index) const;
  // Reads the unit texts from the catalogue (the defaults without one).
  void ReadUnitTexts();

  std::string language_;
  std::map<std::string, std::string> available_;
  ostrellib::files::MemoryMappedFile catalogue_;
  const uint8_t* view_ = nullptr;
  uint32_t count_ = 0;
  uint32_t sourceOffset_ = 0;
  uint32_t translationOffset_ = 0;
  std::string units_[kUnitTextCount] = {"m", "km", "lb", "t"};
};

// The process-wide translator; null unless one is installed (the wizard installs none).
Translator* GetTranslator();
void SetTranslator(Translator* translator);

// The translation of the text, or the text without its context prefix.
const char* TranslateText(const Translator* translator, const char* text);
// The unit's ready text from the installed translator, or the default without one.
const char* UnitTextOf(UnitText unit);
// The fallback without a translator: the part after the first 0x04, or the text; "" for null.
const char* StripTextContext(const char* text);
