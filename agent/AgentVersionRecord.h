// The agent's embedded file-version record.
#pragma once

#include "platform/wince/FixedFileVersion.h"

namespace agent {
extern const platform::wince::FixedFileVersion kAgentFileVersion;
} // namespace agent
