// The wizard's file task, which installs a package file onto the chosen
// target and removes it again. One algorithm serves the handheld and the
// card; it reaches the target only through TargetFiles. It also keeps the
// bytes copied so far and reports progress, at most once per 151 ms however
// small the copy's blocks are.
//
// Installing copies the verified download ("name~" in the working folder)
// to the target and only then renames it to its final name: a copy that
// fails leaves the download for the next run. Removing a file that is
// already gone counts as removed. What a copy put on the target is deleted
// again when a cancel takes the install back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ostrellib/core/Astring.h"
#include "ostrellib/debug/Log.h"
#include "tools/lumavika_wizard/targets/TargetFiles.h"
#include "updaterlib/PackageFileTask.h"

class WizardPackageFileTask : public updaterlib::PackageFileTask {
public:
  // The shortest time between two progress reports is more than this.
  static constexpr uint32_t kReportIntervalMs = 150;

  // tempFolder: the working folder, ending in a separator; targetFolder: the
  // product path on the target; files: the target's files, for this task's
  // jobs alone (and the removal of a copy, which runs when none is out);
  // log: the module the target's messages go to.
  WizardPackageFileTask(updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file,
                        const Astring& tempFolder, const Astring& targetFolder, std::unique_ptr<TargetFiles> files,
                        ostrellib::debug::LogModule& log);
  // Waits for a job that may still be installing or removing.
  ~WizardPackageFileTask() override;

  // Bytes copied to the target by this task (a file installed already for
  // another package counts whole); never reduced, also not when a copy
  // fails part-way.
  uint64_t GetInstalledSize() override;
  uint64_t GetUninstalledSize() override { return 0; }
  updaterlib::TaskError InstallImpl() override;
  updaterlib::TaskError UninstallImpl() override;
  // Whether InstallImpl began to copy the file to the target.
  bool CopiedToTarget() const override { return copyStarted_.load(std::memory_order_acquire); }
  // Deletes the file at its place on the target (after a cancel took the
  // install back; no job of the task runs then).
  bool RemoveTargetCopy() override;

  // The copy callback (context: the task): counts the block and asks for
  // the transaction's progress when the last request is old enough. Never
  // cancels.
  static bool OnCopyProgress(const std::u16string& path, uint64_t block, uint64_t done, uint64_t total, double extra,
                             void* context);

  const Astring& TargetFolder() const { return targetFolder_; }

protected:
  // The working folder's copy of the file: tempFolder + target_dir + "/" +
  // file_path (no "/" after an empty target_dir).
  Astring PreparedFile() const;
  // The file's place on the target.
  Astring InstalledFile() const;

private:
  void CountCopied(uint64_t block);

  const Astring tempFolder_;
  const Astring targetFolder_;
  const std::unique_ptr<TargetFiles> files_;
  ostrellib::debug::LogModule& log_;
  uint32_t lastReportTick_ = 0;
  std::atomic<uint64_t> copied_{0};
  std::atomic<bool> copyStarted_{false};
};
