// Astring's operations on '/'-separated paths.
#include <cstring>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/AstringUtf8Internal.h"

namespace {

// Drops a trailing '/' unless it is the only one; false when it is.
bool DropTrailingSlash(Astring& path) {
  const char* text = path.c_str();
  const size_t bytes = std::strlen(text);
  if (bytes == 0 || text[bytes - 1] != '/') return true;
  // True when the first slash is also the last byte, so "/" and "a/" are both refused, while
  // "a/b/" becomes "a/b".
  if (std::strchr(text, '/') == text + bytes - 1) return false;
  path.Crop(0, path.Length() - 1);
  return true;
}

} // namespace

bool Astring::AppendPath(const char* component) {
  // An empty path gets no slash, so the first component stays as given. A slash at the start of
  // the component is not looked for: "a" and "/b" give "a//b".
  if (!IsEmpty() && c_str()[ByteLength() - 1] != '/') Append("/");
  Append(component);
  return true;
}

bool Astring::RemoveLastPathComponent() {
  if (IsEmpty()) return false;
  if (!DropTrailingSlash(*this)) return false;
  const char* last = std::strrchr(text_, '/');
  if (last == nullptr) {
    Truncate(0);
  } else {
    // The path's first slash is kept when it is the one being cut at: "/usr" becomes "/" and "a/b"
    // becomes "a/", but "/usr/lib" becomes "/usr".
    const char* cut = last == std::strchr(text_, '/') ? last + 1 : last;
    // Truncate takes a character index, so the byte position is converted first.
    Truncate(astring_internal::CountChars(text_, cut));
  }
  return true;
}

bool Astring::KeepLastPathComponent() {
  if (length_ < 3) return false;
  if (!DropTrailingSlash(*this)) return false;
  const char* last = std::strrchr(text_, '/');
  // The end of -1 keeps the whole tail: "/usr/lib" becomes "lib".
  if (last != nullptr) Crop(astring_internal::CountChars(text_, last + 1), -1);
  return true;
}

bool Astring::RemoveExtension() {
  if (length_ < 3) return false;
  const char* dot = std::strrchr(text_, '.');
  const char* slash = std::strrchr(text_, '/');
  // A dot before the last slash belongs to a directory, so "a.d/file" has no extension.
  if (dot == nullptr || (slash != nullptr && slash > dot)) return false;
  Truncate(astring_internal::CountChars(text_, dot));
  return true;
}
