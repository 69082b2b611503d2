/*
 * Defines the log modules declared in the header, tying each variable to the name given as text;
 * the two can differ, as g_logUpdaterRuns is "UpdaterService".
 */
#include "updaterlib/UpdaterTaskLog.h"

namespace updaterlib {
LMV_DEFINE_LOG_MODULE(g_logPackageFileTask, "PackageFileTask");
LMV_DEFINE_LOG_MODULE(g_logStatusReports, "StatusReports");
LMV_DEFINE_LOG_MODULE(g_logPackageTask, "PackageTask");
LMV_DEFINE_LOG_MODULE(g_logPackageTransactionFactory, "PackageTransactionFactory");
LMV_DEFINE_LOG_MODULE(g_logPackageTransaction, "PackageTransaction");
LMV_DEFINE_LOG_MODULE(g_logLocalPackageFileTask, "LocalPackageFileTask");
LMV_DEFINE_LOG_MODULE(g_logUpdaterRuns, "UpdaterService");
}
