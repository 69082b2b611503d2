// A package file installed onto a memory card that the PC sees as a drive:
// the verified download is copied below the product folder on the card.
#pragma once

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/targets/WizardPackageFileTask.h"

class SDPackageFileTask : public WizardPackageFileTask {
public:
  // tempFolder: the wizard's working folder, ending in a separator. The
  // card's product path is taken now, from the selected card drive.
  SDPackageFileTask(updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file,
                    const Astring& tempFolder);
};
