/*
 * Builds the control lists of the two progress dialogs from the ids their classes declare. The
 * copy dialog hands its list to ServiceProgressDialog, which finds the label, the bar and the
 * Cancel button by those ids, so the rows and the dialog's Shape must keep using the same
 * constants.
 */
#include "tools/lumavika_wizard/dialogs/ProgressDialogTemplates.h"

#include "tools/lumavika_wizard/dialogs/DlgDownload.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep3.h"
#include "tools/lumavika_wizard/ui/WizardArtwork.h"

using platform::ui::ControlKind;
using platform::ui::kNoControlId;

// Both dialogs: the banner, a line under it, the texts and bars, and the
// Cancel button at the bottom right. Hidden rows are kept for their ids.
platform::ui::DialogTemplate DownloadDialogTemplate() {
  platform::ui::DialogTemplate t;
  t.id = DlgDownload::kTemplateId;
  t.width = 260;
  t.height = 100;
  // The first flag is false in the hidden rows. They share the top position 66, and the two texts
  // meet at 130 (10 + 120), so showing the second bar together with them would draw one over the
  // other.
  t.controls = {
      {kNoControlId, ControlKind::Bitmap, 0, 0, 260, 25, true, true, nullptr, kArtBanner},
      {kNoControlId, ControlKind::EtchedHorz, 0, 25, 260, 1, true, true, nullptr, nullptr},
      {DlgDownload::kIdLabel, ControlKind::Static, 10, 34, 240, 16, true, true, "DLG_DOWN_TEXT", nullptr},
      {DlgDownload::kIdBar, ControlKind::ProgressBar, 10, 52, 240, 10, true, true, nullptr, nullptr},
      {DlgDownload::kIdFileBar, ControlKind::ProgressBar, 10, 66, 240, 10, false, true, nullptr, nullptr},
      {DlgDownload::kIdText1, ControlKind::Static, 10, 66, 120, 8, false, true, nullptr, nullptr},
      {DlgDownload::kIdText2, ControlKind::Static, 130, 66, 120, 8, false, true, nullptr, nullptr},
      {DlgDownload::kIdCancel, ControlKind::PushButton, 200, 80, 50, 14, true, true, "BTN_CANCEL", nullptr},
  };
  return t;
}

// Called while DlgInstStep3 is still constructing its base, so it works from constants and needs
// no dialog object.
platform::ui::DialogTemplate CopyDialogTemplate() {
  platform::ui::DialogTemplate t;
  t.id = DlgInstStep3::kTemplateId;
  t.width = 260;
  t.height = 100;
  // The total label has no text key here: OnInitDialog sets its first text and ShowProgress
  // replaces that with label and percentage. The hidden file rows are still written to, the label
  // by OnInitDialog and the bar by StartRun.
  t.controls = {
      {kNoControlId, ControlKind::Bitmap, 0, 0, 260, 25, true, true, nullptr, kArtBanner},
      {kNoControlId, ControlKind::EtchedHorz, 0, 25, 260, 1, true, true, nullptr, nullptr},
      {DlgInstStep3::kIdTotalLabel, ControlKind::Static, 10, 34, 240, 16, true, true, nullptr, nullptr},
      {DlgInstStep3::kIdTotalBar, ControlKind::ProgressBar, 10, 52, 240, 10, true, true, nullptr, nullptr},
      {DlgInstStep3::kIdFileLabel, ControlKind::Static, 10, 66, 240, 8, false, true, nullptr, nullptr},
      {DlgInstStep3::kIdFileBar, ControlKind::ProgressBar, 10, 66, 240, 10, false, true, nullptr, nullptr},
      {DlgInstStep3::kIdFileText, ControlKind::Static, 10, 66, 240, 8, false, true, nullptr, nullptr},
      {DlgInstStep3::kIdCancel, ControlKind::PushButton, 200, 80, 50, 14, true, true, "BTN_CANCEL", nullptr},
  };
  return t;
}
