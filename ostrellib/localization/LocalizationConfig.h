// The localisation configuration as the library's services see it: the
// current language's id and name. The wizard's locale manager implements it.
#pragma once

namespace ostrellib::localization {

class LocalizationConfig {
public:
  virtual ~LocalizationConfig() = default;

  // The current language id in decimal ("1029"); "" (never null) while no
  // language is set.
  virtual const char* GetLanguageId() const = 0;
  // The current language's name ("czech", "english", "german", ...); ""
  // (never null) while no language is set.
  virtual const char* GetLanguageName() const = 0;
};

} // namespace ostrellib::localization
