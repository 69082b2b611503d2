/*
 * Turns a caption key and a text key into looked-up strings, keeps the keys beside them in the
 * request, and returns whatever the prompts current at that moment answer.
 */
#include "tools/lumavika_wizard/pages/PagePrompts.h"

#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"

int PageMessageBox(QWidget* parent, const char* captionKey, const char* textKey, unsigned style) {
  platform::ui::MessageBoxRequest request;
  request.captionKey = captionKey != nullptr ? captionKey : "";
  request.textKey = textKey != nullptr ? textKey : "";
  request.caption = captionKey != nullptr && *captionKey != '\0' ? platform::ui::LookUpText(captionKey) : QString();
  request.text = platform::ui::LookUpText(textKey);
  request.style = style;
  return platform::ui::CurrentPrompts().ShowMessageBox(parent, request);
}
