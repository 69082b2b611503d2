// Helpers shared by Astring's source files; not part of its interface.
#pragma once

namespace astring_internal {

// Utf8ToUtf16 writing at most maxUnits units (no limit when negative) and a 0.
int Utf8ToUtf16Bounded(const char* text, char16_t* out, int maxUnits);

// The character after the one at p, stepping by the lead byte; stays at the
// NUL and never steps past it.
const char* NextChar(const char* p);

// Characters that start in [begin, end).
int CountChars(const char* begin, const char* end);

} // namespace astring_internal
