/*
 * Binds the general package file task to the handheld: it supplies a HandheldFiles and this task's
 * log module, and the base class does the work. Each task owns its HandheldFiles, but the
 * connection inside is shared.
 */
#include "tools/lumavika_wizard/targets/RapiPackageFileTask.h"

#include <utility>

#include "tools/lumavika_wizard/targets/HandheldFiles.h"
#include "tools/lumavika_wizard/targets/TargetsLog.h"

RapiPackageFileTask::RapiPackageFileTask(updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file,
                                         const Astring& tempFolder, const Astring& targetFolder,
                                         std::shared_ptr<RapiConnector> connector)
    : WizardPackageFileTask(packageTask, file, tempFolder, targetFolder,
                            std::make_unique<HandheldFiles>(std::move(connector)), g_logRapiPackageFileTask) {}
