/*
 * Lets the user choose between memory card and handheld and drives step 2 from there. Next hides
 * this dialog and runs DlgInstStep2 modally; its result either brings this step back or ends it.
 * Whether the handheld can be chosen depends on the RAPI library being loaded, which is looked up
 * at each show.
 */
#include "tools/lumavika_wizard/dialogs/DlgInstStep1.h"

#include <QRadioButton>

#include "platform/ui/DialogTexts.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/dialogs/DialogCommon.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep2.h"

using platform::ui::ControlKind;

namespace {

platform::ui::DialogTemplate Step1Template() {
  constexpr int kWidth = 300;
  platform::ui::DialogTemplate t;
  t.id = DlgInstStep1::kTemplateId;
  t.width = kWidth;
  t.height = 180;
  int top = 0;
  // BannerRows sets top to 30 for this width, and the rows below are placed relative to it. The
  // device button starts disabled and the ActiveSync note hidden; showEvent decides about both.
  t.controls = BannerRows(kWidth, &top);
  t.controls.insert(t.controls.end(), {
      {platform::ui::kNoControlId, ControlKind::Static, 10, top + 8, 280, 10, true, true, "DLG_IS1_ACTTYPE", nullptr},
      {DlgInstStep1::kIdQuestion, ControlKind::Static, 10, top + 22, 280, 18, true, true, "DLG_IS1_INSTTYPE", nullptr},
      {DlgInstStep1::kIdCardRadio, ControlKind::RadioButton, 20, top + 46, 12, 10, true, true, nullptr, nullptr},
      {DlgInstStep1::kIdCardText, ControlKind::Static, 31, top + 47, 250, 10, true, true, "DLG_IS1_CARD", nullptr},
      {DlgInstStep1::kIdDeviceRadio, ControlKind::RadioButton, 20, top + 62, 270, 10, true, false, "DLG_IS1_DEVICE", nullptr},
      {DlgInstStep1::kIdActiveSyncNote, ControlKind::Static, 31, top + 76, 250, 20, false, true, "DLG_IS1_AS_REQ", nullptr},
      {platform::ui::kNoControlId, ControlKind::EtchedHorz, 0, 150, kWidth, 1, true, true, nullptr, nullptr},
      {DlgInstStep1::kIdBack, ControlKind::PushButton, 172, 158, 58, 14, true, true, "BTN_BACK", nullptr},
      {DlgInstStep1::kIdNext, ControlKind::PushButton, 235, 158, 58, 14, true, true, "BTN_NEXT", nullptr},
  });
  return t;
}

} // namespace

// A visible main window answers without a question. Otherwise only Yes lets the step end; the
// other answer leaves it open.
bool ConfirmStepClose(QWidget* step) {
  const QWidget* main = platform::ui::MainWindow();
  if (main != nullptr && main->isVisible()) return true;
  return DialogMessageBox(step, "MB_CAP_LMV", "MB_TEXT_Q_INSTEND",
                          platform::ui::kMbYesNo | platform::ui::kMbIconQuestion) == platform::ui::kIdYes;
}

DlgInstStep1::DlgInstStep1(uint64_t requiredBytes) : DialogBase(Step1Template()), requiredBytes_(requiredBytes) {}

bool DlgInstStep1::OnInitDialog() {
  setWindowTitle(QString::fromLatin1(kWizardTitle));
  ApplyTemplateTexts();
  return true;
}

void DlgInstStep1::showEvent(QShowEvent* event) {
  DialogBase::showEvent(event);
  const bool rapi = IsRapiLoaded();
  EnableControl(kIdDeviceRadio, rapi);
  if (!rapi) {
    SetControlText(kIdActiveSyncNote, platform::ui::LookUpText("DLG_IS1_AS_REQ"));
    ShowControl(kIdActiveSyncNote, true);
  }
  // Runs once only: the dialog is shown again after Back in step 2, and the user's choice of kind
  // must survive that.
  if (firstShow_) {
    firstShow_ = false;
    if (auto* card = ControlAs<QRadioButton>(kIdCardRadio)) card->setChecked(true);
    if (requiredBytes_ == 0) ShowControl(kIdBack, false);
  }
}

void DlgInstStep1::OnCommand(int id) {
  switch (id) {
    case kIdNext:
      OnNext();
      break;
    case kIdBack:
      EndDialog(platform::ui::kResultBack);
      break;
    default:
      break;
  }
}

void DlgInstStep1::OnNext() {
  // The kind becomes the target only once step 2 has stored a storage of it.
  const auto* device = ControlAs<QRadioButton>(kIdDeviceRadio);
  // The card is the default: a missing device button counts as not chosen.
  const bool onDevice = device != nullptr && device->isChecked();
  DlgInstStep2 step2(onDevice, requiredBytes_);
  hide();
  const int result = step2.RunModal();
  // Step 2 also ends this way when it cannot reach the handheld, so the user lands here again and
  // can pick the card.
  if (result == platform::ui::kResultBack) {
    show();
    raise();
    activateWindow();
    return;
  }
  // Cancelled and quit both end this step as cancelled; what remains after the Back case above is
  // taken as done.
  EndDialog(result == platform::ui::kResultCancelled || result == platform::ui::kResultQuit
                ? platform::ui::kResultCancelled
                : platform::ui::kResultDone);
}

void DlgInstStep1::OnClose() {
  if (ConfirmStepClose(this)) EndDialog(platform::ui::kResultCancelled);
}
