// The log module of the package database.
#pragma once

#include "ostrellib/debug/Log.h"

namespace updaterlib {
LMV_DECLARE_LOG_MODULE(g_logPackageDb);
}
