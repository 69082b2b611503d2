// The update page: its own package grid, a button that looks for updates
// (which only clears the grid and says it is looking) and a button that
// applies them by switching to the install page in install mode, after a
// space check of the chosen storage.
#pragma once

#include <cstdint>

#include "platform/ui/DialogBase.h"

class InstallGrid;

// What the update page asks of the main dialog and the install page.
class UpdatePageHost {
public:
  virtual ~UpdatePageHost() = default;
  // Hides the main window and shows it again.
  virtual void ReshowMainWindow() = 0;
  // The install page refreshes its packages, enters install mode and is shown.
  virtual void RefreshInstallPage() = 0;
  virtual void SetInstallPageInstallMode() = 0;
  virtual void ShowInstallPage() = 0;
};

class TabUpdate : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 138;
  static constexpr int kIdFrame = 1045;  // the grid takes its place
  static constexpr int kIdGrid = 4098;
  static constexpr int kIdSize = 1136;
  static constexpr int kIdStatus = 1072;  // the status line
  static constexpr int kIdCheck = 1070;
  static constexpr int kIdUpdate = 1071;

  explicit TabUpdate(UpdatePageHost* host, QWidget* parent = nullptr);

  void OnCheckUpdates();
  void OnUpdate();

  // The page's own package grid; nothing fills it, so its sums stay 0.
  InstallGrid* Grid() const { return grid_; }

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  UpdatePageHost* host_;
  InstallGrid* grid_ = nullptr;  // a child window of the page
};
