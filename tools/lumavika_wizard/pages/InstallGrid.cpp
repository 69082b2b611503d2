/*
 * Shows the updater service's groups and packages as a tree with check boxes and keeps byte totals
 * for what is ticked. Fill walks the group models recursively and records packages by id in
 * packageRows_, so a package shown in several groups has one operation. A tick reaches
 * OnCheckChanged, which updates record and totals, carries the tick to the package's other rows
 * and refreshes labels and button. GetSelection reads those records, not the rows. InitColumns
 * falls back to install mode and a service that is not idle, so both must be set after it.
 */
#include "tools/lumavika_wizard/pages/InstallGrid.h"

#include <algorithm>
#include <memory>
#include <string>

#include <QHeaderView>
#include <QIcon>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/ui/DialogTexts.h"
#include "tools/lumavika_wizard/dialogs/DialogCommon.h"
#include "tools/lumavika_wizard/pages/GridImages.h"
#include "tools/lumavika_wizard/pages/SizeTexts.h"
#include "updaterlib/GroupModel.h"
#include "updaterlib/Package.h"
#include "updaterlib/PackageModel.h"
#include "updaterlib/UpdaterService.h"

namespace {

// Item data of a row's first column: the package id and whether it is a package row.
constexpr int kPackageIdRole = Qt::UserRole + 1;
// Group rows store false here and carry no package id, so this is what tells the two kinds of rows
// apart.
constexpr int kPackageRowRole = Qt::UserRole + 2;

constexpr int kNameColumnWidth = 360;
constexpr int kSizeColumnWidth = 70;

// Package types that come marked for installation.
constexpr int32_t kTypeSkin = 2;
constexpr int32_t kTypeLocalisation = 8;

QString NameWithDescription(const char* name, const char* description) {
  QString text = QString::fromUtf8(name != nullptr ? name : "");
  if (description != nullptr && *description != '\0') text += " (" + QString::fromUtf8(description) + ")";
  return text;
}

// Pixels above and below the tallest thing a row shows.
constexpr int kRowMargin = 2;

// Negative sizes count as 0. Cast directly, -1 would become 18446744073709551615 and ruin the
// totals.
uint64_t ByteCount(int64_t value) { return value > 0 ? static_cast<uint64_t>(value) : 0; }

void ExpandWithSubtree(QTreeWidgetItem* item) {
  item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i) ExpandWithSubtree(item->child(i));
}

} // namespace

InstallGrid::InstallGrid(QWidget* parent) : CheckTree(parent) {
  // Images 0 to 5 are the check marks, which the tree draws itself.
  std::vector<QIcon> images(8);
  images[kImageHandheld] = QIcon(kArtGridHandheld);
  images[kImageHandheldLight] = QIcon(kArtGridHandheldLight);
  SetStateImages(std::move(images));
  setIconSize(QSize(16, 16));
  SetCheckHandler([this](QTreeWidgetItem* item) { OnCheckChanged(item); });
}

// The flags are reset before Clear, because Clear updates the summary and the action button from
// them; with serviceIdle_ false the button stays disabled.
void InstallGrid::InitColumns() {
  hasSelection_ = false;
  serviceIdle_ = false;
  uninstallMode_ = false;
  summaryPrefix1_.clear();
  Clear();
  setColumnCount(2);
  setHeaderLabels({platform::ui::LookUpText("DLG_TI_PACK_NAME"), platform::ui::LookUpText("DLG_TI_PACK_SIZE")});
  // The size column takes the widest size text of the grid's font; the name
  // column the rest of the grid's width.
  const int sizeWidth = std::max(kSizeColumnWidth, fontMetrics().horizontalAdvance(QStringLiteral("00000.00 MB")) + 16);
  // Must be off, or Qt would stretch the size column as the last one instead of leaving the spare
  // width to the names.
  header()->setStretchLastSection(false);
  header()->resizeSection(0, kNameColumnWidth);
  header()->resizeSection(1, sizeWidth);
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  header()->setSectionResizeMode(1, QHeaderView::Fixed);
  headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void InstallGrid::AttachSummary(const QString& prefix1, QLabel* label1, const QString& prefix2, QLabel* label2,
                                QWidget* actionButton) {
  summaryPrefix1_ = prefix1;
  summaryLabel1_ = label1;
  summaryPrefix2_ = prefix2;
  summaryLabel2_ = label2;
  actionButton_ = actionButton;
  // The first label alone decides whether summaries are written; the second label and the button
  // may be null.
  summaryAttached_ = label1 != nullptr;
}

void InstallGrid::Clear() {
  clear();
  packageRows_.clear();
  selectedBytes_ = 0;
  releasedBytes_ = 0;
  UpdateSummary();
}

// A missing service or group model leaves the present rows and totals as they are, since clearing
// comes only after both tests.
void InstallGrid::Fill(updaterlib::UpdaterService* service) {
  if (service == nullptr) return;
  const std::unique_ptr<updaterlib::GroupModel> groups =
      service->CreateGroupModel(ModelMode(), updaterlib::GroupModel::kTopLevel);
  if (!groups) return;
  clear();
  packageRows_.clear();
  selectedBytes_ = 0;
  releasedBytes_ = 0;
  // Keeps the tree from repainting for every row that is added.
  setUpdatesEnabled(false);
  AddGroupRows(*service, *groups, nullptr);
  setUpdatesEnabled(true);
  viewport()->update();
  UpdateSummary();
}

void InstallGrid::AddGroupRows(updaterlib::UpdaterService& service, const updaterlib::GroupModel& groups,
                               QTreeWidgetItem* parent) {
  for (uint32_t row = 0; row < groups.GetRowCount(); ++row) {
    const int32_t groupId = groups.GetInteger(row, updaterlib::GroupModel::kGroupId);
    const std::unique_ptr<updaterlib::PackageModel> packages = service.CreatePackageModel(ModelMode(), groupId);
    const std::unique_ptr<updaterlib::GroupModel> children = service.CreateGroupModel(ModelMode(), groupId);
    if (!packages || !children) continue;
    // A group with neither packages nor subgroups gets no row.
    if (packages->GetRowCount() == 0 && children->GetRowCount() == 0) continue;
    const QString text = NameWithDescription(groups.GetText(row, updaterlib::GroupModel::kGroupName),
                                             groups.GetText(row, updaterlib::GroupModel::kDescription));
    QTreeWidgetItem* item = AddRow(parent, {text, QString()}, false, nullptr);
    item->setData(0, kPackageRowRole, false);
    // Subgroups are added first, so they stand above the group's own packages.
    AddGroupRows(service, *children, item);
    AddPackageRows(*packages, item);
    // Only the outermost call expands, when the whole subtree exists; the recursive calls pass a
    // parent and skip this.
    if (parent == nullptr) ExpandWithSubtree(item);
  }
}

void InstallGrid::AddPackageRows(const updaterlib::PackageModel& packages, QTreeWidgetItem* parent) {
  using updaterlib::PackageModel;
  for (uint32_t row = 0; row < packages.GetRowCount(); ++row) {
    const int32_t id = packages.GetInteger(row, PackageModel::kId);
    PackageRowInfo info;
    info.id = id;
    info.size = ByteCount(packages.GetInteger64(row, PackageModel::kSize));
    info.oldSize = ByteCount(packages.GetInteger64(row, PackageModel::kOldSize));
    const bool mandatory = packages.GetInteger(row, PackageModel::kMandatory) != 0;
    const int32_t status = packages.GetInteger(row, PackageModel::kStatus);
    const int32_t type = packages.GetInteger(row, PackageModel::kType);

    CheckStyle style = CheckStyle::Box;
    bool checked = false;
    int image = -1;
    if (!uninstallMode_) {
      const bool preparing = status == updaterlib::kStatusPreparing;
      if (mandatory) style = CheckStyle::LockedBox;
      if (preparing) image = kImageHandheldLight;
      const bool marked = mandatory || preparing || type == kTypeSkin || type == kTypeLocalisation;
      if (marked) {
        checked = true;
        info.operation = kOperationInstall;
        // Once per package, however many rows show it.
        const auto known = packageRows_.find(id);
        // A marked package of 5 MB that appears in two groups adds 5 MB, not 10, because its
        // second row finds the install operation already recorded.
        if (known == packageRows_.end() || known->second.operation != kOperationInstall) {
          selectedBytes_ += info.size;
          releasedBytes_ += info.oldSize;
        }
      }
    } else {
      if (mandatory) style = CheckStyle::LockedBox;
      if (status == updaterlib::kStatusInstalled) image = kImageHandheld;
      if (status == updaterlib::kStatusPrepared) image = kImageHandheldLight;
    }
    const auto known = packageRows_.find(id);
    if (known != packageRows_.end() && known->second.operation != kOperationNone) {
      // The package is marked already through another of its rows.
      info.operation = known->second.operation;
      checked = true;
    }
    // Stored only after the lookups above, which need the entry left by an earlier row; the
    // operation was taken over from it, so the mark is not lost.
    packageRows_[id] = info;

    const QString text = NameWithDescription(packages.GetText(row, PackageModel::kName),
                                             packages.GetText(row, PackageModel::kDescription));
    const QString size = QString::fromStdString(MegabytesText(info.size, WizardDecimalSeparator()));
    QTreeWidgetItem* item = AddRow(parent, {text, size}, checked, &style);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, kPackageIdRole, id);
    item->setData(0, kPackageRowRole, true);
    SetRowImage(item, image);
  }
}

QTreeWidgetItem* InstallGrid::AddRow(QTreeWidgetItem* parent, const QStringList& texts, bool checked,
                                     const CheckStyle* style) {
  // Group rows carry neither a box nor an image: left to themselves they
  // would be as low as their text, and the boxes of the package rows would
  // reach into them. Every row gets the height of the font or of a box,
  // whichever is taller, with a margin above and below.
  QStyleOptionButton box;
  box.initFrom(this);
  const int boxHeight = this->style()->pixelMetric(QStyle::PM_IndicatorHeight, &box, this);
  // With a font height of 15, a box of 13 and icons of 16 pixels the row becomes 16 + 2 * 2 = 20
  // pixels high.
  const int height = std::max({fontMetrics().height(), boxHeight, iconSize().height()}) + 2 * kRowMargin;
  QTreeWidgetItem* item = AddStyledRow(parent, texts, checked, style);
  for (int column = 0; column < columnCount(); ++column) {
    const QString text = column < texts.size() ? texts[column] : QString();
    item->setSizeHint(column, QSize(fontMetrics().horizontalAdvance(text), height));
  }
  return item;
}

void InstallGrid::OnCheckChanged(QTreeWidgetItem* item) {
  // Locked boxes keep the state that Fill gave them, and group rows have no package to change.
  if (GetCheckStyle(item) == CheckStyle::LockedBox || !IsPackageRow(item)) return;
  const int32_t id = PackageIdOf(item);
  const auto found = packageRows_.find(id);
  if (found == packageRows_.end()) return;
  PackageRowInfo& info = found->second;
  const bool ticked = IsChecked(item);
  if (!uninstallMode_) {
    // The operation is compared first, so a repeated call for the same state leaves the totals
    // alone. What is added on ticking is the same amount that is subtracted on unticking.
    if (ticked && info.operation != kOperationInstall) {
      info.operation = kOperationInstall;
      selectedBytes_ += info.size;
      releasedBytes_ += info.oldSize;
    } else if (!ticked && info.operation != kOperationNone) {
      info.operation = kOperationNone;
      selectedBytes_ -= info.size;
      releasedBytes_ -= info.oldSize;
    }
  } else {
    if (ticked && info.operation != kOperationRemove) {
      info.operation = kOperationRemove;
      // Removing writes no package, so only the released bytes change in this mode.
      releasedBytes_ += info.size;
    } else if (!ticked && info.operation != kOperationNone) {
      info.operation = kOperationNone;
      releasedBytes_ -= info.size;
    }
  }
  SetPackageChecked(id, ticked);
  UpdateSummary();
}

// Brings all rows of one package to the same tick, wherever they are in the tree. The walk uses
// its own stack; children are pushed last to first, so rows are visited from top to bottom.
void InstallGrid::SetPackageChecked(int32_t packageId, bool checked) {
  bool changed = false;
  std::vector<QTreeWidgetItem*> pending;
  for (int i = topLevelItemCount() - 1; i >= 0; --i) pending.push_back(topLevelItem(i));
  while (!pending.empty()) {
    QTreeWidgetItem* item = pending.back();
    pending.pop_back();
    for (int i = item->childCount() - 1; i >= 0; --i) pending.push_back(item->child(i));
    // Rows already in the wanted state are passed over, among them the one the user has just
    // clicked, and without a change there is no repaint.
    if (!IsPackageRow(item) || PackageIdOf(item) != packageId || IsChecked(item) == checked) continue;
    SetChecked(item, checked);
    changed = true;
  }
  if (changed) viewport()->update();
}

void InstallGrid::UpdateSummary() {
  // Worked out anew from the records, so packages that Fill marked by itself count as a selection
  // too.
  hasSelection_ = false;
  for (const auto& [id, info] : packageRows_) {
    if (info.operation != kOperationNone) hasSelection_ = true;
  }
  if (summaryAttached_) {
    const char separator = WizardDecimalSeparator();
    if (summaryLabel1_) {
      summaryLabel1_->setText(QString::fromStdString(
          SummaryText(summaryPrefix1_.toStdString(), static_cast<int64_t>(selectedBytes_), separator)));
    }
    if (summaryLabel2_) {
      summaryLabel2_->setText(
          QString::fromStdString(SummaryText(summaryPrefix2_.toStdString(), BytesNeeded(), separator)));
    }
  }
  UpdateActionButton();
}

void InstallGrid::UpdateActionButton() {
  if (actionButton_) actionButton_->setEnabled(hasSelection_ && serviceIdle_);
}

// Holds every recorded package, also those without an operation. The reference is to a member that
// the next call refills, so a caller that needs the list longer has to copy it.
const std::vector<std::pair<int32_t, int32_t>>& InstallGrid::GetSelection() {
  selection_.clear();
  for (const auto& [id, info] : packageRows_) selection_.emplace_back(id, info.operation);
  return selection_;
}

bool InstallGrid::IsPackageRow(const QTreeWidgetItem* item) {
  return item != nullptr && item->data(0, kPackageRowRole).toBool();
}

int32_t InstallGrid::PackageIdOf(const QTreeWidgetItem* item) {
  // A group row gives 0 as well, because it has no id stored, so callers ask IsPackageRow first.
  return item == nullptr ? 0 : item->data(0, kPackageIdRole).toInt();
}
