// The transaction factory of a memory card that the PC sees as a drive: its
// file tasks copy onto the card, and the database travels between the card's
// product folder and the working folder as plain PC copies.
#pragma once

#include <memory>

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"

class SDPackageTransactionFactory : public WizardPackageTransactionFactory {
public:
  // tempFolder: the working folder, ending in a separator.
  explicit SDPackageTransactionFactory(const Astring& tempFolder);

  std::unique_ptr<updaterlib::PackageFileTask> _CreatePackageFileTask(updaterlib::PackageTask* packageTask,
                                                                      const updaterlib::PackageFile& file) override;

protected:
  std::unique_ptr<TargetFiles> MakeTargetFiles() const override;
  // Taken whenever it is needed, from the selected card drive.
  Astring TargetFolder() const override;
  bool StopsWithoutPackageDat() const override { return true; }
};
