/*
 * Runs the preparation of the chosen packages in the updater service behind a progress dialog.
 * SetPackages collects the work first, StartRun hands it to the service, and ResultOfRun turns the
 * service's code and the cancel state into the dialog's result.
 */
#include "tools/lumavika_wizard/dialogs/DlgDownload.h"

#include "platform/ui/DialogResults.h"
#include "tools/lumavika_wizard/dialogs/ProgressDialogTemplates.h"
#include "platform/ui/DialogTexts.h"
#include "updaterlib/UpdaterEvents.h"
#include "updaterlib/UpdaterService.h"

namespace {

constexpr int32_t kOperationNone = 1;

} // namespace

DlgDownload::DlgDownload(QWidget* owner, std::shared_ptr<updaterlib::UpdaterService> service)
    : ServiceProgressDialog(DownloadDialogTemplate(),
                            Shape{kIdLabel, kIdBar, kIdCancel, updaterlib::kKindPreparation, -1},
                            std::move(service), owner) {}

// Pairs are appended, so a second call adds to the first and duplicates are kept.
void DlgDownload::SetPackages(const std::vector<std::pair<int32_t, int32_t>>& packages) {
  for (const auto& package : packages) {
    if (package.second != kOperationNone) packages_.push_back(package);
  }
}

void DlgDownload::StartRun(updaterlib::UpdaterService& service) {
  // Filled before the service starts, so that ProgressLabel already has its text when progress is
  // reported.
  labelText_ = platform::ui::LookUpText("DLG_DOWN_TEXT");
  service.PreparePackages(packages_);
  SetControlText(kIdLabel, labelText_);
  SetControlText(kIdCancel, platform::ui::LookUpText("BTN_CANCEL"));
}

int DlgDownload::ResultOfRun(int32_t code, bool cancelled) const {
  // A preparation that finished although the user had chosen to stop still
  // ends as cancelled: nothing is copied to the target after a cancel.
  return code != 0 || cancelled ? platform::ui::kResultCancelled : platform::ui::kResultDone;
}
