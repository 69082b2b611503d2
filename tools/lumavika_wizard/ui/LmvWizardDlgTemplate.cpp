/*
 * Builds the main dialog's layout as a table of controls, which the LmvWizardDlg constructor
 * passes to its base class. The ids are those LmvWizardDlg uses to find its controls and handle
 * their commands, so both sides must keep sharing them.
 */
#include "tools/lumavika_wizard/ui/LmvWizardDlgTemplate.h"

#include "tools/lumavika_wizard/ui/LmvWizardDlg.h"
#include "tools/lumavika_wizard/ui/WizardArtwork.h"

using platform::ui::ControlKind;
using platform::ui::kNoControlId;

// The two flags after each rectangle are visible and enabled. Favorites and Tracks start hidden
// too, so enabling them alone does not show them; the hidden frame only supplies the rectangle for
// the pages.
platform::ui::DialogTemplate MainDialogTemplate() {
  platform::ui::DialogTemplate t;
  t.id = LmvWizardDlg::kTemplateId;
  t.width = 343;
  t.height = 220;
  t.fontPointSize = 9;
  // The page buttons start disabled; the mode decides which become usable.
  t.controls = {
      {LmvWizardDlg::kIdBanner, ControlKind::Bitmap, 0, 0, 343, 33, true, true, nullptr, kArtBanner},
      {kNoControlId, ControlKind::EtchedHorz, 0, 33, 342, 1, true, true, nullptr, nullptr},
      {kNoControlId, ControlKind::EtchedVert, 79, 34, 1, 186, true, true, nullptr, nullptr},
      {LmvWizardDlg::kIdInstall, ControlKind::IconButton, 3, 43, 75, 19, true, false, nullptr, kArtInstall},
      {LmvWizardDlg::kIdUninstall, ControlKind::IconButton, 3, 63, 75, 19, true, false, nullptr, kArtUninstall},
      {LmvWizardDlg::kIdFavorites, ControlKind::IconButton, 2, 103, 75, 19, false, false, nullptr, kArtFavorites},
      {LmvWizardDlg::kIdTracks, ControlKind::IconButton, 2, 123, 75, 19, false, false, nullptr, kArtTracks},
      {LmvWizardDlg::kIdPageArea, ControlKind::Frame, 84, 34, 253, 173, false, true, nullptr, nullptr},
      {LmvWizardDlg::kIdVersion, ControlKind::Static, 5, 207, 64, 8, true, true, nullptr, nullptr},
  };
  return t;
}
