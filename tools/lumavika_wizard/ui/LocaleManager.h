// Every text of the wizard by key: one table per language, read from the
// localisation files "locales/*.xml" beside the program; the language in
// force is chosen from RequestedLanguage.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ostrellib/core/Astring.h"
#include "ostrellib/localization/LocalizationConfig.h"

class LocaleManager : public ostrellib::localization::LocalizationConfig {
public:
  static constexpr uint32_t kEnglish = 1033;

  // Becomes the process-wide instance and loads every "*.xml" file of the
  // folder (default: "locales/" in the program's folder).
  LocaleManager();
  explicit LocaleManager(const std::string& localesFolder);
  ~LocaleManager() override;
  LocaleManager(const LocaleManager&) = delete;
  LocaleManager& operator=(const LocaleManager&) = delete;

  static LocaleManager* Instance();
  static std::string DefaultLocalesFolder();

  // Applies RequestedLanguage and returns the language in force.
  uint32_t SetLanguage();

  // The text of the key: the language in force, else English, else the
  // first language (by ascending id) that has it, else the empty text.
  // Never null; valid until the next SetLanguage.
  const char16_t* GetText(const Astring& key);
  const char* GetTextUtf8(const Astring& key);

  const char* GetLanguageId() const override { return languageIdText_.c_str(); }
  const char* GetLanguageName() const override { return languageName_.c_str(); }

  uint32_t Language() const { return language_; }
  uint32_t CodePage() const { return codePage_; }
  bool HasLanguage(uint32_t language) const { return tables_.count(language) != 0; }

  // Reads one file's text into the tables; false when it adds nothing.
  bool LoadFile(const std::string& text);

private:
  using Table = std::map<Astring, Astring>;

  void LoadAll(const std::string& folder);
  Astring* Find(const Astring& key);

  Table current_;
  uint32_t codePage_ = 0;
  Astring languageName_;
  uint32_t language_ = 0;
  Astring languageIdText_;
  std::map<uint32_t, Table> tables_;
};
