#include "tools/lumavika_wizard/targets/WizardPackageFileTask.h"

#include "platform/system/Tick.h"
#include "updaterlib/TransactionHost.h"

WizardPackageFileTask::WizardPackageFileTask(updaterlib::PackageTask* packageTask,
                                             const updaterlib::PackageFile& file)
    : updaterlib::PackageFileTask(packageTask, file) {}

bool WizardPackageFileTask::OnCopyProgress(const std::u16string& /*path*/, uint64_t block, uint64_t /*done*/,
                                           uint64_t /*total*/, double /*extra*/, void* context) {
  static_cast<WizardPackageFileTask*>(context)->CountCopied(block);
  return true;
}

void WizardPackageFileTask::CountCopied(uint64_t block) {
  copied_.fetch_add(block, std::memory_order_relaxed);
  const uint32_t now = platform::GetTickCount();
  if (static_cast<uint32_t>(now - lastReportTick_) > kReportIntervalMs) {
    Host()->ReportProgress(Transaction());
    lastReportTick_ = now;
  }
}

Astring WizardPackageFileTask::PreparedFile(const Astring& tempFolder) const {
  const std::string& dir = File().target_dir;
  Astring path = tempFolder;
  path.Append(dir.c_str());
  if (!dir.empty()) {
    path.Append("/");
  }
  path.Append(File().file_path.c_str());
  return path;
}

Astring WizardPackageFileTask::InstalledFileForInstall(const Astring& targetFolder) const {
  const std::string& dir = File().target_dir;
  Astring path = targetFolder;
  path.Append(dir.c_str());
  if (!dir.empty()) {
    path.Append("\\");
  }
  path.Append(File().file_path.c_str());
  return path;
}

Astring WizardPackageFileTask::InstalledFileForUninstall(const Astring& targetFolder) const {
  Astring path = targetFolder;
  path.Append(File().target_dir.c_str());
  path.Append("/");
  path.Append(File().file_path.c_str());
  return path;
}
