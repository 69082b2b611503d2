// The closing dialogs of an installation or uninstallation: it succeeded, or
// it failed. Each shows one text and a Close button that ends it with 3.
#pragma once

#include "platform/ui/DialogBase.h"

class InstResultDialog : public platform::ui::DialogBase {
public:
  static constexpr int kIdText = 1087;
  static constexpr int kIdClose = 1091;

  // True when the finished action was an uninstallation; set before the run.
  bool uninstall = false;

protected:
  InstResultDialog(int templateId, const char* installKey, const char* uninstallKey, QWidget* owner);
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  const char* installKey_;
  const char* uninstallKey_;
};

class InstFailedDialog : public InstResultDialog {
public:
  static constexpr int kTemplateId = 147;
  // owner: the install page, or none (the target choice at start-up).
  explicit InstFailedDialog(QWidget* owner = nullptr);
};

class InstSuccessDialog : public InstResultDialog {
public:
  static constexpr int kTemplateId = 156;
  explicit InstSuccessDialog(QWidget* owner = nullptr);
};
