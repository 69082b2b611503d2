// Step 2 of the target choice: the storages of the chosen kind with their
// free space, one pre-selected; Next checks the chosen one against the size
// the installation needs and stores it as the target (which also makes its
// kind the target kind). Ends with 3 when a storage was stored, 1 for Back
// (or when the handheld could not be reached), 2 when cancelled.
//
// On the handheld the storages come from the agent (connecting and
// deploying it first, behind the connection splash); on the PC they are the
// card drives.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/DialogBase.h"
#include "tools/lumavika_wizard/agentclient/Storage.h"

class DlgInstStep2 : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 108;
  static constexpr int kIdStorageList = 1051;
  static constexpr int kIdSizeLabel = 1053;
  static constexpr int kIdHeading = 1100;
  static constexpr int kIdRefresh = 1008;
  static constexpr int kIdBack = 1050;
  static constexpr int kIdNext = 1005;

  DlgInstStep2(bool targetIsDevice, uint64_t requiredBytes);

  const std::vector<MountPoint>& DeviceStorages() const { return deviceStorages_; }
  const std::vector<LogicalDrive>& CardStorages() const { return cardStorages_; }

  // The list's item texts: " name (12.34 MB)" for a handheld storage (with
  // the leading blank), "root (12.34 MB)" for a card drive; free space.
  static QString DeviceItemText(const MountPoint& storage);
  static QString CardItemText(const LogicalDrive& drive);

protected:
  bool OnInitDialog() override;
  void OnFirstActivation() override;
  void OnCommand(int id) override;
  // Enter with no button focused is Next, as in step 1.
  void OnOK() override { OnNext(); }
  void OnClose() override;

private:
  void RefreshStorageList();
  void ListDeviceStorages();
  void ListCardStorages();
  // Adds the item in the list's sorted place; returns its row.
  int AddItem(const QString& text, int index);
  int RowOfIndex(int index) const;
  void OnNext();

  bool targetIsDevice_;
  uint64_t requiredBytes_;
  std::vector<MountPoint> deviceStorages_;
  std::vector<LogicalDrive> cardStorages_;
};
