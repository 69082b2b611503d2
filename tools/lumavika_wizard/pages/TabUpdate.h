// The update page: its own package grid, a button that looks for updates
// (which only clears the grid and says it is looking) and a button that
// applies them by switching to the install page in install mode, after a
// space check of the chosen storage.
#pragma once

#include <cstdint>

#include "platform/ui/DialogBase.h"

class QTreeWidget;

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
  static constexpr int kIdFrame = 1045;
  static constexpr int kIdGrid = 4098;
  static constexpr int kIdSize = 1136;
  static constexpr int kIdStatus = 1072;  // the status line
  static constexpr int kIdCheck = 1070;
  static constexpr int kIdUpdate = 1071;

  explicit TabUpdate(UpdatePageHost* host, QWidget* parent = nullptr);

  void OnCheckUpdates();
  void OnUpdate();

  QTreeWidget* Grid() const;
  // The grid's byte sums; the grid is never filled, so both stay 0.
  int64_t BytesToInstall() const { return bytesToInstall_; }
  int64_t BytesToUninstall() const { return bytesToUninstall_; }

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  UpdatePageHost* host_;
  int64_t bytesToInstall_ = 0;
  int64_t bytesToUninstall_ = 0;
};
