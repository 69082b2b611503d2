/*
 * Keeps the wizard's texts in one map per language id and looks them up by key. Construction
 * registers the instance and fills the maps from the folder's XML files, each passing through
 * entity replacement, the parser and macro expansion. SetLanguage then copies the map for
 * RequestedLanguage into the table in force, or the English one when no map fits; until it has
 * run, lookups start with English.
 */
#include "tools/lumavika_wizard/ui/LocaleManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <tinyxml.h>

#include "ostrellib/debug/Log.h"
#include "platform/system/Folders.h"
#include "tools/lumavika_wizard/ui/LocaleFileText.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"

LMV_DEFINE_LOG_MODULE(g_logLocaleManager, "LocaleManager");

namespace {

LocaleManager* g_instance = nullptr;

struct LanguageInfo {
  uint32_t id;
  const char* name;
  uint32_t codePage;
};

constexpr LanguageInfo kLanguages[] = {
    {1026, "russian", 1251}, {1049, "russian", 1251}, {1029, "czech", 1250},  {1031, "german", 1252},
    {1033, "english", 1250}, {1038, "hungarian", 1250}, {1045, "polish", 1250}, {1051, "slovak", 1250},
    {1055, "turkish", 1254},
};

const LanguageInfo* FindLanguage(uint32_t id) {
  for (const LanguageInfo& info : kLanguages) {
    if (info.id == id) return &info;
  }
  return nullptr;
}

// Leading decimal digits of a text; 0 when there are none.
uint32_t LeadingNumber(const char* text) {
  uint32_t value = 0;
  for (; text != nullptr && *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
  return value;
}

const char* FirstChildText(const TiXmlElement* element) {
  const TiXmlNode* first = element != nullptr ? element->FirstChild() : nullptr;
  return first != nullptr ? first->Value() : nullptr;
}

} // namespace

LocaleManager::LocaleManager() : LocaleManager(DefaultLocalesFolder()) {}

LocaleManager::LocaleManager(const std::string& localesFolder) {
  g_instance = this;
  // Adds an empty table for id 0, which LoadFile never fills because it rejects that id. A request
  // of 0 therefore counts as found, and Find then takes its texts from English.
  tables_[0];
  LoadAll(localesFolder);
}

LocaleManager::~LocaleManager() {
  // A manager constructed later has taken over the pointer, so destroying an older one must not
  // clear it.
  if (g_instance == this) g_instance = nullptr;
}

LocaleManager* LocaleManager::Instance() { return g_instance; }

std::string LocaleManager::DefaultLocalesFolder() { return platform::GetProgramFolder() + "locales/"; }

void LocaleManager::LoadAll(const std::string& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".xml" && entry.is_regular_file(error)) files.push_back(entry.path());
  }
  if (error) LMV_LOG(g_logLocaleManager, ostrellib::debug::kInfo, "No localisation folder %s", folder);
  // A fixed order, so that of two files of one language the same one wins on every machine.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    if (!in) {
      LMV_LOG(g_logLocaleManager, ostrellib::debug::kWarning, "Cannot open localisation file %s", path.string());
      continue;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!LoadFile(text.str())) {
      LMV_LOG(g_logLocaleManager, ostrellib::debug::kWarning, "Localisation file %s skipped: no texts read",
              path.string());
    }
  }
}

bool LocaleManager::LoadFile(const std::string& text) {
  TiXmlDocument document;
  document.Parse(ReplaceExtraEntities(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error()) {
    LMV_LOG(g_logLocaleManager, ostrellib::debug::kWarning, "Localisation file not readable: %s (row %d)",
            document.ErrorDesc(), document.ErrorRow());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || std::string_view(root->Value()) != "ostrel") return false;
  const uint32_t language = LeadingNumber(FirstChildText(root->FirstChildElement("languagecode")));
  if (language == 0) return false;

  // Files of one language share a table, and a repeated key keeps the value read last, so the
  // later path in sorted order wins. The language counts as present even if no translations
  // follow.
  Table& table = tables_[language];
  const TiXmlElement* translations = root->FirstChildElement("translations");
  if (translations == nullptr) return true;
  for (const TiXmlElement* entry = translations->FirstChildElement("string"); entry != nullptr;
       entry = entry->NextSiblingElement("string")) {
    const char* key = entry->Attribute("code");
    Astring value(FirstChildText(entry));
    ExpandMacros(value);
    table[Astring(key)] = value;
  }
  return true;
}

// With RequestedLanguage 1031 and a table loaded for it, the name becomes "german", the code page
// 1252 and the id text "1031". A loaded language that kLanguages lacks keeps its texts and id, but
// gets an empty name, code page 0 and the id text "1033".
uint32_t LocaleManager::SetLanguage() {
  current_.clear();
  const auto requested = static_cast<uint32_t>(RequestedLanguage);
  // A negative request is caught before the lookup, since its unsigned form would be a large id,
  // and takes the English branch.
  auto found = RequestedLanguage >= 0 ? tables_.find(requested) : tables_.end();
  if (found != tables_.end()) {
    current_ = found->second;
    language_ = requested;
    codePage_ = 0;
    if (const LanguageInfo* info = FindLanguage(requested)) {
      languageName_ = info->name;
      codePage_ = info->codePage;
      languageIdText_.Format("%u", requested);
    } else {
      languageName_.Clear();
      languageIdText_ = "1033";
    }
    return language_;
  }
  // The index operator adds an empty English table when no file supplied one, so English is
  // reported as the language in force even without texts.
  current_ = tables_[kEnglish];
  languageName_ = "english";
  language_ = kEnglish;
  codePage_ = 1250;
  languageIdText_ = "1033";
  return language_;
}

Astring* LocaleManager::Find(const Astring& key) {
  if (auto it = current_.find(key); it != current_.end()) return &it->second;
  Table& english = tables_[kEnglish];
  if (auto it = english.find(key); it != english.end()) return &it->second;
  // The map is ordered by id, so a key found only under 1029 and 1031 gives the text of 1029.
  for (auto& [language, table] : tables_) {
    if (auto it = table.find(key); it != table.end()) return &it->second;
  }
  return nullptr;
}

const char16_t* LocaleManager::GetText(const Astring& key) {
  Astring* text = Find(key);
  const char16_t* wide = text != nullptr ? text->WStr() : nullptr;
  return wide != nullptr ? wide : u"";
}

const char* LocaleManager::GetTextUtf8(const Astring& key) {
  const Astring* text = Find(key);
  return text != nullptr ? text->c_str() : "";
}
