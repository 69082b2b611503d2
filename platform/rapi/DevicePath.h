// Handheld paths mapped onto the folder that holds the emulated handheld.
//
// '\' and '/' both separate; a leading separator or a relative name both mean
// the device root; "." is dropped and ".." goes up, but never above the root.
// Every component is looked up ignoring case, as on the handheld: the entry
// found on disk gives the name used; components past the first missing one
// are kept as written (for files and folders about to be created).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::rapi {

struct MappedPath {
  std::filesystem::path host;           // device root + components
  std::vector<std::string> components;  // as found on disk where they exist
  size_t existing = 0;                  // leading components that exist

  bool IsRoot() const { return components.empty(); }
  bool Exists() const { return existing == components.size(); }
  // Everything but the last component exists (a missing leaf is "file not
  // found", a missing parent "path not found").
  bool ParentExists() const { return existing + 1 >= components.size(); }
};

// Splits a handheld path (UTF-8) into its components. Returns 0, or the error
// code: 5 when the path would leave the root, 123 for a character that no
// handheld name may hold. Wildcards '*' and '?' are allowed in the last
// component only when wildcardsInLast is set.
uint32_t SplitDevicePath(std::string_view path, bool wildcardsInLast, std::vector<std::string>& components);

// Maps a handheld path below deviceRoot. Returns 0 or an error code (see
// SplitDevicePath; also 5 for the emulator's control file, which is not part
// of the handheld, and for anything that resolves outside the root through a
// symbolic link). With wildcardsInLast the last component is a search pattern
// and is not looked up.
uint32_t MapDevicePath(const std::filesystem::path& deviceRoot, std::u16string_view path, bool wildcardsInLast,
                       MappedPath& out);

// Names compared ignoring case (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters).
bool SameName(std::string_view a, std::string_view b);
bool SamePath(const std::vector<std::string>& a, const std::vector<std::string>& b);

// Search patterns of the handheld: '*' any run, '?' any one character,
// ignoring case; "*.*" matches names without a dot too.
bool MatchesPattern(std::string_view name, std::string_view pattern);

} // namespace platform::rapi
