/*
 * Builds the new-category dialog from a template in code and lets the user pick a favourites file
 * and an icon file. OnInitDialog prepares the fields and texts, OnCommand sends the button presses
 * to the two choosers, and both choosers share one request for an existing file. The chosen paths
 * are kept only in the dialog's own fields.
 */
#include "tools/lumavika_wizard/pages/DlgNewFav.h"

#include <QLabel>
#include <QLineEdit>

#include "platform/ui/DialogResults.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/pages/PagePrompts.h"

using platform::ui::ControlKind;

namespace {

platform::ui::DialogTemplate NewFavTemplate() {
  platform::ui::DialogTemplate t;
  t.id = DlgNewFav::kTemplateId;
  t.width = 260;
  t.height = 150;
  t.fontPointSize = 8;
  // The numbers are position and size. A path field starts at 48 and is 150 wide, so it ends at
  // 198; its button runs from 202 to 248, where the 200 wide fields end too.
  t.controls = {
      {DlgNewFav::kIdBanner, ControlKind::Bitmap, 0, 0, 40, 40},
      {DlgNewFav::kIdCategoryLabel, ControlKind::Static, 48, 8, 200, 8},
      {DlgNewFav::kIdCategory, ControlKind::Edit, 48, 18, 200, 12},
      {DlgNewFav::kIdFileLabel, ControlKind::Static, 48, 36, 200, 8},
      {DlgNewFav::kIdFile, ControlKind::Edit, 48, 46, 150, 12},
      {DlgNewFav::kIdChooseFile, ControlKind::PushButton, 202, 45, 46, 14},
      {DlgNewFav::kIdIconLabel, ControlKind::Static, 48, 64, 200, 8},
      {DlgNewFav::kIdIconFile, ControlKind::Edit, 48, 74, 150, 12},
      {DlgNewFav::kIdChooseIcon, ControlKind::PushButton, 202, 73, 46, 14},
      {DlgNewFav::kIdPicture, ControlKind::Bitmap, 8, 64, 32, 32, false},
      {DlgNewFav::kIdProgress, ControlKind::ProgressBar, 48, 94, 200, 9, false},
      {DlgNewFav::kIdProgressText, ControlKind::Static, 48, 105, 200, 8, false},
      {DlgNewFav::kIdImport, ControlKind::PushButton, 194, 128, 54, 14},
      {DlgNewFav::kIdBack, ControlKind::PushButton, 136, 128, 54, 14},
  };
  return t;
}

// The open-file dialog of both choices: the file must exist.
std::optional<QString> ChooseExistingFile(QWidget* parent, const QString& filter) {
  platform::ui::FileDialogRequest request;
  request.save = false;
  request.filter = filter;
  return platform::ui::CurrentPrompts().ChooseFile(parent, request);
}

} // namespace

DlgNewFav::DlgNewFav(const Astring& folder, QWidget* parent) : DialogBase(NewFavTemplate(), parent), folder_(folder) {
  // A window of its own over its parent, not a control inside it.
  setWindowFlags(Qt::Dialog);
}

// Both path fields are made read-only, so a path gets there only through a file choice, while the
// category name stays open for typing.
bool DlgNewFav::OnInitDialog() {
  flag_ = 0;
  counter_ = 0;
  if (auto* edit = ControlAs<QLineEdit>(kIdFile)) edit->setReadOnly(true);
  if (auto* edit = ControlAs<QLineEdit>(kIdIconFile)) edit->setReadOnly(true);
  setWindowTitle("Lumavika Wizard");
  SetControlText(kIdCategoryLabel, platform::ui::LookUpText("DLG_NFAV_CAT"));
  SetControlText(kIdFileLabel, platform::ui::LookUpText("DLG_NFAV_FILE"));
  SetControlText(kIdBack, platform::ui::LookUpText("BTN_BACK"));
  SetControlText(kIdImport, platform::ui::LookUpText("DLG_NFAV_IMPORT"));
  SetControlText(kIdChooseFile, platform::ui::LookUpText("DLG_NFAV_CHOOSE"));
  SetControlText(kIdChooseIcon, platform::ui::LookUpText("DLG_NFAV_CHOOSE"));
  SetControlText(kIdIconLabel, platform::ui::LookUpText("DLG_NFAV_ICONFILE"));
  return true;
}

void DlgNewFav::OnCommand(int id) {
  switch (id) {
    case kIdBack:
      // The only command here that ends the dialog, and it does so with the "done" result, not
      // with a cancelled one.
      EndDialog(platform::ui::kResultDone);
      break;
    case kIdChooseFile:
      OnChooseFile();
      break;
    case kIdChooseIcon:
      OnChooseIcon();
      break;
    default:  // the import button does nothing
      break;
  }
}

void DlgNewFav::OnChooseFile() {
  const std::optional<QString> chosen = ChooseExistingFile(this, "Favorites (*.lmf;*.csv) (*.lmf *.csv)");
  // A cancelled choice returns no value and leaves the earlier path in place.
  if (chosen) SetControlText(kIdFile, *chosen);
}

void DlgNewFav::OnChooseIcon() {
  const std::optional<QString> chosen =
      ChooseExistingFile(this, "BMP, GIF, JPG, PNG (*.bmp *.gif *.jpg *.png)");
  if (!chosen) return;
  SetControlText(kIdIconFile, *chosen);
  // Runs only after a new icon was chosen, so a cancelled choice changes neither the path nor the
  // picture.
  ShowControl(kIdPicture, false);
}
