// The transaction factory of a handheld reached through the Remote API: its
// file tasks copy onto the handheld, and the database travels between the
// handheld's product folder and the working folder over the factory's
// connection.
#pragma once

#include <memory>

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"
#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"

class RapiPackageTransactionFactory : public WizardPackageTransactionFactory {
public:
  // tempFolder: the working folder, ending in a separator. The target's
  // product path is taken now; the connection is made by PrepareTarget.
  explicit RapiPackageTransactionFactory(const Astring& tempFolder);

  // A device file task sharing the factory's connection; null when none can be made.
  std::unique_ptr<updaterlib::PackageFileTask> _CreatePackageFileTask(updaterlib::PackageTask* packageTask,
                                                                      const updaterlib::PackageFile& file) override;

  // A new connection (the old one stays with the tasks that share it),
  // connected interactively. True when connected and the Remote API is there.
  bool PrepareTarget() override;

  const std::shared_ptr<RapiConnector>& Connector() const { return connector_; }

protected:
  std::unique_ptr<TargetFiles> MakeTargetFiles() const override;
  Astring TargetFolder() const override { return targetFolder_; }
  bool StopsWithoutPackageDat() const override { return false; }

private:
  const Astring targetFolder_;
  std::shared_ptr<RapiConnector> connector_;
};
