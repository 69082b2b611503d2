// Step 1 of the target choice: the memory card in a card reader of this
// computer, or the handheld itself. Next runs step 2 with the chosen kind,
// hidden behind it; the step ends with 3 once step 2 has stored a storage,
// with 2 when it was cancelled, and with 1 through its Back button (shown
// only when the coming installation needs a size).
#pragma once

#include <cstdint>

#include "platform/ui/DialogBase.h"

class DlgInstStep1 : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 9;
  static constexpr int kIdQuestion = 1153;
  static constexpr int kIdCardRadio = 1049;
  static constexpr int kIdCardText = 1179;
  static constexpr int kIdDeviceRadio = 1048;
  static constexpr int kIdActiveSyncNote = 1177;
  static constexpr int kIdBack = 1057;
  static constexpr int kIdNext = 1005;

  // requiredBytes: what the installation needs; 0 for no size.
  explicit DlgInstStep1(uint64_t requiredBytes);

  uint64_t RequiredBytes() const { return requiredBytes_; }

protected:
  bool OnInitDialog() override;
  void showEvent(QShowEvent* event) override;
  void OnCommand(int id) override;
  // Enter with no button focused is Next: the step never ends without a
  // choice unless the user cancels or goes back.
  void OnOK() override { OnNext(); }
  void OnClose() override;

private:
  void OnNext();

  bool firstShow_ = true;
  uint64_t requiredBytes_;
};

// The close box of a step: from the install page (the main window is up) it
// cancels at once; during the start-up choice it asks first. True when the
// step is to end cancelled.
bool ConfirmStepClose(QWidget* step);
