// The emulated handheld's text conversions: the platform's UTF-8/UTF-16
// ones, with a lone surrogate refused in names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system/UnicodeText.h"

namespace platform::rapi {

// UTF-16 to UTF-8; nothing for a lone surrogate.
inline std::optional<std::string> Utf16ToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8Checked(text); }

using platform::Utf16Length;
using platform::Utf8ToUtf16;

} // namespace platform::rapi
