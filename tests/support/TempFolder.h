// A fresh temporary folder for one test (or one fixture), removed with
// everything in it when the object goes: links are removed, not followed,
// and entries made read-only (as the emulated handheld does) are made
// writable first, so that nothing is left behind whoever runs the tests.
//
//   lmv::testing::TempFolder temp;
//   const std::string path = temp.Write("maps/a.bin", "bytes");
//   EXPECT_EQ(lmv::testing::ReadWholeFile(path), "bytes");
#pragma once

#include <string>

namespace lmv::testing {

class TempFolder {
public:
  // Makes "<system temporary folder>/lmv-test-XXXXXX"; throws
  // std::runtime_error when it cannot.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a trailing '/'.
  const std::string& Path() const { return path_; }
  // The path of `relative` below the folder (nothing is made).
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  std::string File(const std::string& relative) const { return *this / relative; }

  // Writes `bytes` to `relative` below the folder, making its parent folders;
  // returns its path.
  std::string Write(const std::string& relative, const std::string& bytes) const;
  // Makes the folder `relative` and its parents; returns its path.
  std::string MakeFolder(const std::string& relative) const;
  // The whole file at `path` (empty when it cannot be read).
  static std::string Read(const std::string& path);

private:
  std::string path_;
};

// The whole file at `path` (empty when it cannot be read).
std::string ReadWholeFile(const std::string& path);

} // namespace lmv::testing
