/*
 * Shows a package grid with a size line and two buttons: one resets the page for an update check,
 * the other compares the grid's byte totals with the chosen storage and then moves on to the
 * install page through the host. OnInitDialog has to run before either handler, as it creates the
 * grid they use. The host may be null, in which case the calls to it are skipped.
 */
#include "tools/lumavika_wizard/pages/TabUpdate.h"

#include <QLabel>

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"
#include "tools/lumavika_wizard/device/WindowServices.h"
#include "tools/lumavika_wizard/pages/InstallGrid.h"
#include "tools/lumavika_wizard/pages/PagePrompts.h"

using platform::ui::ControlKind;
using platform::ui::kNoControlId;

namespace {

platform::ui::DialogTemplate UpdatePageTemplate() {
  platform::ui::DialogTemplate t;
  t.id = TabUpdate::kTemplateId;
  t.width = 302;
  t.height = 199;
  t.fontPointSize = 8;
  t.controls = {
      {TabUpdate::kIdFrame, ControlKind::Frame, 0, 0, 302, 145},
      {TabUpdate::kIdSize, ControlKind::Static, 3, 150, 297, 12, true, true, "TAB_UPD_SIZE"},
      {TabUpdate::kIdStatus, ControlKind::Static, 4, 164, 295, 12},
      {TabUpdate::kIdCheck, ControlKind::PushButton, 13, 181, 120, 14},
      {TabUpdate::kIdUpdate, ControlKind::PushButton, 171, 181, 120, 14, true, false},
  };
  return t;
}

} // namespace

TabUpdate::TabUpdate(UpdatePageHost* host, QWidget* parent) : DialogBase(UpdatePageTemplate(), parent), host_(host) {}

bool TabUpdate::OnInitDialog() {
  // The frame only marks the grid's place: the grid copies its geometry, then the frame is hidden.
  QWidget* frame = Control(kIdFrame);
  grid_ = new InstallGrid(this);  // owned by the page as its child window
  grid_->setObjectName(platform::ui::ControlObjectName(kIdGrid));
  grid_->setGeometry(frame->geometry());
  grid_->setFocusPolicy(Qt::StrongFocus);
  frame->hide();
  grid_->show();
  grid_->InitColumns();
  grid_->AttachSummary(QString(), nullptr, platform::ui::LookUpText("TAB_UPD_SIZE"), ControlAs<QLabel>(kIdSize),
                       nullptr);
  SetControlText(kIdSize, platform::ui::LookUpText("TAB_UPD_SIZE"));
  SetControlText(kIdCheck, platform::ui::LookUpText("TAB_UPD_1"));
  SetControlText(kIdUpdate, platform::ui::LookUpText("TAB_UPD_2"));
  return true;
}

void TabUpdate::OnCommand(int id) {
  if (id == kIdCheck) OnCheckUpdates();
  if (id == kIdUpdate) OnUpdate();
}

void TabUpdate::OnCheckUpdates() {
  grid_->Clear();
  EnableControl(kIdUpdate, true);
  platform::ui::BusyCursor busy;
  PumpMessages();
  // From now on the device connection leaves the cursor to this page.
  KeepBusyCursor = true;
  SetControlText(kIdStatus, platform::ui::LookUpText("TAB_UPD_LOOKUP"));
  EnableControl(kIdUpdate, true);
  if (QWidget* button = Control(kIdUpdate)) {
    button->show();
    // In Qt repaint() draws at once, while the update() below only schedules a paint for the event
    // loop.
    button->repaint();
  }
  update();
}

void TabUpdate::OnUpdate() {
  // Signed values let the net need go below zero: installing 10 bytes and releasing 30 gives -20,
  // where unsigned arithmetic would wrap to a huge number.
  const int64_t install = static_cast<int64_t>(grid_->SelectedBytes());
  const int64_t net = install - static_cast<int64_t>(grid_->ReleasedBytes());
  // The cast gives both branches the same base type, so the reference binds to the selected
  // storage itself and not to a copy.
  const BaseStorage& storage =
      TargetIsDevice.load() ? static_cast<const BaseStorage&>(SelectedMountPoint) : SelectedLogicalDrive;
  // Space to be released does not count towards the free space: installing 50 and releasing 40
  // with 30 free is refused, although the net need is 10. An exact fit passes.
  if (static_cast<int64_t>(storage.free) < install || static_cast<int64_t>(storage.total) < net) {
    PageMessageBox(this, "MB_CAP_ERROR", "MB_TEXT_NOSPACE", platform::ui::kMbIconError);
    return;
  }
  if (host_ != nullptr) host_->ReshowMainWindow();
  show();
  RefreshSelectedStorage();
  repaint();
  // This clears the grid, so the byte totals have to be read before it.
  OnCheckUpdates();
  if (host_ != nullptr) {
    // The install page is shown last, after its refresh and its switch to install mode.
    host_->RefreshInstallPage();
    host_->SetInstallPageInstallMode();
    host_->ShowInstallPage();
  }
}
