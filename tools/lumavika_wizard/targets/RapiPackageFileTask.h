// A package file installed onto the handheld through the Remote API: the
// verified download is copied below the product folder on the handheld (and
// left read-only there); removing it clears the attribute and deletes it.
#pragma once

#include <memory>

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"
#include "tools/lumavika_wizard/targets/WizardPackageFileTask.h"

class RapiPackageFileTask : public WizardPackageFileTask {
public:
  // tempFolder: the wizard's working folder, ending in a separator;
  // targetFolder: the handheld's product path (storage and product folder);
  // connector: the factory's connection, shared with its other tasks.
  RapiPackageFileTask(updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file,
                      const Astring& tempFolder, const Astring& targetFolder,
                      std::shared_ptr<RapiConnector> connector);
};
