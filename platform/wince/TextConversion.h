// Conversions between the handheld's UTF-16 text and the host's UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform::wince {

// UTF-8 to UTF-16; malformed sequences become U+FFFD, as the system's
// code-page conversion does.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace platform::wince
