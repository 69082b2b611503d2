/*
 * Makes a uniquely named folder, writes and reads files by path, and deletes the whole tree on
 * destruction. The destructor first gives the owner full permissions on everything below the
 * folder, since removal needs writable directories, and ignores errors because it must not throw.
 */
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lmv::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  std::string pattern = ((error ? fs::path("/tmp") : base) / "lmv-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real path only after it succeeds.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder from " + pattern + ": " + std::strerror(errno));
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // A read-only folder would keep its entries. Each folder is opened up
  // before the walk enters it; links are skipped, so nothing outside the
  // folder is ever changed.
  std::error_code error;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  error.clear();
  // The iterator descends on increment, after the body has already changed that folder's
  // permissions.
  for (fs::recursive_directory_iterator it(path_, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    // Changing permissions follows links, so a link here would alter its target.
    if (!it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  error.clear();
  fs::remove_all(path_, error);
}

std::string TempFolder::Write(const std::string& relative, const std::string& bytes) const {
  const fs::path file = *this / relative;
  // Folders that already exist are no error, so several files can share a parent.
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

std::string TempFolder::MakeFolder(const std::string& relative) const {
  const std::string folder = *this / relative;
  fs::create_directories(folder);
  return folder;
}

std::string TempFolder::Read(const std::string& path) { return ReadWholeFile(path); }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace lmv::testing
