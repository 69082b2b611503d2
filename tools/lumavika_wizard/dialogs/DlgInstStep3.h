// The copy dialog: the second half of an installation. It asks the updater
// service to process the prepared packages (copy their files to the target,
// delete what removed packages had installed, record the new states), shows
// the overall progress, and ends with 3 when the service reports a
// successful processing, with 2 when it reports a failure or a cancel (see
// ServiceProgressDialog for the cancel and the threads).
#pragma once

#include <memory>

#include "tools/lumavika_wizard/dialogs/ServiceProgressDialog.h"

class DlgInstStep3 : public ServiceProgressDialog {
public:
  static constexpr int kTemplateId = 105;
  static constexpr int kIdCancel = 1006;
  static constexpr int kIdTotalBar = 1011;
  static constexpr int kIdTotalLabel = 1054;
  static constexpr int kIdFileLabel = 1055;  // hidden
  static constexpr int kIdFileText = 1056;   // hidden
  static constexpr int kIdFileBar = 1129;    // hidden

  explicit DlgInstStep3(std::shared_ptr<updaterlib::UpdaterService> service);

  // Selects the second pair of label texts shown before the first progress
  // report; nothing in the wizard sets it.
  bool updateTexts = false;

protected:
  bool OnInitDialog() override;
  void StartRun(updaterlib::UpdaterService& service) override;
  QString ProgressLabel() const override;
  int ResultOfRun(int32_t code, bool cancelled) const override;
};
