/*
 * Compares storages by kind and by what names them, never by byte counts, so a record with
 * refreshed free space still equals its earlier copy.
 */
#include "tools/lumavika_wizard/agentclient/Storage.h"

bool BaseStorage::IsEqual(const BaseStorage& other) const { return kind == other.kind; }

bool MountPoint::IsEqual(const BaseStorage& other) const {
  const auto* point = dynamic_cast<const MountPoint*>(&other);
  return point != nullptr && kind == other.kind && name == point->name;
}

bool LogicalDrive::IsEqual(const BaseStorage& other) const {
  const auto* drive = dynamic_cast<const LogicalDrive*>(&other);
  return drive != nullptr && kind == other.kind && letter == drive->letter && root == drive->root;
}
