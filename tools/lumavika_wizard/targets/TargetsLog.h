// The log modules of the device and card tasks and factories.
#pragma once

#include "ostrellib/debug/Log.h"

LMV_DECLARE_LOG_MODULE(g_logRapiPackageFileTask);
LMV_DECLARE_LOG_MODULE(g_logRapiPackageTransactionFactory);
LMV_DECLARE_LOG_MODULE(g_logSDPackageFileTask);
LMV_DECLARE_LOG_MODULE(g_logSDPackageTransactionFactory);
