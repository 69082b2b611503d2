/*
 * Defines the four log modules that the header declares, one definition each for the whole program
 * to share.
 */
#include "tools/lumavika_wizard/targets/TargetsLog.h"

LMV_DEFINE_LOG_MODULE(g_logRapiPackageFileTask, "RapiPackageFileTask");
LMV_DEFINE_LOG_MODULE(g_logRapiPackageTransactionFactory, "RapiPackageTransactionFactory");
LMV_DEFINE_LOG_MODULE(g_logSDPackageFileTask, "SDPackageFileTask");
LMV_DEFINE_LOG_MODULE(g_logSDPackageTransactionFactory, "SDPackageTransactionFactory");
