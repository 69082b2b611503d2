// The log module of the SQLite layer.
#pragma once

#include "ostrellib/debug/Log.h"

namespace ostrellib::sqlite {
LMV_DECLARE_LOG_MODULE(g_logSqlite);
}
