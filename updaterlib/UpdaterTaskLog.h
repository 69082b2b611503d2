// The log modules of the package transactions and their tasks.
#pragma once

#include "ostrellib/debug/Log.h"

namespace updaterlib {
LMV_DECLARE_LOG_MODULE(g_logPackageFileTask);
LMV_DECLARE_LOG_MODULE(g_logStatusReports);
LMV_DECLARE_LOG_MODULE(g_logPackageTask);
LMV_DECLARE_LOG_MODULE(g_logPackageTransactionFactory);
LMV_DECLARE_LOG_MODULE(g_logPackageTransaction);
LMV_DECLARE_LOG_MODULE(g_logLocalPackageFileTask);
LMV_DECLARE_LOG_MODULE(g_logUpdaterRuns);
}
