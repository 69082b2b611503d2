// The process-wide choice of the storage to install onto. TargetIsDevice
// (device/TargetSelection.h) says which kind is in use; only the record of
// that kind is meaningful. UI thread only; the selection does not change
// while a transaction runs.
#pragma once

#include <vector>

#include "tools/lumavika_wizard/agentclient/Storage.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"

// The chosen storage of the handheld, and the chosen card drive of the PC.
extern MountPoint SelectedMountPoint;
extern LogicalDrive SelectedLogicalDrive;

// Make the handheld storage (or the card drive) the target: sets
// TargetIsDevice, the selected record and the selected storage's root that
// the product folder and target paths are built from. The target choice
// uses these rather than writing the records itself.
void SelectMountPoint(const MountPoint& mountPoint);
void SelectLogicalDrive(const LogicalDrive& drive);

// The PC's card drives (removable drives and the folders of LMV_CARD_ROOTS)
// whose space can be read, with their free and total bytes.
std::vector<LogicalDrive> ListCardDrives();

// Reads the free and total bytes of the selected storage of the current kind
// again: on the handheld through the agent (connecting and deploying it
// first), on the PC from its card drives. When the storage cannot be reached
// or is no longer there, nothing changes.
void RefreshSelectedStorage();
