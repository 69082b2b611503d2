// The files of an installation target, as the installation and the copies of
// the package database use them: a handheld reached through the Remote API
// (HandheldFiles) or a memory card that the PC sees as a folder (CardFiles).
// Both targets are driven by one algorithm over this interface; it holds no
// policy of its own.
//
// Target paths are written with '/' (the handheld's side turns them into
// '\'); PC paths are the PC's. An object is used by one thread at a time (a
// job thread while it installs, the thread that copies the database).
#pragma once

#include <cstdint>
#include <string>

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/device/CopyProgress.h"

class TargetFiles {
public:
  enum class Presence {
    kPresent,
    kMissing,
    kUnknown,  // the target could not be asked (no connection)
  };
  struct Info {
    Presence presence = Presence::kUnknown;
    uint64_t size = 0;
  };

  virtual ~TargetFiles() = default;

  // What is at the path, with its size when it is a file.
  virtual Info Inspect(const Astring& path) = 0;
  // Copies a PC file to the path, making its folders first. The copy ends
  // as the target keeps installed files (read-only on the handheld); a
  // partial copy may stay after a failure. progress may be null.
  virtual bool CopyIn(const Astring& pcSource, const Astring& path, CopyProgressCallback progress,
                      void* context) = 0;
  // Copies a target file to a PC path; false unless it was read to its end.
  virtual bool CopyOut(const Astring& path, const Astring& pcTarget) = 0;
  // Renames a file; never replaces an existing one.
  virtual bool Rename(const Astring& from, const Astring& to) = 0;
  // Deletes a file, read-only or not; true when it is gone, also when it was
  // never there.
  virtual bool Delete(const Astring& path) = 0;
  // The error code of the last call that failed.
  virtual uint32_t LastError() const = 0;
};

// The place of a package file on the target: the product folder (ending in
// a separator), its folder below it when there is one, and its path.
Astring InstalledTargetPath(const Astring& targetFolder, const std::string& targetDir, const std::string& filePath);
