/*
 * Mirrors the target's favourite files into a folder on the PC and lists what the favourites store
 * finds in those copies. A refresh copies the files one by one, reloads the store after each and
 * adds a row; remove and export later take the file name back from the row's text. Access to the
 * target branches on TargetIsDevice, between the device connection and local file calls. Copies
 * report through a static callback that finds the page in g_progressPage and pumps messages, so a
 * button can fire in mid-copy; busy_ makes the button handlers return at once then.
 */
#include "tools/lumavika_wizard/pages/TabFav.h"


#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/files/FileSystem.h"
#include "platform/system/FileApi.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/LocalFiles.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"
#include "tools/lumavika_wizard/device/WindowServices.h"
#include "tools/lumavika_wizard/pages/DlgNewFav.h"
#include "tools/lumavika_wizard/pages/FavPaths.h"
#include "tools/lumavika_wizard/pages/PagePrompts.h"

using platform::ui::ControlKind;
using platform::ui::kNoControlId;

namespace {

platform::ui::DialogTemplate FavPageTemplate() {
  platform::ui::DialogTemplate t;
  t.id = TabFav::kTemplateId;
  t.width = 276;
  t.height = 199;
  t.fontPointSize = 8;
  t.controls = {
      {TabFav::kIdList, ControlKind::ReportList, 0, 0, 275, 129},
      {TabFav::kIdProgress, ControlKind::ProgressBar, 3, 132, 270, 9, false},
      {TabFav::kIdProgressText, ControlKind::Static, 5, 141, 236, 22, false},
      {TabFav::kIdCount, ControlKind::Static, 242, 141, 30, 8, false},
      {TabFav::kIdRefresh, ControlKind::PushButton, 2, 167, 60, 14},
      {TabFav::kIdAdd, ControlKind::PushButton, 2, 182, 60, 14},
      {TabFav::kIdRemove, ControlKind::PushButton, 63, 182, 64, 14, true, false},
      {TabFav::kIdExport, ControlKind::PushButton, 129, 166, 64, 14},
      {TabFav::kIdExportAll, ControlKind::PushButton, 195, 166, 78, 14},
  };
  return t;
}

// The page whose progress controls the copy callback fills: the copy
// routines call it with no page of their own.
TabFav* g_progressPage = nullptr;

// Both directions use UTF-8, so a name shown in a row comes back unchanged when it serves as a
// file name.
QString FromUtf8(const Astring& text) { return QString::fromUtf8(text.c_str()); }
Astring ToAstring(const QString& text) { return Astring(text.toUtf8().constData()); }

// Marks the page busy for the lifetime of one operation.
class BusyScope {
public:
  // Scopes must not nest: the inner one's end would clear the flag while the outer operation still
  // runs. Callers therefore test busy_ before creating one, and early returns release it by
  // themselves.
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

private:
  bool& busy_;
};

// The file name of a '/'-separated path.
Astring LastComponent(const Astring& path) {
  // "D:/v1.2/bars" gives "bars", so a dot in a folder name does not pass for an extension. A path
  // without a slash is returned whole.
  const std::string text = path.c_str();
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? path : Astring(text.substr(slash + 1).c_str());
}

} // namespace

TabFav::TabFav(QWidget* parent) : DialogBase(FavPageTemplate(), parent) {}

TabFav::~TabFav() {
  // Another page may have registered itself since, and its registration must survive this one's
  // end.
  if (g_progressPage == this) g_progressPage = nullptr;
}

QTreeWidget* TabFav::List() const { return ControlAs<QTreeWidget>(kIdList); }

int TabFav::SelectionMark() const {
  QTreeWidget* list = List();
  // The row is looked up from the item each time, so insertions above it do not make the mark
  // stale. A deleted item must be cleared from mark_ by whoever deletes it.
  return list != nullptr && mark_ != nullptr ? list->indexOfTopLevelItem(mark_) : -1;
}

bool TabFav::OnInitDialog() {
  QTreeWidget* list = List();
  list->setColumnCount(2);
  list->setHeaderLabels({platform::ui::LookUpText("DLG_FAV_COL_NAME"), platform::ui::LookUpText("DLG_FAV_COL_COUNT")});
  list->setColumnWidth(0, 270);
  list->setColumnWidth(1, 120);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->header()->setSectionsClickable(false);
  connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    mark_ = item;
    OnListClick();
  });
  SetControlText(kIdRefresh, platform::ui::LookUpText("DLG_FAV_REFRESH"));
  SetControlText(kIdAdd, platform::ui::LookUpText("DLG_FAV_ADD"));
  SetControlText(kIdRemove, platform::ui::LookUpText("DLG_FAV_REM"));
  SetControlText(kIdExport, platform::ui::LookUpText("DLG_FAV_EXPORT"));
  SetControlText(kIdExportAll, platform::ui::LookUpText("DLG_FAV_EXPORTALL"));
  SetControlText(kIdCount, "1/3");
  // The range matches the 0 to 100 that CopyPercent returns.
  if (auto* bar = ControlAs<QProgressBar>(kIdProgress)) bar->setRange(0, 100);
  // From here on copy progress goes to this page; the page initialised last receives it.
  g_progressPage = this;
  return true;
}

void TabFav::OnCommand(int id) {
  switch (id) {
    case kIdRefresh:
      OnLoad();
      break;
    case kIdAdd:
      OnAdd();
      break;
    case kIdRemove:
      OnRemove();
      break;
    case kIdExport:
      OnExport();
      break;
    case kIdExportAll:
      OnExportAll();
      break;
    default:
      break;
  }
}

void TabFav::ShowProgress(bool visible) {
  ShowControl(kIdProgress, visible);
  ShowControl(kIdCount, visible);
  ShowControl(kIdProgressText, visible);
}

void TabFav::ClearRows() {
  // Clearing the list deletes its items, so mark_ would be left pointing at freed memory.
  List()->clear();
  mark_ = nullptr;
}

void TabFav::DisableRemoveWithoutMark() {
  // This only ever disables. Enabling is left to OnListClick, when a row is selected.
  if (SelectionMark() < 0 || List()->topLevelItemCount() == 0) EnableControl(kIdRemove, false);
}

void TabFav::RefreshList(bool append) {
  if (busy_) return;  // the running operation's copies stay where they are
  BusyScope busy(busy_);
  const Astring target = TargetFavoritesFolder();
  std::vector<Astring> names;
  if (TargetIsDevice.load()) {
    // The names are fetched before anything is cleared, so a failed connection leaves the rows and
    // the PC copies as they were.
    if (!EnsureDeviceConnection(&connector_)) return;
    names = ListDeviceFolder(Astring(target).WStr());
  } else {
    names = ListLocalFolder(true, target, "*");
  }
  const Astring local = LocalFavoritesFolder();
  // A full refresh empties the PC folder first, so that copies of categories no longer on the
  // target do not linger there.
  if (!append) {
    ClearRows();
    CreateFolderChain(local.c_str());
    DeleteFolderFiles(Astring(local).WStr());
  }
  if (!names.empty()) ShowProgress(true);
  QTreeWidget* list = List();
  const int n = static_cast<int>(names.size());
  for (int i = 0; i < n; ++i) {
    const Astring& name = names[static_cast<size_t>(i)];
    // A name from the target becomes a PC path: it must name a file of the folder.
    if (!IsPlainTargetFileName(name)) continue;
    if (append) {
      // A row counts as listed when its text begins with the name, whatever the case: "Bars.lmf"
      // in the list makes "bars.lmf" skip both the copy and a second row.
      const QString text = FromUtf8(name);
      bool listed = false;
      for (int row = 0; row < list->topLevelItemCount() && !listed; ++row) {
        listed = list->topLevelItem(row)->text(0).startsWith(text, Qt::CaseInsensitive);
      }
      if (listed) continue;
    }
    // The number is the place in the target's list, counting skipped names too: the third of five
    // shows "3/5" even if the first was skipped.
    SetControlText(kIdCount, QString("%1/%2").arg(i + 1).arg(n));
    if (TargetIsDevice.load()) {
      connector_.CopyFromDevice(Astring(target + name).WStr(), Astring(local + name).WStr(), &ShowCopyProgress);
    } else {
      CopyLocalFile(Astring(target + name).WStr(), Astring(local + name).WStr(), &ShowCopyProgress, nullptr);
    }
    // The store is created and loaded anew after each copy, so that it reads the folder with the
    // new file in it. A name for which it finds no category gets no row.
    ostrellib::favorites::Favorites store;
    store.Load();
    if (ostrellib::favorites::FavCat* category = store.FindCategory(name)) {
      auto* row = new QTreeWidgetItem(QStringList{FromUtf8(category->CatName()),
                                                  QString::number(category->CountByName(""))});
      // Each row goes on top, so names listed as A, B, C appear as C, B, A. The list takes
      // ownership of the item.
      list->insertTopLevelItem(0, row);
    }
  }
  ShowProgress(false);
}

void TabFav::OnLoad() {
  if (busy_) return;
  RefreshList(false);
  DisableRemoveWithoutMark();
}

int TabFav::OnListClick() {
  const bool selected = !List()->selectedItems().isEmpty();
  EnableControl(kIdRemove, selected);
  EnableControl(kIdExport, selected);
  return 0;
}

int TabFav::RunNewCategoryDialog() {
  DlgNewFav dialog(LocalFavoritesFolder(), this);
  return dialog.RunModal();
}

void TabFav::OnAdd() {
  if (busy_) return;
  // No BusyScope is held here, because RefreshList would see the flag and return without adding
  // the new category.
  if (RunNewCategoryDialog() == platform::ui::kResultDone) RefreshList(true);
}

bool TabFav::DeleteOnTarget(const Astring& name) {
  if (!IsPlainTargetFileName(name)) return false;
  const Astring path = TargetFavoritesFolder() + name;
  if (TargetIsDevice.load()) {
    if (!EnsureDeviceConnection(&connector_)) return false;
    const std::u16string devicePath = Astring(path).WStr();
    // A read-only file cannot be deleted, so its attributes are reset first; the local branch
    // below does the same.
    rapicall::CeSetFileAttributes(devicePath, platform::kFileAttributeNormal);
    return rapicall::CeDeleteFile(devicePath);
  }
  platform::SetFileAttributes(path.c_str(), platform::kFileAttributeNormal);
  return platform::DeleteFile(path.c_str());
}

void TabFav::OnRemove() {
  if (busy_) return;
  BusyScope busy(busy_);
  const int row = SelectionMark();
  // Without a marked row the name stays empty. It is copied out here because the row is deleted
  // before the PC copy's path is built.
  const Astring name = row >= 0 ? ToAstring(List()->topLevelItem(row)->text(0)) : Astring();
  // The target comes first: if the deletion fails there, the row and the PC copy stay, and the
  // list still shows what the target holds.
  if (DeleteOnTarget(name)) {
    // takeTopLevelItem hands the item over to the caller, who must delete it. It is the item mark_
    // points to, hence the reset that follows.
    delete List()->takeTopLevelItem(row);
    mark_ = nullptr;
    const Astring copy = LocalFavoritesFolder() + name;
    platform::SetFileAttributes(copy.c_str(), platform::kFileAttributeNormal);
    platform::DeleteFile(copy.c_str());
  }
  DisableRemoveWithoutMark();
}

bool TabFav::CopyToPc(const Astring& name, const Astring& pcPath) {
  if (!IsPlainTargetFileName(name)) return false;
  const Astring source = TargetFavoritesFolder() + name;
  if (TargetIsDevice.load()) {
    if (!EnsureDeviceConnection(&connector_)) return false;
    return connector_.CopyFromDevice(Astring(source).WStr(), Astring(pcPath).WStr(), &ShowCopyProgress);
  }
  return CopyLocalFile(Astring(source).WStr(), Astring(pcPath).WStr(), &ShowCopyProgress, nullptr);
}

TabFav::ExportResult TabFav::ExportCategory(const Astring& name, Astring pcPath) {
  if (!IsPlainTargetFileName(name)) return ExportResult::kFailed;
  // The question comes before any copying, so a refusal leaves both the old file and the folder
  // untouched.
  if (FileExists(pcPath)) {
    const int answer = PageMessageBox(this, "MB_CAP_FAV_EXISTS", "MB_TEXT_FAV_EXISTS",
                                        platform::ui::kMbYesNo | platform::ui::kMbIconQuestion);
    if (answer != platform::ui::kIdYes) return ExportResult::kDeclined;
  }
  // The copy goes to a temporary file first: a failed export leaves the old
  // file whole.
  const Astring temporary = pcPath + ".lmvpart";
  if (!CopyToPc(name, temporary)) {
    // A copy that broke off may have left part of the file behind.
    RemoveFile(temporary);
    return ExportResult::kFailed;
  }
  // The temporary file lies in the destination's own folder, "bars.lmf.lmvpart" beside "bars.lmf",
  // so the move stays within one volume.
  if (!MoveFileReplace(pcPath, temporary)) {
    RemoveFile(temporary);
    return ExportResult::kFailed;
  }
  return ExportResult::kExported;
}

void TabFav::OnExport() {
  if (busy_) return;
  BusyScope busy(busy_);
  platform::ui::FileDialogRequest request;
  request.save = true;
  request.filter = platform::ui::LookUpText("DLG_FAV_FILETYPE") + " (*.lmf)";
  const std::optional<QString> chosen = platform::ui::CurrentPrompts().ChooseFile(this, request);
  if (!chosen) return;
  Astring pcPath = ToAstring(*chosen);
  // The default extension, for a name typed without one.
  if (LastComponent(pcPath).Find(".") < 0) pcPath.Append(".lmf");
  ShowProgress(true);
  SetControlText(kIdCount, "1/1");
  const int row = SelectionMark();
  const Astring name = row >= 0 ? ToAstring(List()->topLevelItem(row)->text(0)) : Astring();
  const ExportResult result = ExportCategory(name, pcPath);
  // A declined overwrite gets no message, since the user has just made that choice.
  if (result == ExportResult::kExported) {
    PageMessageBox(this, "", "DLG_FAV_EXPORT1_OK", platform::ui::kMbIconInformation);
  } else if (result == ExportResult::kFailed) {
    PageMessageBox(this, "MB_CAP_ERROR", "DLG_FAV_EXPORT1_FAILED", platform::ui::kMbIconError);
  }
  ShowProgress(false);
}

void TabFav::OnExportAll() {
  if (busy_) return;
  BusyScope busy(busy_);
  platform::ui::FolderDialogRequest request;
  const std::optional<QString> chosen = platform::ui::CurrentPrompts().ChooseFolder(this, request);
  if (!chosen) return;
  // The slash must be there because the file name is appended to the folder directly.
  const Astring folder = EnsureTrailingSlash(ToAstring(*chosen), false);
  QTreeWidget* list = List();
  int failures = 0;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    ShowProgress(true);
    SetControlText(kIdCount, QString("%1/%2").arg(i + 1).arg(list->topLevelItemCount()));
    const Astring name = ToAstring(list->topLevelItem(i)->text(0));
    Astring pcPath = folder + name;
    if (pcPath.Find(".lmf") < 0) pcPath.Append(".lmf");
    // Anything but kExported counts, a declined overwrite included: one "no" among three
    // categories ends in the failure message. The loop still goes on to the remaining rows.
    if (ExportCategory(name, pcPath) != ExportResult::kExported) ++failures;
    ShowProgress(false);
  }
  if (failures == 0) {
    PageMessageBox(this, "", "DLG_FAV_EXPORT2_OK", platform::ui::kMbIconInformation);
  } else {
    PageMessageBox(this, "MB_CAP_ERROR", "DLG_FAV_EXPORT2_FAILED", platform::ui::kMbIconError);
  }
}

int TabFav::CopyPercent(uint64_t done, uint64_t total) {
  if (total == 0) return 100;  // an empty file is copied whole at once
  // Dividing as doubles avoids the overflow that done * 100 could cause in 64 bits. The cast cuts
  // the fraction off: 999 of 1000 bytes is 99.9 and shows 99, so 100 appears only once done
  // reaches total. A done beyond total is capped at 100.
  const double percent = static_cast<double>(done) / static_cast<double>(total) * 100.0;
  return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

bool TabFav::ShowCopyProgress(const std::u16string& path, uint64_t /*block*/, uint64_t done, uint64_t total,
                              double /*extra*/, void* /*context*/) {
  const int percent = CopyPercent(done, total);
  if (g_progressPage != nullptr) {
    g_progressPage->SetControlText(
        kIdProgressText, QString("%1 (%2%)").arg(QString::fromStdU16String(path)).arg(percent));
  }
  PumpMessages();
  // The pointer is tested again because a message handled by the pump may have destroyed the page,
  // whose destructor sets it to null.
  if (g_progressPage != nullptr) {
    if (auto* bar = g_progressPage->ControlAs<QProgressBar>(kIdProgress)) bar->setValue(percent);
  }
  // True lets the copy go on.
  return true;
}
