#include "tools/lumavika_wizard/dialogs/DlgInstStep3.h"

#include <QProgressBar>

#include "platform/ui/DialogResults.h"
#include "tools/lumavika_wizard/dialogs/ProgressDialogTemplates.h"
#include "platform/ui/DialogTexts.h"
#include "updaterlib/UpdaterEvents.h"
#include "updaterlib/UpdaterService.h"

using platform::ui::LookUpText;

DlgInstStep3::DlgInstStep3(std::shared_ptr<updaterlib::UpdaterService> service)
    : ServiceProgressDialog(CopyDialogTemplate(),
                            // Only the overall figures of the install move the bar.
                            Shape{kIdTotalLabel, kIdTotalBar, kIdCancel, updaterlib::kKindProcessing,
                                  updaterlib::kStageInstall},
                            std::move(service), nullptr) {}

bool DlgInstStep3::OnInitDialog() {
  ServiceProgressDialog::OnInitDialog();
  SetControlText(kIdTotalLabel, LookUpText(updateTexts ? "DLG_IS4_ACTTOTAL" : "DLG_IS4_TOTAL"));
  SetControlText(kIdFileLabel, LookUpText(updateTexts ? "DLG_IS4_ACTFILE" : "DLG_IS4_FILE"));
  SetControlText(kIdCancel, LookUpText("BTN_CANCEL"));
  return true;
}

void DlgInstStep3::StartRun(updaterlib::UpdaterService& service) {
  if (auto* bar = ControlAs<QProgressBar>(kIdFileBar)) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  service.StartProcessPackages();
}

QString DlgInstStep3::ProgressLabel() const { return LookUpText("DLG_IS3_TOTAL"); }

int DlgInstStep3::ResultOfRun(int32_t code, bool /*cancelled*/) const {
  // The service's word: a cancel that came after the last file still ends
  // in a completed processing, and the target holds it.
  return code != 0 ? platform::ui::kResultCancelled : platform::ui::kResultDone;
}
