#include "tools/lumavika_wizard/dialogs/DialogCommon.h"

#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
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
  const int height = (width * kBannerRefHeight + kBannerRefWidth / 2) / kBannerRefWidth;
  *below = height + 1;
  return {
      {kIdDialogBanner, ControlKind::Bitmap, 0, 0, width, height, true, true, nullptr, kArtBanner},
      {kNoControlId, ControlKind::EtchedHorz, 0, height, width, 1, true, true, nullptr, nullptr},
  };
}

int DialogMessageBox(QWidget* parent, const char* captionKey, const char* textKey, unsigned style) {
  platform::ui::MessageBoxRequest request;
  request.captionKey = captionKey;
  request.textKey = textKey;
  request.caption = platform::ui::LookUpText(captionKey);
  request.text = platform::ui::LookUpText(textKey);
  request.style = style;
  return platform::ui::CurrentPrompts().ShowMessageBox(parent, request);
}

QString MegabytesText(uint64_t bytes) {
  constexpr double kPerKilo = 1.0 / 1024.0;
  return QString::asprintf("%.2f", static_cast<double>(bytes) * kPerKilo * kPerKilo);
}
