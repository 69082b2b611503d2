/*
 * Binds the general package file task to a memory card by supplying CardFiles, the card's product
 * path and a log module. The path is fixed for the task's lifetime once it is constructed.
 */
#include "tools/lumavika_wizard/targets/SDPackageFileTask.h"

#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/targets/CardFiles.h"
#include "tools/lumavika_wizard/targets/TargetsLog.h"

SDPackageFileTask::SDPackageFileTask(updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file,
                                     const Astring& tempFolder)
    : WizardPackageFileTask(packageTask, file, tempFolder, GetTargetProductPath(), std::make_unique<CardFiles>(),
                            g_logSDPackageFileTask) {}
