// The handheld programs' text conversions: the platform's UTF-8/UTF-16 ones.
#pragma once

#include "platform/system/UnicodeText.h"

namespace platform::wince {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

} // namespace platform::wince
