// The wizard's main window: page buttons on the left, the page area on the
// right, the product version below the buttons. Its initialisation reads the
// arguments and the user's language and decides the wizard's mode.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/system/FolderLock.h"
#include "platform/ui/DialogBase.h"
#include "tools/lumavika_wizard/pages/TabUpdate.h"
#include "tools/lumavika_wizard/ui/SubFormCollection.h"

// The lock file in the working folder that one running wizard holds.
inline constexpr const char* kWorkingFolderLockName = "lmv_wizard.lock";

class TabFav;
class TabInstall;
class TabTracks;

// It is also the update page's way to the install page and the main window.
class LmvWizardDlg : public platform::ui::DialogBase, private UpdatePageHost {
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

  // Looks for the package database in the product folder of the chosen
  // target (connecting to the handheld first, which asks the user while it
  // fails); when the target holds none yet, the install page is put into its
  // install mode. True when the database was found.
  bool LookForTargetDatabase();

  const std::vector<std::u16string>& Arguments() const { return arguments_; }
  CSubFormCollection& Pages() { return *pages_; }
  bool InUninstallMode() const { return uninstallMode_; }
  // The pages; null until they exist.
  TabInstall* InstallPage() const { return installPage_.get(); }
  TabUpdate* UpdatePage() const { return updatePage_.get(); }
  TabFav* FavoritesPage() const { return favoritesPage_.get(); }
  TabTracks* TracksPage() const { return tracksPage_.get(); }

protected:
  bool OnInitDialog() override;
  // The close button asks first; yes ends the wizard as cancelled.
  void OnClose() override;
  void OnCommand(int id) override;

  // Captions the page buttons, creates the pages (once the target is
  // chosen) and shows the install page.
  virtual bool RunTargetChoiceAndCreatePages();
  // Creates the pages in the page area (once a target has been chosen).
  void CreatePages();

  // Switches the install page between installing and uninstalling.
  void SetInstallPageMode(bool uninstall);

private:
  // What the update page asks of the main dialog.
  void ReshowMainWindow() override;
  void RefreshInstallPage() override;
  void SetInstallPageInstallMode() override;
  void ShowInstallPage() override;

  void ChooseLanguage();
  void ApplyLanguage();
  // False for a wrong argument list (the wizard then ends).
  bool DecideMode();
  // Takes the working folder for this wizard for its whole run; false when
  // another copy of the wizard has it.
  bool HoldWorkingFolder();

  std::vector<std::u16string> arguments_;
  std::unique_ptr<CSubFormCollection> pages_;
  std::unique_ptr<TabInstall> installPage_;  // null until the pages exist
  std::unique_ptr<TabUpdate> updatePage_;
  std::unique_ptr<TabFav> favoritesPage_;
  std::unique_ptr<TabTracks> tracksPage_;
  bool uninstallMode_ = false;
  platform::FolderLock workingFolderLock_;
};
