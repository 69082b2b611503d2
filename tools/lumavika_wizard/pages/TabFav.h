// The favourites page: lists the favourite categories of the chosen target
// (the handheld or a memory card in the PC's card reader) with the number of
// favourites in each, which it counts on copies made on the PC; exports one
// category or all of them, removes a category from the target and opens the
// new-category dialog.
//
// Everything runs on the UI thread. The copy progress pumps the thread's
// messages, so the page's buttons react while a file is copied: while one
// operation runs, the page refuses to start another (a second refresh would
// delete the copies under the running one).
#pragma once

#include <cstdint>
#include <string>

#include "ostrellib/core/Astring.h"
#include "platform/ui/DialogBase.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"

class QTreeWidget;
class QTreeWidgetItem;

class TabFav : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 157;
  static constexpr int kIdList = 1141;
  static constexpr int kIdRefresh = 1139;
  static constexpr int kIdAdd = 1137;
  static constexpr int kIdRemove = 1138;
  static constexpr int kIdExport = 23;
  static constexpr int kIdExportAll = 1001;
  static constexpr int kIdProgress = 1125;
  static constexpr int kIdCount = 1142;
  static constexpr int kIdProgressText = 1143;

  explicit TabFav(QWidget* parent = nullptr);
  ~TabFav() override;

  // Lists, copies and counts the target's categories; append keeps the rows
  // and the copies there are and adds names not listed yet.
  void RefreshList(bool append);
  void OnLoad();
  void OnAdd();
  void OnRemove();
  void OnExport();
  void OnExportAll();
  // A click in the list: the remove and export buttons follow the selection.
  int OnListClick();
  // Copies one category file of the target to pcPath.
  bool CopyToPc(const Astring& name, const Astring& pcPath);

  // The progress callback of the copies; it reaches the page's progress
  // controls through the process-wide page, never cancels.
  static bool ShowCopyProgress(const std::u16string& path, uint64_t block, uint64_t done, uint64_t total,
                               double extra, void* context);
  // The percentage shown for done of total bytes (100 for an empty file).
  static int CopyPercent(uint64_t done, uint64_t total);

  QTreeWidget* List() const;
  // The row the user selected last, or -1.
  int SelectionMark() const;
  bool IsBusy() const { return busy_; }

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  // Runs the new-category dialog and returns its result.
  virtual int RunNewCategoryDialog();

private:
  enum class ExportResult { kExported, kFailed, kDeclined };

  // Copies the category into a temporary file beside pcPath and renames it
  // into place; an existing file is replaced only after the user agreed.
  ExportResult ExportCategory(const Astring& name, Astring pcPath);
  bool DeleteOnTarget(const Astring& name);
  void ShowProgress(bool visible);
  void DisableRemoveWithoutMark();
  void ClearRows();

  RapiConnector connector_;
  QTreeWidgetItem* mark_ = nullptr;
  bool busy_ = false;
};
