/*
 * Lists the storages of the chosen kind, preselects one and stores the user's choice as the
 * target. RefreshStorageList fills the combo box together with one of two vectors, and each row
 * carries the index of its storage in that vector, because the rows are sorted and the vectors are
 * not. OnNext follows that index back to the storage, checks its size and selects it. For a
 * handheld, filling the list means connecting, deploying the agent and querying it, all of which
 * happens behind a splash.
 */
#include "tools/lumavika_wizard/dialogs/DlgInstStep2.h"

#include <memory>

#include <QComboBox>

#include "platform/rapi/RapiTypes.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/agentclient/AgentClient.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/dialogs/ConnDevSplashDlg.h"
#include "tools/lumavika_wizard/dialogs/DialogCommon.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep1.h"

using platform::ui::ControlKind;

namespace {

platform::ui::DialogTemplate Step2Template() {
  constexpr int kWidth = 300;
  platform::ui::DialogTemplate t;
  t.id = DlgInstStep2::kTemplateId;
  t.width = kWidth;
  t.height = 180;
  int top = 0;
  t.controls = BannerRows(kWidth, &top);
  t.controls.insert(t.controls.end(), {
      {DlgInstStep2::kIdHeading, ControlKind::Static, 10, top + 8, 280, 18, true, true, "DLG_IS2_1", nullptr},
      {DlgInstStep2::kIdStorageList, ControlKind::ComboBox, 10, top + 32, 200, 13, true, true, nullptr, nullptr},
      {DlgInstStep2::kIdRefresh, ControlKind::PushButton, 216, top + 31, 74, 14, true, true, "DLG_IS2_REFRESH", nullptr},
      {DlgInstStep2::kIdSizeLabel, ControlKind::Static, 10, top + 56, 280, 20, true, true, "DLG_IS2_REQSPACE", nullptr},
      {platform::ui::kNoControlId, ControlKind::EtchedHorz, 0, 150, kWidth, 1, true, true, nullptr, nullptr},
      {DlgInstStep2::kIdBack, ControlKind::PushButton, 172, 158, 58, 14, true, true, "BTN_BACK", nullptr},
      {DlgInstStep2::kIdNext, ControlKind::PushButton, 235, 158, 58, 14, true, true, "BTN_NEXT", nullptr},
  });
  return t;
}

QString TextOfAstring(const Astring& text) { return QString::fromUtf8(text.c_str()); }

} // namespace

DlgInstStep2::DlgInstStep2(bool targetIsDevice, uint64_t requiredBytes)
    : DialogBase(Step2Template()), targetIsDevice_(targetIsDevice), requiredBytes_(requiredBytes) {}

QString DlgInstStep2::DeviceItemText(const MountPoint& storage) {
  return QStringLiteral(" %1 (%2)").arg(TextOfAstring(storage.name), WizardMegabytesText(storage.free));
}

QString DlgInstStep2::CardItemText(const LogicalDrive& drive) {
  return QStringLiteral("%1 (%2)").arg(TextOfAstring(drive.root), WizardMegabytesText(drive.free));
}

bool DlgInstStep2::OnInitDialog() {
  setWindowTitle(QString::fromLatin1(kWizardTitle));
  ApplyTemplateTexts();
  // For a handheld this already connects, and it may call EndDialog with kResultBack before the
  // step has been used.
  RefreshStorageList();
  return true;
}

void DlgInstStep2::OnFirstActivation() {
  // Zero means that no size is required, so the label shows a general text instead of an amount.
  if (requiredBytes_ != 0) {
    SetControlText(kIdSizeLabel,
                   platform::ui::LookUpText("DLG_IS2_REQSPACE") + " " + WizardMegabytesText(requiredBytes_));
  } else {
    SetControlText(kIdSizeLabel, platform::ui::LookUpText("DLG_IS2_ENOUGHSPACE"));
  }
}

void DlgInstStep2::OnCommand(int id) {
  switch (id) {
    case kIdRefresh:
      RefreshStorageList();
      break;
    case kIdNext:
      OnNext();
      break;
    case kIdBack:
      EndDialog(platform::ui::kResultBack);
      break;
    default:
      break;
  }
}

void DlgInstStep2::OnClose() {
  if (ConfirmStepClose(this)) EndDialog(platform::ui::kResultCancelled);
}

// Equal texts compare as <= 0, so a new item goes behind its equals. The index is stored as item
// data: "Beta" added with index 0 and then "alpha" with index 1 end up in rows 1 and 0.
int DlgInstStep2::AddItem(const QString& text, int index) {
  auto* list = ControlAs<QComboBox>(kIdStorageList);
  int row = 0;
  while (row < list->count() && QString::compare(list->itemText(row), text, Qt::CaseInsensitive) <= 0) ++row;
  list->insertItem(row, text, index);
  return row;
}

int DlgInstStep2::RowOfIndex(int index) const {
  const auto* list = ControlAs<QComboBox>(kIdStorageList);
  return list->findData(index);
}

void DlgInstStep2::RefreshStorageList() {
  auto* list = ControlAs<QComboBox>(kIdStorageList);
  // List and vectors are emptied together, since the item data are indices into the vectors and
  // would point at the wrong storage otherwise.
  list->clear();
  deviceStorages_.clear();
  cardStorages_.clear();
  if (targetIsDevice_) {
    ListDeviceStorages();
  } else {
    ListCardStorages();
  }
}

void DlgInstStep2::ListDeviceStorages() {
  // The list can be filled while the step is not on the screen; backToStep then leaves it hidden
  // instead of showing it too early.
  const bool wasVisible = isVisible();
  hide();
  auto splash = std::make_unique<BusySplash>("SPLASH_CONNDEV_1");

  auto backToStep = [&] {
    // The splash goes first, which also ends the wait cursor, and only then does the step
    // reappear.
    splash.reset();
    if (wasVisible) {
      show();
      raise();
    }
  };

  AgentContext context;
  // On failure the list and both vectors stay empty, and the step ends as if Back had been
  // pressed.
  if (!EnsureDeviceConnection(&context.connector)) {
    backToStep();
    EndDialog(platform::ui::kResultBack);
    return;
  }
  if (!context.connector.connected) context.connector.Connect();
  context.agentDeployed = DeployAgent(context.connector);
  std::vector<MountPoint> reported;
  QueryMountPoints(&context, reported);

  // With no size required the storage with the most free space is chosen
  // (the later one on a tie); else the first with enough free space.
  const bool trackMaximum = requiredBytes_ == 0;
  // With nothing required and 100, 300 and 300 bytes free, the threshold rises from 0 to 100 to
  // 300 and the third storage is chosen. With 200 required and 100, 250 and 900 free, the second
  // is chosen and kept.
  uint64_t threshold = requiredBytes_;
  int chosen = -1;
  for (const MountPoint& storage : reported) {
    const int index = static_cast<int>(deviceStorages_.size());
    deviceStorages_.push_back(storage);
    AddItem(DeviceItemText(storage), index);
    if (storage.free >= threshold && (chosen < 0 || trackMaximum)) {
      chosen = index;
      if (trackMaximum) threshold = storage.free;
    }
  }
  auto* list = ControlAs<QComboBox>(kIdStorageList);
  // The row is looked up only now, because each sorted insertion can move the rows added before
  // it.
  if (chosen >= 0) list->setCurrentIndex(RowOfIndex(chosen));
  // When no storage has enough space the first row is selected all the same; OnNext refuses it
  // later.
  if (list->currentIndex() < 0 && list->count() > 0) list->setCurrentIndex(0);
  backToStep();
}

void DlgInstStep2::ListCardStorages() {
  auto* list = ControlAs<QComboBox>(kIdStorageList);
  // Every drive counts (the threshold starts at nothing); with no size
  // required the drive with the most free space ends selected (the later
  // one on a tie), else the last drive.
  const bool trackMaximum = requiredBytes_ == 0;
  uint64_t threshold = 0;
  for (const LogicalDrive& drive : ListCardDrives()) {
    const int index = static_cast<int>(cardStorages_.size());
    cardStorages_.push_back(drive);
    const int row = AddItem(CardItemText(drive), index);
    // With nothing required and 500, 200 and 500 bytes free, the first drive is selected, the
    // second falls below the threshold and the third takes over. Setting the row at once works
    // here because the combo box keeps its current item when later insertions move it.
    if (drive.free >= threshold) {
      list->setCurrentIndex(row);
      if (trackMaximum) threshold = drive.free;
    }
    if (list->currentIndex() < 0 && list->count() > 0) list->setCurrentIndex(0);
  }
}

void DlgInstStep2::OnNext() {
  const unsigned error = platform::ui::kMbOk | platform::ui::kMbIconError;
  // An empty list stops here, which is what makes index 0 valid as the fallback below.
  if (targetIsDevice_ ? deviceStorages_.empty() : cardStorages_.empty()) {
    DialogMessageBox(this, "MB_CAP_ERROR", targetIsDevice_ ? "MB_TEXT_NOSPACE" : "MB_TEXT_NOSTORAGE", error);
    return;
  }
  const auto* list = ControlAs<QComboBox>(kIdStorageList);
  const int index = list->currentIndex() >= 0 ? list->currentData().toInt() : 0;
  // The casts give both branches the same type, so the reference binds to the element in its
  // vector and not to a copy.
  const BaseStorage& chosen = targetIsDevice_ ? static_cast<const BaseStorage&>(deviceStorages_.at(index))
                                              : static_cast<const BaseStorage&>(cardStorages_.at(index));
  // A storage of exactly the required size passes, and with nothing required every storage does.
  if (chosen.free < requiredBytes_ || chosen.total < requiredBytes_) {
    DialogMessageBox(this, "MB_CAP_ERROR", "MB_TEXT_NOSPACE", error);
    return;
  }
  if (targetIsDevice_) {
    const MountPoint& storage = deviceStorages_.at(index);
    SelectMountPoint(storage);
    // The navigation program must be able to rewrite its variables file.
    Astring path = EnsureTrailingSlash(storage.name, false);
    path.Append(EnsureTrailingSlash(GetProductFolder(), false));
    path.Append("lmvvars.bin");
    // The return value is not used: the storage is already selected, and the step ends as done
    // whatever the call reports.
    rapicall::CeSetFileAttributes(TextOfAstring(path).toStdU16String(), RAPI_FILE_ATTRIBUTE_NORMAL);
  } else {
    SelectLogicalDrive(cardStorages_.at(index));
  }
  EndDialog(platform::ui::kResultDone);
}
