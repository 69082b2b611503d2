/*
 * Supplies the wizard's dialogs with banner rows, message boxes by key and size texts. Sizes pass
 * from WizardMegabytesText to MegabytesText with the separator that WizardDecimalSeparator derives
 * from the current language, so the separator is worked out afresh for each text.
 */
#include "tools/lumavika_wizard/dialogs/DialogCommon.h"

#include <string_view>

#include <QLocale>

#include "platform/system/UserLocale.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/pages/SizeTexts.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"
#include "tools/lumavika_wizard/ui/WizardArtwork.h"

using platform::ui::ControlKind;
using platform::ui::ControlTemplate;
using platform::ui::kNoControlId;

namespace {
// The banner picture is 343 units wide and 33 high on the main dialog.
constexpr int kBannerRefWidth = 343;
constexpr int kBannerRefHeight = 33;
} // namespace

std::vector<ControlTemplate> BannerRows(int width, int* below) {
  // Adding half the divisor rounds to the nearest unit. For a width of 300 this is (9900 + 171) /
  // 343 = 29, so the etched line lies at 29 and *below becomes 30.
  const int height = (width * kBannerRefHeight + kBannerRefWidth / 2) / kBannerRefWidth;
  *below = height + 1;
  return {
      {kIdDialogBanner, ControlKind::Bitmap, 0, 0, width, height, true, true, nullptr, kArtBanner},
      {kNoControlId, ControlKind::EtchedHorz, 0, height, width, 1, true, true, nullptr, nullptr},
  };
}

// The request carries the keys as well as the looked-up texts, so the prompt implementation
// receives both.
int DialogMessageBox(QWidget* parent, const char* captionKey, const char* textKey, unsigned style) {
  platform::ui::MessageBoxRequest request;
  request.captionKey = captionKey;
  request.textKey = textKey;
  request.caption = platform::ui::LookUpText(captionKey);
  request.text = platform::ui::LookUpText(textKey);
  request.style = style;
  return platform::ui::CurrentPrompts().ShowMessageBox(parent, request);
}

char WizardDecimalSeparator() {
  const LocaleManager* manager = LocaleManager::Instance();
  if (manager == nullptr) return '.';
  // The name is a view, so its length is passed on explicitly instead of relying on a terminating
  // zero.
  const std::string_view name = platform::LocaleNameOfLanguageId(manager->Language());
  const QString point =
      QLocale(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))).decimalPoint();
  // A separator beyond Latin-1 (none of the wizard's languages has one)
  // falls back to the point.
  return point.size() == 1 && point.at(0).unicode() < 0x80 ? point.at(0).toLatin1() : '.';
}

QString WizardMegabytesText(uint64_t bytes) {
  return QString::fromStdString(MegabytesText(bytes, WizardDecimalSeparator()));
}
