// The launcher's embedded file-version record.
#pragma once

#include "platform/wince/FixedFileVersion.h"

namespace launcher {
extern const platform::wince::FixedFileVersion kLauncherFileVersion;
} // namespace launcher
