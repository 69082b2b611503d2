/*
 * Turns localisation keys into texts of the language in force, for the wizard itself, the dialog
 * layer and Qt. The LocaleManager is asked anew at each call, so texts follow a language change,
 * but ApplyLanguageToQt has to be called again after one.
 */
#include "tools/lumavika_wizard/ui/WizardTexts.h"

#include "platform/system/UserLocale.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/QtTranslations.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"

QString WizardText(const char* key) {
  LocaleManager* manager = LocaleManager::Instance();
  if (manager == nullptr || key == nullptr) return QString();
  return QString::fromUtf16(manager->GetText(Astring(key)));
}

void InstallWizardTextLookup() { platform::ui::SetTextLookup([](const char* key) { return WizardText(key); }); }

void ApplyLanguageToQt() {
  LocaleManager* manager = LocaleManager::Instance();
  const uint32_t language = manager != nullptr ? manager->Language() : LocaleManager::kEnglish;
  const std::string_view name = platform::LocaleNameOfLanguageId(language);
  platform::ui::UseQtTranslations(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

int WizardMessageBox(QWidget* parent, const char* captionKey, const char* textKey, unsigned style) {
  platform::ui::MessageBoxRequest request;
  // The keys go along with the finished texts, so whoever answers the prompts can recognise a
  // message in any language.
  request.captionKey = captionKey;
  request.textKey = textKey;
  request.caption = WizardText(captionKey);
  request.text = WizardText(textKey);
  request.style = style;
  return platform::ui::CurrentPrompts().ShowMessageBox(parent, request);
}
