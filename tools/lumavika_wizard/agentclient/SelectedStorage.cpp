/*
 * Holds the selected storage of each kind and keeps its byte counts current. Selecting stores the
 * record, sets TargetIsDevice and then the storage root; a refresh follows TargetIsDevice to the
 * handheld or the PC. Either way the fresh list is searched for the selected name or letter, and
 * the record is written only on a match.
 */
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"

#include "platform/system/RemovableDrives.h"
#include "tools/lumavika_wizard/agentclient/AgentClient.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"

MountPoint SelectedMountPoint;
LogicalDrive SelectedLogicalDrive;

namespace {

void RefreshSelectedMountPoint() {
  AgentContext context;
  if (!EnsureDeviceConnection(&context.connector)) {
    return;
  }
  if (!context.connector.connected) {
    context.connector.Connect();
  }
  // A failed Connect needs no check of its own: DeployAgent then returns false, the query ends
  // with kAgentNotDeployed, the list stays empty and the loop finds no match.
  context.agentDeployed = DeployAgent(context.connector);
  std::vector<MountPoint> mountPoints;
  QueryMountPoints(&context, mountPoints);
  for (const MountPoint& point : mountPoints) {
    if (point.name == SelectedMountPoint.name) {
      SelectedMountPoint = point;
      return;
    }
  }
}

void RefreshSelectedLogicalDrive() {
  if (SelectedLogicalDrive.letter.IsEmpty()) {
    return;
  }
  for (const LogicalDrive& drive : ListCardDrives()) {
    if (drive.letter == SelectedLogicalDrive.letter) {
      // Only the byte counts are taken over; letter and root stay as selected, so the storage root
      // set from them still fits.
      SelectedLogicalDrive.total = drive.total;
      SelectedLogicalDrive.free = drive.free;
      return;
    }
  }
}

} // namespace

void SelectMountPoint(const MountPoint& mountPoint) {
  SelectedMountPoint = mountPoint;
  TargetIsDevice = true;
  SetSelectedStorageRoot(SelectedMountPoint.name);
}

void SelectLogicalDrive(const LogicalDrive& drive) {
  SelectedLogicalDrive = drive;
  TargetIsDevice = false;
  SetSelectedStorageRoot(SelectedLogicalDrive.root);
}

std::vector<LogicalDrive> ListCardDrives() {
  std::vector<LogicalDrive> drives;
  for (const platform::RemovableDrive& removable : platform::ListRemovableDrives()) {
    LogicalDrive drive;
    drive.letter = Astring(removable.letter.c_str());
    drive.root = Astring(removable.root.c_str());
    drive.free = removable.freeBytes;
    drive.total = removable.totalBytes;
    drives.push_back(drive);
  }
  return drives;
}

void RefreshSelectedStorage() {
  if (TargetIsDevice) {
    RefreshSelectedMountPoint();
  } else {
    RefreshSelectedLogicalDrive();
  }
}
