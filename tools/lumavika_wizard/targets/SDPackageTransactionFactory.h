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

  // A card without a database leaves no working copy; false then and when
  // the database cannot be read whole.
  bool CopyDBtoTmp() override;
  // "package.dat" and the database, each replaced in one step; false at the
  // first failure, and without writing unless CopyDBtoTmp read the target's
  // database or found it missing.
  bool CopyDBtoTarget() override;

private:
  const Astring tempFolder_;
};
