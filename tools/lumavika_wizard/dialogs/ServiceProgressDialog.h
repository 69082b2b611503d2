// The common part of the two progress dialogs of an installation (the
// download dialog and the copy dialog): a modal dialog that starts one run
// of the updater service when it is first shown, shows the run's overall
// progress as a percentage after a label and on a bar, and ends when the
// service reports the end of that run.
//
// Cancel (its button, Esc and the window's close button alike) asks the
// user first; yes asks the service to stop, and the dialog still ends only
// when the service reports the run's end. What the caller does next (copy
// the package database back to the target, show the result) therefore
// never overlaps with the service still writing. Return never ends it.
//
// Threads: the service's listeners run on the service's thread (or on the
// user-interface thread for what the service reports while the dialog calls
// it). They touch only the dialog's shared record: the latest byte counts
// under the record's own lock, two flags, and the dialog's post box, through
// which they post to the dialog. The record outlives the dialog while a
// listener runs, and posts to a dialog that is gone are dropped. Everything
// else runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "ostrellib/core/Notifier.h"
#include "platform/ui/DialogBase.h"

namespace updaterlib {
class UpdaterService;
}

// The percentage of done in total, truncated; done beyond total counts as
// total (and `capped` says so); 0 for a total of 0.
struct ProgressShare {
  int percent = 0;
  bool capped = false;
};
ProgressShare ComputeProgressShare(uint64_t done, uint64_t total);

class ServiceProgressDialog : public platform::ui::DialogBase, public ostrellib::core::ListenerBase {
public:
  ~ServiceProgressDialog() override;

  // Whether the user chose to stop the run.
  bool CancelRequested() const;

protected:
  // The controls and the run this dialog shows.
  struct Shape {
    int labelId = 0;         // the label followed by the percentage
    int barId = 0;           // the overall progress bar
    int cancelId = 0;        // the Cancel button
    int32_t runKind = 0;     // the TaskDoneEvent kind that ends the dialog
    int32_t onlyStage = -1;  // the one progress stage shown; -1 any
  };

  ServiceProgressDialog(platform::ui::DialogTemplate dialogTemplate, Shape shape,
                        std::shared_ptr<updaterlib::UpdaterService> service, QWidget* owner);

  // Starts the run on the first showing (the service is present).
  virtual void StartRun(updaterlib::UpdaterService& service) = 0;
  // The text before the percentage.
  virtual QString ProgressLabel() const = 0;
  // The dialog's result for the run's end code.
  virtual int ResultOfRun(int32_t code, bool cancelled) const = 0;

  const std::shared_ptr<updaterlib::UpdaterService>& Service() const { return service_; }

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(int id) override;
  void OnPostedMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // Starts the run.
  void OnFirstActivation() override;

private:
  struct Shared;

  void ShowProgress();
  void AskToCancel();

  const Shape shape_;
  std::shared_ptr<updaterlib::UpdaterService> service_;
  std::shared_ptr<Shared> shared_;
  bool started_ = false;
  bool asking_ = false;
};
