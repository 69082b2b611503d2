// The storages the wizard can install onto: a storage of the handheld (its
// object store or a card in it) or a memory card in the PC's card reader.
// Records are copied by value.
#pragma once

#include <cstdint>

#include "ostrellib/core/Astring.h"

class BaseStorage {
public:
  enum Kind : int32_t {
    kPlainStorage = 0,
    kLogicalDriveKind = 1,
    kMountPointKind = 2,
  };

  explicit BaseStorage(int32_t storageKind = kPlainStorage) : kind(storageKind) {}
  virtual ~BaseStorage() = default;
  BaseStorage(const BaseStorage&) = default;
  BaseStorage& operator=(const BaseStorage&) = default;

  // Plain storages: equal kinds. The kinds below also compare their names.
  virtual bool IsEqual(const BaseStorage& other) const;

  int32_t kind;
  uint64_t total = 0;  // bytes
  uint64_t free = 0;   // bytes free for the current user
};

// A storage of the handheld, named by its path as the agent reports it
// ("\" for the object store, "\Storage Card\" for a card).
class MountPoint : public BaseStorage {
public:
  MountPoint() : BaseStorage(kMountPointKind) {}

  // Equal kinds and equal names; the byte counts are not compared.
  bool IsEqual(const BaseStorage& other) const override;

  Astring name;
};

// A card drive of the PC. Its "letter" is the drive's mount path (without a
// trailing '/'), its root that path with the trailing '/'.
class LogicalDrive : public BaseStorage {
public:
  LogicalDrive() : BaseStorage(kLogicalDriveKind) {}

  // Equal kinds, letters and roots.
  bool IsEqual(const BaseStorage& other) const override;

  Astring letter;
  Astring root;
};
