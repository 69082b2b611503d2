// The small window shown while the wizard connects to the handheld and asks
// its agent for the storages: a caption-less, bordered pop-up with one text.
// Modeless: created, shown and taken down by the caller; it has no handlers
// (its button stays hidden and disabled).
#pragma once

#include "platform/ui/DialogBase.h"

class ConnDevSplashDlg : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 144;
  static constexpr int kIdText = 1106;
  static constexpr int kIdButton = 1052;

  ConnDevSplashDlg();

protected:
  bool OnInitDialog() override;
  void OnCancel() override {}
  void OnOK() override {}
  void OnClose() override {}
};
