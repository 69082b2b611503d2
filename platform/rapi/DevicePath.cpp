/*
 * Translates a handheld path to a host path in stages. MapDevicePath converts the text to UTF-8,
 * SplitDevicePath normalises and checks the components, FindEntry swaps in the spelling found on
 * disk, and IsWithin tests the resolved result against the root. Name comparison and pattern
 * matching share Decode and Fold, so they work on code points and not on bytes.
 */
#include "platform/rapi/DevicePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/rapi/EmulatorControl.h"
#include "platform/rapi/Utf16.h"
#include "platform/system/ErrorCodes.h"

namespace platform::rapi {
namespace {

// Decodes UTF-8 into code points (bytes of a broken sequence stand for themselves).
std::u32string Decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length, and 0 marks a byte that cannot start a sequence. For 0xC3
    // 0xA9 the length is 2, c starts as 0x03 and ends as (0x03 << 6) | 0x29 = 0xE9.
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // Checked before the loop, so a sequence cut off by the end of the string is not read past it.
    bool ok = len != 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + k]);
      ok = (cb & 0xC0) == 0x80;
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out += static_cast<char32_t>(0xDC00 + b);  // keeps broken bytes distinct
      // Only the one byte is skipped, so the next byte gets its own chance to start a valid
      // sequence.
      ++i;
      continue;
    }
    out += c;
    i += len;
  }
  return out;
}

// Maps one code point to exactly one other or to itself, so folding never changes a name's length.
char32_t Fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') {
    return c + 0x20;
  }
  if (c < 0xC0) {
    return c;
  }
  if (c <= 0xDE && c != 0xD7) {
    return c + 0x20;  // Latin-1 capitals
  }
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capital/small on even/odd (shifted by one in
    // 0x139-0x148 and 0x179-0x17E).
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
      // Here the capitals are odd, as in 0x139 to 0x13A; below, they are even, as in 0x100 to
      // 0x101.
      return (c % 2 == 1) ? c + 1 : c;
    }
    // These stay as they are; the even ones would otherwise move onto an unrelated neighbour, such
    // as 0x130 onto 0x131.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
      return c;
    }
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) {
    return c + 0x20;  // Greek capitals
  }
  if (c >= 0x410 && c <= 0x42F) {
    return c + 0x20;  // Cyrillic capitals
  }
  if (c >= 0x400 && c <= 0x40F) {
    return c + 0x50;
  }
  return c;
}

bool InvalidNameChar(char c, bool wildcards) {
  // Without the cast, bytes of 0x80 and above would be negative where char is signed and be
  // refused as control characters.
  if (static_cast<unsigned char>(c) < 0x20) {
    return true;
  }
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
      return true;
    case '*':
    case '?':
      return !wildcards;
    default:
      return false;
  }
}

bool MatchFrom(const std::u32string& name, size_t n, const std::u32string& pat, size_t p) {
  while (p < pat.size()) {
    if (pat[p] == U'*') {
      while (p < pat.size() && pat[p] == U'*') {
        ++p;
      }
      if (p == pat.size()) {
        return true;
      }
      // Tries the rest of the pattern at each later position. For "a.b.txt" and "*.txt", k = 1
      // fails at 'b' against 't', and k = 3 matches.
      for (size_t k = n; k <= name.size(); ++k) {
        if (MatchFrom(name, k, pat, p)) {
          return true;
        }
      }
      return false;
    }
    if (n == name.size()) {
      return false;
    }
    if (pat[p] != U'?' && Fold(pat[p]) != Fold(name[n])) {
      return false;
    }
    ++p;
    ++n;
  }
  return n == name.size();
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The entry of folder whose name equals name ignoring case, preferring the exact one.
bool FindEntry(const std::filesystem::path& folder, const std::string& name, std::string& found) {
  // The exact spelling wins over entries that differ in case. lstat also finds a symbolic link
  // whose target is missing.
  struct stat st {};
  if (lstat((folder / name).c_str(), &st) == 0) {
    found = name;
    return true;
  }
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) {
    return false;
  }
  while (const dirent* e = readdir(dir.get())) {
    const std::string_view entry = e->d_name;
    if (entry != "." && entry != ".." && SameName(entry, name)) {
      found = std::string(entry);
      return true;
    }
  }
  return false;
}

bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& root) {
  char resolvedRoot[PATH_MAX];
  char resolvedPath[PATH_MAX];
  // realpath fails for a path that does not exist, so callers must pass only the part that is on
  // disk.
  if (realpath(root.c_str(), resolvedRoot) == nullptr || realpath(path.c_str(), resolvedPath) == nullptr) {
    return false;
  }
  const std::string_view r = resolvedRoot;
  const std::string_view p = resolvedPath;
  if (p == r) {
    return true;
  }
  // The closing slash keeps "/data/dev2" from passing as a path inside "/data/dev".
  const std::string prefix = (r == "/") ? std::string(r) : std::string(r) + "/";
  return p.substr(0, prefix.size()) == prefix;
}

} // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() == b.size() && a == b) {
    return true;
  }
  const std::u32string x = Decode(a);
  const std::u32string y = Decode(b);
  if (x.size() != y.size()) {
    return false;
  }
  for (size_t i = 0; i < x.size(); ++i) {
    if (Fold(x[i]) != Fold(y[i])) {
      return false;
    }
  }
  return true;
}

bool SamePath(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameName(a[i], b[i])) {
      return false;
    }
  }
  return true;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") {
    return true;
  }
  return MatchFrom(Decode(name), 0, Decode(pattern), 0);
}

uint32_t SplitDevicePath(std::string_view path, bool wildcardsInLast, std::vector<std::string>& components) {
  components.clear();
  std::vector<std::string> raw;
  size_t start = 0;
  // With <= a trailing separator yields one more, empty component, which the loop below drops.
  while (start <= path.size()) {
    size_t sep = path.find_first_of("\\/", start);
    if (sep == std::string_view::npos) {
      sep = path.size();
    }
    raw.emplace_back(path.substr(start, sep - start));
    start = sep + 1;
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string& c = raw[i];
    if (c.empty() || c == ".") {
      continue;
    }
    // "a\..\b" becomes "b", while "a\..\.." finds nothing left to remove and is refused.
    if (c == "..") {
      if (components.empty()) {
        return kErrorAccessDenied;
      }
      components.pop_back();
      continue;
    }
    // Counted before empty parts are dropped, so in "a*\" the pattern is not last and is refused.
    const bool last = i + 1 == raw.size();
    for (char ch : c) {
      if (InvalidNameChar(ch, wildcardsInLast && last)) {
        return kErrorInvalidName;
      }
    }
    components.push_back(c);
  }
  return kErrorSuccess;
}

uint32_t MapDevicePath(const std::filesystem::path& deviceRoot, std::u16string_view path, bool wildcardsInLast,
                       MappedPath& out) {
  // Host and components are filled in only on success, so out must not be used after an error.
  out = MappedPath{};
  const std::optional<std::string> utf8 = Utf16ToUtf8(path);
  if (!utf8) {
    return kErrorInvalidName;
  }
  std::vector<std::string> components;
  if (const uint32_t err = SplitDevicePath(*utf8, wildcardsInLast, components); err != kErrorSuccess) {
    return err;
  }
  if (!components.empty() && SameName(components.front(), kControlFileName)) {
    return kErrorAccessDenied;
  }
  std::filesystem::path host = deviceRoot;
  std::filesystem::path existingHost = deviceRoot;
  // A search pattern is left out of the lookup and so never counts as existing; Exists() is
  // therefore false for it.
  const size_t lookups = wildcardsInLast && !components.empty() ? components.size() - 1 : components.size();
  bool missing = false;
  for (size_t i = 0; i < components.size(); ++i) {
    if (!missing && i < lookups) {
      std::string found;
      if (FindEntry(host, components[i], found)) {
        components[i] = found;
        ++out.existing;
        host /= found;
        existingHost = host;
        continue;
      }
      missing = true;
    }
    host /= components[i];
  }
  // Only the part found on disk can be resolved. The missing tail cannot lead back out, since
  // SplitDevicePath has already removed each "..".
  if (!IsWithin(existingHost, deviceRoot)) {
    return kErrorAccessDenied;
  }
  out.host = host;
  out.components = std::move(components);
  return kErrorSuccess;
}

} // namespace platform::rapi
