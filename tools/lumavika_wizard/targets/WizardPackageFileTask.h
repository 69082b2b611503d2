// The common base of the wizard's file tasks, which install package files
// onto the chosen target: the bytes copied so far and the progress report,
// throttled to at most one per 151 ms however small the copy's blocks are.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ostrellib/core/Astring.h"
#include "updaterlib/PackageFileTask.h"

class WizardPackageFileTask : public updaterlib::PackageFileTask {
public:
  // The shortest time between two progress reports is more than this.
  static constexpr uint32_t kReportIntervalMs = 150;

  WizardPackageFileTask(updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file);

  // Bytes copied to the target by this task; never reduced, also not when a
  // copy fails part-way.
  uint64_t GetInstalledSize() override { return copied_.load(std::memory_order_relaxed); }
  uint64_t GetUninstalledSize() override { return 0; }

  // The copy callback (context: the task): counts the block and reports the
  // transaction's progress when the last report is old enough. Never cancels.
  static bool OnCopyProgress(const std::u16string& path, uint64_t block, uint64_t done, uint64_t total, double extra,
                             void* context);

protected:
  // The working folder's copy of the file: tempFolder + target_dir + "/" +
  // file_path (no "/" after an empty target_dir).
  Astring PreparedFile(const Astring& tempFolder) const;
  // targetFolder + target_dir + separator + file_path (no separator after an
  // empty target_dir).
  Astring InstalledFileForInstall(const Astring& targetFolder) const;
  // targetFolder + target_dir + "/" + file_path.
  Astring InstalledFileForUninstall(const Astring& targetFolder) const;

private:
  void CountCopied(uint64_t block);

  uint32_t lastReportTick_ = 0;
  std::atomic<uint64_t> copied_{0};
};
