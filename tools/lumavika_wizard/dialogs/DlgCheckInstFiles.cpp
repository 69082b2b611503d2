/*
 * Shows a dialog with two progress bars that closes itself on its first activation, always with
 * kResultDone. OnInitDialog fills in the texts, then OnFirstActivation shows the window, switches
 * the busy cursor on and off and ends the dialog; no step in between can fail or change the
 * result.
 */
#include "tools/lumavika_wizard/dialogs/DlgCheckInstFiles.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogTexts.h"
#include "tools/lumavika_wizard/dialogs/DialogCommon.h"

using platform::ui::ControlKind;

namespace {

// Each bar lies 10 units below the top of its line. The lines have no text key and OnInitDialog
// sets only the heading and the button, so lines and bars stay as created.
platform::ui::DialogTemplate CheckTemplate() {
  platform::ui::DialogTemplate t;
  t.id = DlgCheckInstFiles::kTemplateId;
  t.width = 240;
  t.height = 96;
  t.controls = {
      {DlgCheckInstFiles::kIdHeading, ControlKind::Static, 10, 8, 220, 10, true, true, "DLG_CHF_1", nullptr},
      {DlgCheckInstFiles::kIdFirstLine, ControlKind::Static, 10, 22, 220, 8, true, true, nullptr, nullptr},
      {DlgCheckInstFiles::kIdFirstBar, ControlKind::ProgressBar, 10, 32, 220, 9, true, true, nullptr, nullptr},
      {DlgCheckInstFiles::kIdSecondLine, ControlKind::Static, 10, 46, 220, 8, true, true, nullptr, nullptr},
      {DlgCheckInstFiles::kIdSecondBar, ControlKind::ProgressBar, 10, 56, 220, 9, true, true, nullptr, nullptr},
      {DlgCheckInstFiles::kIdCancel, ControlKind::PushButton, 95, 74, 50, 14, true, true, "BTN_CANCEL", nullptr},
  };
  return t;
}

} // namespace

DlgCheckInstFiles::DlgCheckInstFiles(QWidget* owner) : DialogBase(CheckTemplate(), owner) {}

bool DlgCheckInstFiles::OnInitDialog() {
  setWindowTitle(QString::fromLatin1(kWizardTitle));
  SetControlText(kIdHeading, platform::ui::LookUpText("DLG_CHF_1"));
  SetControlText(kIdCancel, platform::ui::LookUpText("BTN_CANCEL"));
  return true;
}

void DlgCheckInstFiles::OnFirstActivation() {
  show();
  // No check of the installed files is made here.
  platform::ui::SetBusyCursor(true);
  // The cursor is restored before the dialog ends, so the caller does not inherit the busy state.
  platform::ui::SetBusyCursor(false);
  EndDialog(platform::ui::kResultDone);
}
