// Conversions between UTF-8 and UTF-16 text (paths and texts handed to and
// from the handheld, collation keys): full Unicode with surrogate pairs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16; malformed sequences (also overlong forms and encoded
// surrogates) become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-16 to UTF-8; nothing when the text holds an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8Checked(std::u16string_view text);

// The length of a zero-terminated UTF-16 text.
size_t Utf16Length(const char16_t* text);

} // namespace platform
