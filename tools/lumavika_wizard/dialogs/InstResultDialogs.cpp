/*
 * Both result dialogs share one class, and a subclass supplies only a template id and a pair of
 * text keys. OnInitDialog picks one key by the uninstall flag, so a caller sets that flag between
 * construction and RunModal.
 */
#include "tools/lumavika_wizard/dialogs/InstResultDialogs.h"

#include "platform/ui/DialogTexts.h"
#include "tools/lumavika_wizard/dialogs/DialogCommon.h"

using platform::ui::ControlKind;

namespace {

// Banner, the text, a line, and Close at the bottom right.
platform::ui::DialogTemplate ResultTemplate(int id) {
  constexpr int kWidth = 300;
  platform::ui::DialogTemplate t;
  t.id = id;
  t.width = kWidth;
  t.height = 130;
  int top = 0;
  // BannerRows gets top by address, and the text starts 12 below the value left there. The text
  // ends at top + 60, so a top above 44 would push it across the line at 104.
  t.controls = BannerRows(kWidth, &top);
  t.controls.insert(t.controls.end(), {
      {InstResultDialog::kIdText, ControlKind::Static, 10, top + 12, 280, 48, true, true, nullptr, nullptr},
      {platform::ui::kNoControlId, ControlKind::EtchedHorz, 0, 104, kWidth, 1, true, true, nullptr, nullptr},
      {InstResultDialog::kIdClose, ControlKind::PushButton, 235, 111, 58, 14, true, true, "BTN_CLOSE", nullptr},
  });
  return t;
}

} // namespace

// Only the pointers are kept, so the keys must outlive the dialog, as string literals do.
InstResultDialog::InstResultDialog(int templateId, const char* installKey, const char* uninstallKey, QWidget* owner)
    : DialogBase(ResultTemplate(templateId), owner), installKey_(installKey), uninstallKey_(uninstallKey) {}

bool InstResultDialog::OnInitDialog() {
  setWindowTitle(QString::fromLatin1(kWizardTitle));
  SetControlText(kIdText, platform::ui::LookUpText(uninstall ? uninstallKey_ : installKey_));
  SetControlText(kIdClose, platform::ui::LookUpText("BTN_CLOSE"));
  return true;
}

void InstResultDialog::OnCommand(int id) {
  if (id == kIdClose) EndDialog(platform::ui::kResultDone);
}

InstFailedDialog::InstFailedDialog(QWidget* owner)
    : InstResultDialog(kTemplateId, "DLG_IFAIL_1", "DLG_UIFAIL_1", owner) {}

InstSuccessDialog::InstSuccessDialog(QWidget* owner)
    : InstResultDialog(kTemplateId, "TAB_ISUCC_1", "TAB_UISUCC_1", owner) {}
