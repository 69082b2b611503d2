#include "tools/lumavika_wizard/ui/WizardTexts.h"

#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"

QString WizardText(const char* key) {
  LocaleManager* manager = LocaleManager::Instance();
  if (manager == nullptr || key == nullptr) return QString();
  return QString::fromUtf16(manager->GetText(Astring(key)));
}

void InstallWizardTextLookup() { platform::ui::SetTextLookup([](const char* key) { return WizardText(key); }); }

int WizardMessageBox(QWidget* parent, const char* captionKey, const char* textKey, unsigned style) {
  platform::ui::MessageBoxRequest request;
  request.captionKey = captionKey;
  request.textKey = textKey;
  request.caption = WizardText(captionKey);
  request.text = WizardText(textKey);
  request.style = style;
  return platform::ui::CurrentPrompts().ShowMessageBox(parent, request);
}
