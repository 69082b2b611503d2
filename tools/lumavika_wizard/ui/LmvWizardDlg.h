// The wizard's main window: page buttons on the left, the page area on the
// right, the product version below the buttons. Its initialisation reads the
// arguments and the user's language and decides the wizard's mode.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DialogBase.h"
#include "tools/lumavika_wizard/ui/SubFormCollection.h"

class TabInstall;

class LmvWizardDlg : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 102;
  static constexpr int kIdBanner = 1022;
  static constexpr int kIdInstall = 1000;
  static constexpr int kIdUninstall = 1123;
  static constexpr int kIdFavorites = 1124;
  static constexpr int kIdTracks = 1126;
  static constexpr int kIdPageArea = 1023;
  static constexpr int kIdVersion = 1135;

  // arguments: the command line's items, the program path first.
  explicit LmvWizardDlg(std::vector<std::u16string> arguments);
  ~LmvWizardDlg() override;

  // Hides every page and shows this one; for the install page's position it
  // marks the Install or Uninstall button by the page's mode.
  void ShowTab(platform::ui::DialogBase* page, int position);

  const std::vector<std::u16string>& Arguments() const { return arguments_; }
  CSubFormCollection& Pages() { return *pages_; }
  bool InUninstallMode() const { return uninstallMode_; }
  // The install page; null until the pages exist.
  TabInstall* InstallPage() const { return installPage_.get(); }

protected:
  bool OnInitDialog() override;
  // The close button asks first; yes ends the wizard as cancelled.
  void OnClose() override;
  void OnCommand(int id) override;

  // The target choice, the pages and the look for the package database on
  // the target follow the mode and language steps. Until the target choice
  // is built this stand-in captions the page buttons, creates the pages when
  // a storage has been chosen already, and marks Install.
  virtual bool RunTargetChoiceAndCreatePages();
  // Creates the pages in the page area (once a target has been chosen).
  void CreatePages();

  // Switches the install page between installing and uninstalling.
  void SetInstallPageMode(bool uninstall);

private:
  void ChooseLanguage();
  void ApplyLanguage();
  // False for a wrong argument list (the wizard then ends).
  bool DecideMode();

  std::vector<std::u16string> arguments_;
  std::unique_ptr<CSubFormCollection> pages_;
  std::unique_ptr<TabInstall> installPage_;  // null until the pages exist
  bool uninstallMode_ = false;
};
