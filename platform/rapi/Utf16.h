// Conversion between the handheld's UTF-16 strings and the UTF-8 of host paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::rapi {

// UTF-16 to UTF-8; nothing for a lone surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// The length of a zero-terminated UTF-16 string.
size_t Utf16Length(const char16_t* text);

} // namespace platform::rapi
