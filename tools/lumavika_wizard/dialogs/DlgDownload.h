// The download dialog: the first half of an installation. It asks the
// updater service to prepare the chosen packages (download every file and
// check it), shows the overall progress, and ends with 3 when the service
// reports a successful preparation, with 2 when it reports a failure or the
// user cancelled (see ServiceProgressDialog for the cancel and the threads).
//
//   DlgDownload download(nullptr, service);
//   download.SetPackages(grid.ChosenPackages());
//   if (download.RunModal() == kResultDone) ...   // the copy dialog next
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tools/lumavika_wizard/dialogs/ServiceProgressDialog.h"

class DlgDownload : public ServiceProgressDialog {
public:
  static constexpr int kTemplateId = 152;
  static constexpr int kIdBar = 1095;
  static constexpr int kIdFileBar = 1096;  // hidden, never used
  static constexpr int kIdLabel = 1097;
  static constexpr int kIdText1 = 1098;    // hidden, never used
  static constexpr int kIdText2 = 1099;    // hidden, never used
  static constexpr int kIdCancel = 1180;

  DlgDownload(QWidget* owner, std::shared_ptr<updaterlib::UpdaterService> service);

  // Adds the (package id, operation) pairs that have something to do
  // (operation 1, none, is left out); called before the dialog runs.
  void SetPackages(const std::vector<std::pair<int32_t, int32_t>>& packages);
  const std::vector<std::pair<int32_t, int32_t>>& Packages() const { return packages_; }

protected:
  void StartRun(updaterlib::UpdaterService& service) override;
  QString ProgressLabel() const override { return labelText_; }
  int ResultOfRun(int32_t code, bool cancelled) const override;

private:
  std::vector<std::pair<int32_t, int32_t>> packages_;
  QString labelText_;
};
