// The package grid of the install page: the updater's package groups as a
// tree with their packages below them, a check mark per package, and the
// running byte sums of the marked packages, written into two labels of the
// page; it enables the page's action button while something is marked and
// the updater service is idle.
//
// Install mode: the user marks packages to install; mandatory packages,
// packages being prepared, skins and localisations come marked, and
// mandatory ones cannot be cleared. Uninstall mode: the user marks
// installed packages to remove; mandatory ones cannot be marked.
//
// One package may be listed in several groups: all of its rows show the
// same mark and its bytes count once. Sizes are 64-bit throughout, so a
// package of 2 GiB or more counts with its real size.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <QLabel>
#include <QPointer>
#include <QString>

#include "platform/ui/CheckTree.h"

namespace updaterlib {
class GroupModel;
class PackageModel;
class UpdaterService;
}

class InstallGrid : public platform::ui::CheckTree {
public:
  // Package operations (those of the updater's package list).
  static constexpr int32_t kOperationNone = 1;
  static constexpr int32_t kOperationRemove = 2;
  static constexpr int32_t kOperationInstall = 4;
  // Row images: an installed package, a package being prepared or prepared.
  static constexpr int kImageHandheld = 6;
  static constexpr int kImageHandheldLight = 7;

  struct PackageRowInfo {
    int32_t id = 0;
    uint64_t size = 0;     // bytes of the new version
    uint64_t oldSize = 0;  // bytes of the installed older version, 0 when none
    int32_t operation = kOperationNone;
  };

  explicit InstallGrid(QWidget* parent = nullptr);

  // Clears the flags, the sums and the rows; puts up the two columns.
  void InitColumns();
  // The labels the sums are written into, each after its prefix, and the
  // button the grid enables; any of them may be null.
  void AttachSummary(const QString& prefix1, QLabel* label1, const QString& prefix2, QLabel* label2,
                     QWidget* actionButton);

  // Rebuilds the tree from the service's lists in the current mode; nothing
  // happens without a service or without its list of groups.
  void Fill(updaterlib::UpdaterService* service);
  // Deletes every row; the sums go to 0 and the action button off.
  void Clear();

  // One (package id, operation) pair per package, in ascending id order,
  // also for packages left alone (operation 1).
  const std::vector<std::pair<int32_t, int32_t>>& GetSelection();

  void SetUninstallMode(bool uninstall) { uninstallMode_ = uninstall; }
  bool UninstallMode() const { return uninstallMode_; }
  void SetServiceIdle(bool idle) { serviceIdle_ = idle; }
  bool ServiceIdle() const { return serviceIdle_; }
  // Enables the action button exactly while something is marked and the service is idle.
  void UpdateActionButton();

  // Install mode: bytes of the marked packages, and of the older versions they
  // replace. Uninstall mode: 0, and the bytes of the packages to remove.
  uint64_t SelectedBytes() const { return selectedBytes_; }
  uint64_t ReleasedBytes() const { return releasedBytes_; }
  // What the selection needs on the target: negative when it frees space.
  int64_t BytesNeeded() const { return static_cast<int64_t>(selectedBytes_ - releasedBytes_); }
  bool HasSelection() const { return hasSelection_; }
  const std::map<int32_t, PackageRowInfo>& PackageRows() const { return packageRows_; }

  // Gives every row of the package the mark (by code).
  void SetPackageChecked(int32_t packageId, bool checked);

  static bool IsPackageRow(const QTreeWidgetItem* item);
  static int32_t PackageIdOf(const QTreeWidgetItem* item);

private:
  void AddGroupRows(updaterlib::UpdaterService& service, const updaterlib::GroupModel& groups,
                    QTreeWidgetItem* parent);
  void AddPackageRows(const updaterlib::PackageModel& packages, QTreeWidgetItem* parent);
  // A new row of the tree, group or package, at the grid's one row height.
  QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QStringList& texts, bool checked, const CheckStyle* style);
  void OnCheckChanged(QTreeWidgetItem* item);
  void UpdateSummary();
  int32_t ModelMode() const { return uninstallMode_ ? 1 : 0; }

  std::map<int32_t, PackageRowInfo> packageRows_;
  std::vector<std::pair<int32_t, int32_t>> selection_;
  uint64_t selectedBytes_ = 0;
  uint64_t releasedBytes_ = 0;
  QString summaryPrefix1_;
  QPointer<QLabel> summaryLabel1_;
  QString summaryPrefix2_;
  QPointer<QLabel> summaryLabel2_;
  QPointer<QWidget> actionButton_;
  bool summaryAttached_ = false;
  bool uninstallMode_ = false;
  bool hasSelection_ = false;
  bool serviceIdle_ = false;
};
